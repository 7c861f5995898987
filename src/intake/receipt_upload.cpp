/*
 * Turns uploaded bytes into what the model is sent: the picture step decides whether to re-encode
 * them, the resulting type settles the extension, and the grey copy is searched for the fiscal QR
 * code.
 */
#include "intake/receipt_upload.h"

#include <utility>

#include "images/picture_rules.h"
#include "images/qr_search.h"
#include "images/receipt_picture.h"
#include "recognition/offline_provider.h"
#include "recognition/reading_slots.h"

namespace avans::intake {
namespace {

std::string lower_case(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

// The extension table gives "image/jpeg" for any extension it lacks, so the user's extension is
// kept only when the table names the type for it.
std::string extension_for(const std::string& mime_type, const std::string& user_extension) {
  // Lower case serves the comparison alone: a JPEG named ".JPG" keeps that spelling, while a PNG
  // named ".jpg" gets ".png".
  const std::string lower = lower_case(user_extension);
  if (mime_type == "image/png") return lower == ".png" ? user_extension : ".png";
  if (mime_type == "image/webp") return lower == ".webp" ? user_extension : ".webp";
  if (mime_type == "image/gif") return lower == ".gif" ? user_extension : ".gif";
  return lower == ".jpg" || lower == ".jpeg" ? user_extension : ".jpg";
}

}  // namespace

ReceiptUpload prepare_receipt_upload(std::string_view upload, const std::string& user_extension,
                                     const Json& settings) {
  // Declared before the picture, so the slot is given back only after the decoded pixels left in
  // it are freed.
  recognition::ReadingSlot slot(recognition::reading_slots());
  images::PictureRules rules = images::picture_rules_for(settings);
  rules.ocr_copy = recognition::reads_offline(settings);
  images::PreparedPicture picture = images::prepare_receipt_picture(upload, rules);
  ReceiptUpload prepared;
  // With no decoded picture, reencoded stays false and bytes empty, which tells the caller to send
  // the upload itself.
  if (!picture.decoded) {
    prepared.extension = user_extension;
    return prepared;
  }
  prepared.reencoded = picture.reencoded;
  prepared.bytes = std::move(picture.bytes);
  prepared.extension = extension_for(picture.mime_type, user_extension);
  prepared.fiscal = images::first_fiscal_qr(images::find_qr_texts(picture.grey));
  // The caller's offline reading takes its pixels from here, so they must be moved out before the
  // picture goes.
  if (rules.ocr_copy) prepared.pixels = std::move(picture.ocr);
  if (picture.pages > 1) {
    prepared.note = "Файл PDF содержит несколько страниц (" + std::to_string(picture.pages) +
                    "): распознана только первая.";
  }
  return prepared;
}

}  // namespace avans::intake
