#include "recognition/offline_provider.h"

#include <exception>

#include "common/utf8.h"
#include "images/receipt_picture.h"
#include "offline/receipt_text.h"
#include "recognition/base64_decode.h"
#include "recognition/chat_result.h"
#include "recognition/json_values.h"
#include "recognition/reading_slots.h"
#include "recognition/reply_json.h"

namespace avans::recognition {
namespace {

// The recognised text goes to the page as a reply without a receipt. Should OCR have read
// something that parses as a JSON object out of the picture, the reply would be taken for a
// receipt; its braces are shown as parentheses instead.
std::string as_plain_reply(std::string text) {
  if (text.find_first_not_of(" \t\r\n\f") == std::string::npos) {
    return "Текст на изображении не распознан";
  }
  if (json_in_reply(Json(text)).is_null()) return text;
  for (char& c : text) {
    if (c == '{') c = '(';
    if (c == '}') c = ')';
  }
  return text;
}

}  // namespace

bool reads_offline(const Json& settings) {
  return member_or(settings, "ai_provider", "openai") == "offline";
}

ChatResult offline_picture_reading(std::size_t file_size, const images::GreyPicture& upright,
                                   const offline::OfflineFiscalHint& hint, const OcrFunction& ocr) {
  if (file_size == 0) return chat_success("Изображение чека пустое: распознавать нечего");
  if (upright.empty()) {
    return chat_failure("Файл не удалось открыть как изображение для распознавания текста");
  }
  try {
    offline::OfflinePixels pixels;
    pixels.data = upright.data.data();
    pixels.width = upright.width;
    pixels.height = upright.height;
    pixels.bytes_per_pixel = 1;
    pixels.bytes_per_line = upright.width;
    std::string text;
    {
      ReadingSlot slot(reading_slots());
      text = ocr(pixels);
    }
    return offline_chat_result(text, hint);
  } catch (const std::exception& e) {
    return chat_failure(e.what());
  }
}

OfflineProvider::OfflineProvider(offline::OfflineFiscalHint hint) : hint_(std::move(hint)) {}

ChatResult OfflineProvider::chat(const std::string&, const Json& image_b64, const Json&) const {
  try {
    if (!image_b64.is_string()) return offline_picture_reading(0, {});
    const std::string bytes = base64_decode_lenient(image_b64.get_ref<const std::string&>());
    images::PreparedPicture picture;
    if (!bytes.empty()) {
      ReadingSlot slot(reading_slots());
      images::PictureRules rules;
      rules.ocr_copy = true;
      picture = images::prepare_receipt_picture(bytes, rules);
    }
    return offline_picture_reading(bytes.size(), picture.ocr, hint_);
  } catch (const std::exception& e) {
    return chat_failure(e.what());
  }
}

ChatResult offline_chat_result(const std::string& ocr_text,
                               const offline::OfflineFiscalHint& hint) {
  try {
    // Tesseract writes UTF-8; the check only keeps a stray byte from failing the page's JSON.
    const std::string text = valid_utf8(ocr_text);
    if (const std::optional<Json> receipt = offline::read_offline_receipt(text, hint)) {
      return chat_success(receipt->dump());
    }
    return chat_success(as_plain_reply(text));
  } catch (const std::exception& e) {
    return chat_failure(e.what());
  }
}

}  // namespace avans::recognition
