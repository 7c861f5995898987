// A photo attached to a receipt that is stored without one (typed by hand, say), so that it can
// be checked against its paper as a recognised receipt is. The file is checked as an upload is:
// a document of an office program or a web page is refused, and a picture the page cannot show
// (HEIC, PDF, TIFF, BMP) is kept as a JPEG of itself (a PNG stays PNG), upright; a JPEG, PNG, WebP
// or GIF is kept byte for byte. No model is asked.
#pragma once

#include <string>

#include "common/record_id.h"

namespace avans::editing {

// Keeps the picture whose bytes `base64_text` holds as the photo of `receipt_id`. Throws
// std::runtime_error with the Russian message: "Чек не найден", "У чека уже есть фото" (a photo
// is never replaced: it is what the receipt was checked against), "Файл пуст", the message of
// a document that is no picture, one for a file that does not open as a picture, and those of
// the Base64 text or of the photo's save.
void attach_receipt_photo(const RecordId& receipt_id, const std::string& base64_text,
                          const std::string& file_name);

}  // namespace avans::editing
