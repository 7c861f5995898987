// What kind of picture an upload holds, told from its first bytes rather than from its file
// name: a phone's HEIC photo named receipt.jpg is still HEIC.
#pragma once

#include <string_view>

namespace avans::images {

enum class PictureFormat { unknown, jpeg, png, webp, gif, tiff, bmp, heif, pdf };

PictureFormat sniff_picture_format(std::string_view bytes);

// The MIME type a model is told for the formats that travel as they are; empty for the rest.
std::string_view mime_type_of(PictureFormat format);

}  // namespace avans::images
