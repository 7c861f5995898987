#include "recognition/offline_provider.h"

#include <exception>

#include "common/utf8.h"
#include "offline/ocr_text.h"
#include "offline/receipt_text.h"
#include "recognition/base64_decode.h"
#include "recognition/chat_result.h"
#include "recognition/reply_json.h"

namespace avans {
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

OfflineProvider::OfflineProvider(OfflineFiscalHint hint) : hint_(std::move(hint)) {}

Json OfflineProvider::chat(const std::string&, const Json& image_b64, const Json&) const {
  try {
    if (!image_b64.is_string() || image_b64.get_ref<const std::string&>().empty()) {
      return chat_success("Изображение чека пустое: распознавать нечего");
    }
    const std::string text =
        ocr_image_text(base64_decode_lenient(image_b64.get_ref<const std::string&>()));
    return offline_chat_result(text, hint_);
  } catch (const std::exception& e) {
    return chat_failure(e.what());
  }
}

Json offline_chat_result(const std::string& ocr_text, const OfflineFiscalHint& hint) {
  try {
    // Tesseract writes UTF-8; the check only keeps a stray byte from failing the page's JSON.
    const std::string text = valid_utf8(ocr_text);
    if (const std::optional<Json> receipt = read_offline_receipt(text, hint)) {
      return chat_success(receipt->dump());
    }
    return chat_success(as_plain_reply(text));
  } catch (const std::exception& e) {
    return chat_failure(e.what());
  }
}

}  // namespace avans
