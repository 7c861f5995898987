#include "editing/receipt_photo.h"

#include <stdexcept>

#include "images/picture_format.h"
#include "images/receipt_picture.h"
#include "recognition/base64_decode.h"
#include "recognition/reading_slots.h"
#include "store/receipt_images.h"
#include "store/report_lock.h"
#include "store/reports.h"

namespace avans::editing {

void attach_receipt_photo(const RecordId& receipt_id, const std::string& base64_text,
                          const std::string& file_name) {
  const Json receipt = store::db_get_receipt(receipt_id);
  if (receipt.is_null()) throw std::runtime_error("Чек не найден");
  // A receipt of an approved or closed report keeps what was approved, its photo included.
  const RecordId report_id(receipt.value("report_id", Json(nullptr)));
  store::db_require_receipts_open(report_id);
  if (store::find_receipt_image(receipt_id)) throw std::runtime_error("У чека уже есть фото");
  const std::string bytes = recognition::base64_decode_lenient(base64_text);
  if (bytes.empty()) throw std::runtime_error("Файл «" + file_name + "» пуст");
  if (images::sniff_document_format(bytes) != images::DocumentFormat::none) {
    throw std::runtime_error("Это не фото и не PDF: файл «" + file_name + "» не прикреплён");
  }
  // The photo is shown as it is, at its own size: only what the page cannot show is re-encoded.
  const images::PictureRules as_shown{0, true};
  images::PreparedPicture picture;
  {
    recognition::ReadingSlot slot(recognition::reading_slots());
    picture = images::prepare_receipt_picture(bytes, as_shown);
  }
  if (!picture.decoded) {
    throw std::runtime_error("Файл «" + file_name + "» не открывается как фото");
  }
  store::ReceiptPhoto photo;
  photo.bytes = picture.reencoded ? std::move(picture.bytes) : bytes;
  photo.mime_type = picture.mime_type;
  store::db_require_receipts_open(report_id);  // once more: the report may be approved meanwhile
  // An id of another shape names no photo file: keep_receipt_image refuses it with its words.
  store::keep_receipt_image(receipt_id.file_stem().value_or(std::string_view()), photo);
}

}  // namespace avans::editing
