#include "recognition/base64_decode.h"

#include <array>
#include <cstring>
#include <stdexcept>

namespace avans {
namespace {

constexpr std::uint8_t kSkip = 0xFF;

constexpr std::array<std::uint8_t, 256> make_table() {
  std::array<std::uint8_t, 256> t{};
  for (auto& v : t) v = kSkip;
  const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  for (std::uint8_t i = 0; i < 64; ++i) t[static_cast<unsigned char>(alphabet[i])] = i;
  return t;
}
constexpr auto kTable = make_table();

void check_ascii(std::string_view text) {
  std::uint64_t all = 0;  // the OR of every byte, eight at a time
  std::size_t i = 0;
  for (; i + 8 <= text.size(); i += 8) {
    std::uint64_t v;
    std::memcpy(&v, text.data() + i, 8);
    all |= v;
  }
  for (; i < text.size(); ++i) all |= static_cast<unsigned char>(text[i]);
  if (all & 0x8080808080808080ull) {
    throw std::runtime_error("Данные файла в Base64 содержат символы вне ASCII");
  }
}

}  // namespace

std::string base64_decode_lenient(std::string_view text) {
  Base64Pieces pieces(text);
  std::string out(text.size() / 4 * 3 + 3, '\0');
  std::size_t size = 0;
  while (const std::size_t n = pieces.next(out.data() + size, out.size() - size)) size += n;
  out.resize(size);
  return out;
}

Base64Pieces::Base64Pieces(std::string_view text) : text_(text) { check_ascii(text); }

std::size_t Base64Pieces::next(char* out, std::size_t room) {
  char* o = out;
  char* const end = out + room;
  const auto* s = reinterpret_cast<const unsigned char*>(text_.data());
  const std::size_t n = text_.size();
  std::size_t i = at_;
  while (!done_ && o != end) {
    // Whole groups of four alphabet characters, by far the common case, go in one step.
    if (quad_pos_ == 0) {
      while (i + 4 <= n && end - o >= 3) {
        const std::uint32_t a = kTable[s[i]], b = kTable[s[i + 1]], c = kTable[s[i + 2]],
                            d = kTable[s[i + 3]];
        if ((a | b | c | d) & 0x80) break;  // a character to skip, or "="
        const std::uint32_t v = a << 18 | b << 12 | c << 6 | d;
        o[0] = static_cast<char>(v >> 16);
        o[1] = static_cast<char>(v >> 8);
        o[2] = static_cast<char>(v);
        o += 3;
        i += 4;
      }
    }
    if (i >= n) {
      finish();
      break;
    }
    if (o == end) break;
    const unsigned char ch = s[i++];
    if (ch == '=') {
      ++irregular_;
      padded_ = quad_pos_ >= 2 && quad_pos_ + ++pads_ >= 4;
      if (padded_) finish();  // the data ends here; whatever follows is ignored
      continue;
    }
    const std::uint8_t v = kTable[ch];
    if (v == kSkip) {
      ++irregular_;
      continue;
    }
    pads_ = 0;
    switch (quad_pos_) {
      case 0:
        left_ = v;
        quad_pos_ = 1;
        break;
      case 1:
        *o++ = static_cast<char>((left_ << 2) | (v >> 4));
        left_ = v & 0x0F;
        quad_pos_ = 2;
        break;
      case 2:
        *o++ = static_cast<char>((left_ << 4) | (v >> 2));
        left_ = v & 0x03;
        quad_pos_ = 3;
        break;
      default:
        *o++ = static_cast<char>((left_ << 6) | v);
        left_ = 0;
        quad_pos_ = 0;
        break;
    }
  }
  at_ = i;
  return static_cast<std::size_t>(o - out);
}

void Base64Pieces::finish() {
  done_ = true;
  if (!padded_ && quad_pos_ == 1) {
    throw std::runtime_error(
        "Неверные данные Base64: число символов данных на 1 больше кратного 4");
  }
  if (!padded_ && quad_pos_ != 0) {
    throw std::runtime_error("Неверные данные Base64: неправильное дополнение «=»");
  }
}

bool Base64Pieces::canonical() const {
  if (!done_) return false;
  // Without padding: nothing was skipped and the text ended on a whole group. With it: the
  // padding was the only "=" and the last characters of the text, and the bits it leaves out
  // are zero, as an encoder writes them.
  if (!padded_) return irregular_ == 0;
  return at_ == text_.size() && irregular_ == static_cast<std::size_t>(4 - quad_pos_) &&
         left_ == 0;
}

}  // namespace avans
