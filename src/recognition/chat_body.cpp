#include "recognition/chat_body.h"

#include <stdexcept>

#include "common/record_id.h"
#include "recognition/json_values.h"

namespace avans {
namespace {

// JSON string escaping of text that is copied in place (the Base64 data needs none, but the
// caller's text is not trusted to be Base64).
void append_escaped(std::string& out, std::string_view s) {
  static const char hex[] = "0123456789abcdef";
  std::size_t run = 0;  // start of the stretch that needs no escaping
  for (std::size_t i = 0; i < s.size(); ++i) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c != '"' && c != '\\' && c >= 0x20) continue;
    out.append(s, run, i - run);
    run = i + 1;
    if (c < 0x20) {
      out += "\\u00";
      out += hex[c >> 4];
      out += hex[c & 0x0F];
    } else {
      out += '\\';
      out += static_cast<char>(c);
    }
  }
  out.append(s, run, s.size() - run);
}

}  // namespace

bool carries_image(const Json& image_b64) {
  return image_b64.is_string() && !image_b64.get_ref<const std::string&>().empty();
}

ChatBody::ChatBody(const std::string& prompt, const Json& image_b64, const Json& mime_type)
    : prompt_(prompt), has_image_(carries_image(image_b64)), mime_type_(text_of(mime_type)) {
  if (has_image_) {
    image_b64_ = image_b64.get_ref<const std::string&>();
    placeholder_ = "image:" + new_record_id();  // random, so no prompt can hold it
  }
}

Json ChatBody::user_message() const {
  Json message = Json::object();
  message["role"] = "user";
  if (!has_image_) {
    message["content"] = prompt_;
    return message;
  }
  Json text_part = {{"type", "text"}, {"text", prompt_}};
  Json image_part = {{"type", "image_url"}, {"image_url", {{"url", placeholder_}}}};
  message["content"] = Json::array({std::move(text_part), std::move(image_part)});
  return message;
}

std::string ChatBody::render(const Json& body) const {
  std::string text = to_json_line(body);
  if (!has_image_) return text;
  const std::string quoted = "\"" + placeholder_ + "\"";
  const std::size_t at = text.find(quoted);
  if (at == std::string::npos) throw std::logic_error("chat body lacks its image part");
  std::string out;
  out.reserve(text.size() + image_b64_.size() + mime_type_.size() + 32);
  out.append(text, 0, at);
  out += "\"data:";
  append_escaped(out, mime_type_);
  out += ";base64,";
  append_escaped(out, image_b64_);
  out += '"';
  out.append(text, at + quoted.size());
  return out;
}

std::string header_line(std::string_view name, std::string_view value) {
  if (value.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos) {
    throw std::runtime_error("Значение заголовка " + std::string(name) +
                             " содержит перевод строки или нулевой символ");
  }
  return std::string(name) + ": " + std::string(value);
}

}  // namespace avans
