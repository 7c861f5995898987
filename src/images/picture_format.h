// What kind of picture an upload holds, told from its first bytes rather than from its file
// name: a phone's HEIC photo named receipt.jpg is still HEIC.
#pragma once

#include <string_view>

namespace avans::images {

enum class PictureFormat { unknown, jpeg, png, webp, gif, tiff, bmp, heif, pdf };

PictureFormat sniff_picture_format(std::string_view bytes);

// The MIME type a model is told for the formats that travel as they are; empty for the rest.
std::string_view mime_type_of(PictureFormat format);

// Documents that no model reads as a picture, told from their first bytes: a ZIP container
// (docx, xlsx, odt, ...), an OLE2 compound file (doc, xls), RTF, and HTML or XML text (SVG
// among it), with or without a byte order mark. Bytes of any other kind are `none`: they may
// be a picture this reader does not know, and are no document.
enum class DocumentFormat { none, zip, ole2, rtf, html, xml };

DocumentFormat sniff_document_format(std::string_view bytes);

}  // namespace avans::images
