/*
 * Writes a chat request as JSON while keeping the image out of the JSON serialiser. user_message()
 * puts a short placeholder where the image URL belongs, the caller sets that message into its
 * body, and render_pieces() serialises the body and cuts the text at the placeholder to put the
 * data URL there. Both steps need the same ChatBody, because each object with an image draws its
 * own placeholder.
 */
#include "recognition/chat_body.h"

#include <cstdint>
#include <cstring>
#include <stdexcept>

#include "common/record_id.h"
#include "recognition/json_values.h"

namespace avans::recognition {
namespace {

// Whether any byte is a control character, '"' or '\\'. Eight bytes at a time: the Base64 image
// runs to tens of megabytes, and a byte loop would cost more than the copy itself.
bool needs_escaping(std::string_view s) {
  // Subtracting 1 from a zero byte sets its high bit, and ~v rules out bytes that had it already,
  // so UTF-8 text passes. XOR turns a sought character into zero: '"' ^ '"' is 0, 0 - 1 gives
  // 0xFF, and the mask leaves 0x80. A borrow can mark a wrong neighbour, but only next to a real
  // hit, so the yes or no stays exact.
  constexpr std::uint64_t kOnes = 0x0101010101010101ull, kHigh = 0x8080808080808080ull;
  const auto has_zero = [](std::uint64_t v) { return (v - kOnes) & ~v & kHigh; };
  std::size_t i = 0;
  for (; i + 8 <= s.size(); i += 8) {
    std::uint64_t v;
    std::memcpy(&v, s.data() + i, 8);
    const std::uint64_t below_space = (v - kOnes * 0x20) & ~v & kHigh;
    if (below_space | has_zero(v ^ (kOnes * '"')) | has_zero(v ^ (kOnes * '\\'))) return true;
  }
  for (; i < s.size(); ++i) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x20 || c == '"' || c == '\\') return true;
  }
  return false;
}

// JSON string escaping of text that is copied in place. Base64 data needs none and goes in one
// copy, but the caller's text is not trusted to be Base64.
void append_escaped(std::string& out, std::string_view s) {
  if (!needs_escaping(s)) {
    out.append(s);
    return;
  }
  static const char hex[] = "0123456789abcdef";
  for (unsigned char c : s) {
    if (c < 0x20) {
      out += "\\u00";
      out += hex[c >> 4];
      out += hex[c & 0x0F];
    } else {
      if (c == '"' || c == '\\') out += '\\';
      out += static_cast<char>(c);
    }
  }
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

// The views point into this Pieces, which must outlive them.
std::vector<std::string_view> ChatBody::Pieces::parts() const {
  return {before, escaped ? std::string_view(escaped_image) : image, after};
}

ChatBody::Pieces ChatBody::render_pieces(const Json& body) const {
  Pieces pieces;
  std::string text = to_json_line(body);
  if (!has_image_) {
    pieces.before = std::move(text);
    return pieces;
  }
  // The quotes are part of the match, so the replacement writes its own: "image:..." becomes
  // "data:<mime>;base64,<image>".
  const std::string quoted = "\"" + placeholder_ + "\"";
  const std::size_t at = text.find(quoted);
  // Thrown when the body was built without this object's user_message().
  if (at == std::string::npos) throw std::logic_error("chat body lacks its image part");
  pieces.before.assign(text, 0, at);
  pieces.before += "\"data:";
  append_escaped(pieces.before, mime_type_);
  pieces.before += ";base64,";
  pieces.escaped = needs_escaping(image_b64_);
  if (pieces.escaped) {
    append_escaped(pieces.escaped_image, image_b64_);
  } else {
    pieces.image = image_b64_;
  }
  pieces.after = '"';
  pieces.after.append(text, at + quoted.size());
  return pieces;
}

std::string ChatBody::render(const Json& body) const {
  const Pieces pieces = render_pieces(body);
  std::string out;
  for (std::string_view part : pieces.parts()) out += part;
  return out;
}

std::string header_line(std::string_view name, std::string_view value) {
  // A line break in the value would start another header. The explicit length 3 keeps the null
  // character in the searched set, which a plain literal would end at.
  if (value.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos) {
    throw std::runtime_error("Значение заголовка " + std::string(name) +
                             " содержит перевод строки или нулевой символ");
  }
  return std::string(name) + ": " + std::string(value);
}

}  // namespace avans::recognition
