#include "recognition/base64_decode.h"

#include <array>
#include <cstring>
#include <stdexcept>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define AVANS_BASE64_AVX2 1
#endif

namespace avans::recognition {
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

// The same table with each value already in its place in a group's 24 bits, one table per
// position, and every character that is not data marked by a bit above them: a group decodes by
// four loads and three ORs.
constexpr std::uint32_t kNotData = 1u << 31;
constexpr std::array<std::array<std::uint32_t, 256>, 4> make_placed() {
  std::array<std::array<std::uint32_t, 256>, 4> t{};
  for (int pos = 0; pos < 4; ++pos) {
    for (int c = 0; c < 256; ++c) {
      t[pos][c] = kTable[c] == kSkip ? kNotData : std::uint32_t{kTable[c]} << (18 - 6 * pos);
    }
  }
  return t;
}
constexpr auto kPlaced = make_placed();

[[noreturn]] void refuse_beyond_ascii() {
  throw std::runtime_error("Данные файла в Base64 содержат символы вне ASCII");
}

void check_ascii(std::string_view text) {
  std::uint64_t all = 0;  // the OR of every byte, eight at a time
  std::size_t i = 0;
  for (; i + 8 <= text.size(); i += 8) {
    std::uint64_t v;
    std::memcpy(&v, text.data() + i, 8);
    all |= v;
  }
  for (; i < text.size(); ++i) all |= static_cast<unsigned char>(text[i]);
  if (all & 0x8080808080808080ull) refuse_beyond_ascii();
}

#ifdef AVANS_BASE64_AVX2
// Thirty-two characters at a time into 24 bytes, by the vector method of Muła and Lemire
// ("Faster Base64 encoding and decoding using AVX2 instructions"): the characters' nibbles pick
// from small tables whether each is of the alphabet and what to add to it to make its value,
// and multiply-adds pack the values. Returns false, having written nothing, when any of the
// characters is not data (a character to skip, "=", or one beyond ASCII).
__attribute__((target("avx2"))) bool decode_32(const unsigned char* in, char* out) {
  const __m256i lut_lo =
      _mm256_setr_epi8(0x15, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x13, 0x1A, 0x1B,
                       0x1B, 0x1B, 0x1A, 0x15, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11,
                       0x13, 0x1A, 0x1B, 0x1B, 0x1B, 0x1A);
  const __m256i lut_hi =
      _mm256_setr_epi8(0x10, 0x10, 0x01, 0x02, 0x04, 0x08, 0x04, 0x08, 0x10, 0x10, 0x10, 0x10, 0x10,
                       0x10, 0x10, 0x10, 0x10, 0x10, 0x01, 0x02, 0x04, 0x08, 0x04, 0x08, 0x10, 0x10,
                       0x10, 0x10, 0x10, 0x10, 0x10, 0x10);
  const __m256i lut_roll =
      _mm256_setr_epi8(0, 16, 19, 4, -65, -65, -71, -71, 0, 0, 0, 0, 0, 0, 0, 0, 0, 16, 19, 4, -65,
                       -65, -71, -71, 0, 0, 0, 0, 0, 0, 0, 0);
  const __m256i mask_2f = _mm256_set1_epi8(0x2F);
  __m256i text = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in));
  const __m256i hi_nibbles = _mm256_and_si256(_mm256_srli_epi32(text, 4), mask_2f);
  const __m256i lo_nibbles = _mm256_and_si256(text, mask_2f);
  const __m256i hi = _mm256_shuffle_epi8(lut_hi, hi_nibbles);
  const __m256i lo = _mm256_shuffle_epi8(lut_lo, lo_nibbles);
  if (!_mm256_testz_si256(lo, hi)) return false;
  const __m256i eq_2f = _mm256_cmpeq_epi8(text, mask_2f);
  const __m256i roll = _mm256_shuffle_epi8(lut_roll, _mm256_add_epi8(eq_2f, hi_nibbles));
  text = _mm256_add_epi8(text, roll);
  const __m256i pairs = _mm256_maddubs_epi16(text, _mm256_set1_epi32(0x01400140));
  __m256i words = _mm256_madd_epi16(pairs, _mm256_set1_epi32(0x00011000));
  words = _mm256_shuffle_epi8(
      words, _mm256_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1, 2, 1, 0, 6, 5,
                              4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1));
  words = _mm256_permutevar8x32_epi32(words, _mm256_setr_epi32(0, 1, 2, 4, 5, 6, -1, -1));
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), words);
  return true;
}

// Asked at start-up, before any call; the check must find the processor's features read.
const bool kHasAvx2 = (__builtin_cpu_init(), __builtin_cpu_supports("avx2"));
#endif

}  // namespace

std::string base64_decode_lenient(std::string_view text) {
  Base64Pieces pieces(text);
  std::string out(text.size() / 4 * 3 + 3, '\0');
  std::size_t size = 0;
  while (const std::size_t n = pieces.next(out.data() + size, out.size() - size)) size += n;
  out.resize(size);
  return out;
}

Base64Pieces::Base64Pieces(std::string_view text) : text_(text) {}

std::size_t Base64Pieces::next(char* out, std::size_t room) {
  char* o = out;
  char* const end = out + room;
  const auto* s = reinterpret_cast<const unsigned char*>(text_.data());
  const std::size_t n = text_.size();
  std::size_t i = at_;
  while (!done_ && o != end) {
    // Whole groups of four alphabet characters, by far the common case, go in one step.
    if (quad_pos_ == 0) {
#ifdef AVANS_BASE64_AVX2
      if (kHasAvx2) {
        while (i + 32 <= n && end - o >= 32 && decode_32(s + i, o)) {
          o += 24;
          i += 32;
        }
      }
#endif
      // Two groups at a time while there is room for the word written.
      while (i + 8 <= n && end - o >= 8) {
        const std::uint32_t v =
            kPlaced[0][s[i]] | kPlaced[1][s[i + 1]] | kPlaced[2][s[i + 2]] | kPlaced[3][s[i + 3]];
        const std::uint32_t w = kPlaced[0][s[i + 4]] | kPlaced[1][s[i + 5]] | kPlaced[2][s[i + 6]] |
                                kPlaced[3][s[i + 7]];
        if ((v | w) & kNotData) break;  // a character to skip, or "="
        const std::uint64_t both = std::uint64_t{v} << 40 | std::uint64_t{w} << 16;
        const std::uint64_t bytes = __builtin_bswap64(both);  // the six bytes first, in order
        std::memcpy(o, &bytes, 8);
        o += 6;
        i += 8;
      }
      while (i + 4 <= n && end - o >= 3) {
        const std::uint32_t v =
            kPlaced[0][s[i]] | kPlaced[1][s[i + 1]] | kPlaced[2][s[i + 2]] | kPlaced[3][s[i + 3]];
        if (v & kNotData) break;
        o[0] = static_cast<char>(v >> 16);
        o[1] = static_cast<char>(v >> 8);
        o[2] = static_cast<char>(v);
        o += 3;
        i += 4;
      }
    }
    if (i >= n) {
      at_ = i;
      finish();
      break;
    }
    if (o == end) break;
    const unsigned char ch = s[i++];
    if (ch == '=') {
      ++irregular_;
      padded_ = quad_pos_ >= 2 && quad_pos_ + ++pads_ >= 4;
      if (padded_) {
        at_ = i;
        finish();  // the data ends here; whatever follows is ignored
      }
      continue;
    }
    if (ch >= 0x80) refuse_beyond_ascii();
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
  check_ascii(text_.substr(at_));  // what follows the padding is refused beyond ASCII too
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
  return at_ == text_.size() && irregular_ == static_cast<std::size_t>(4 - quad_pos_) && left_ == 0;
}

}  // namespace avans::recognition
