#include "store/plain_items.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>

#include "common/utf8.h"

namespace avans::store {
namespace {

// Bytes that stand for themselves inside a string: printable ASCII but the quote and the
// backslash.
constexpr auto kPlainByte = [] {
  std::array<bool, 256> plain{};
  for (int c = 0x20; c < 0x80; ++c) plain[c] = c != '"' && c != '\\';
  return plain;
}();

// A reader that gives up (returns false) at the first thing outside the plain shape; what it
// does read, it reads as the full parser does.
class PlainReader {
 public:
  explicit PlainReader(std::string_view text) : p_(text.data()), end_(text.data() + text.size()) {}

  bool items(std::span<const std::string_view> members, std::vector<std::optional<Json>>& values,
             std::size_t& count) {
    count = 0;
    skip_space();
    if (!take('[')) return false;
    skip_space();
    if (take(']')) return at_end();
    for (;;) {
      const std::size_t first = values.size();
      values.resize(first + members.size());
      // data(), not &values[first]: with no member asked for, that element does not exist.
      if (!record(members, values.data() + first)) return false;
      ++count;
      skip_space();
      if (take(']')) return at_end();
      if (!take(',')) return false;
      skip_space();
    }
  }

 private:
  bool at_end() {
    skip_space();
    return p_ == end_;
  }

  void skip_space() {
    while (p_ < end_ && (*p_ == ' ' || *p_ == '\t' || *p_ == '\n' || *p_ == '\r')) ++p_;
  }

  bool take(char c) {
    if (p_ < end_ && *p_ == c) {
      ++p_;
      return true;
    }
    return false;
  }

  // {"key": scalar, ...}, the value of members[k] kept in item[k].
  bool record(std::span<const std::string_view> members, std::optional<Json>* item) {
    if (!take('{')) return false;
    skip_space();
    if (take('}')) return true;
    for (;;) {
      std::string_view key;
      if (!string(key, key_)) return false;
      skip_space();
      if (!take(':')) return false;
      skip_space();
      Json* kept = nullptr;
      for (std::size_t k = 0; k < members.size() && !kept; ++k) {
        if (members[k] == key) kept = &item[k].emplace();  // a later naming takes its place
      }
      if (!scalar(kept)) return false;
      skip_space();
      if (take('}')) return true;
      if (!take(',')) return false;
      skip_space();
    }
  }

  // Text, a number, true, false or null, stored in `*out` when there is one.
  bool scalar(Json* out) {
    if (p_ == end_) return false;
    const char c = *p_;
    if (c == '"') {
      std::string_view value;
      if (!string(value, value_)) return false;
      if (out) *out = std::string(value);
      return true;
    }
    if (c == '-' || (c >= '0' && c <= '9')) return number(out);
    if (word("true")) {
      if (out) *out = true;
    } else if (word("false")) {
      if (out) *out = false;
    } else if (word("null")) {
      if (out) *out = nullptr;
    } else {
      return false;  // a list or a record inside an item, or no JSON
    }
    return true;
  }

  bool word(std::string_view word) {
    if (static_cast<size_t>(end_ - p_) < word.size() || std::string_view(p_, word.size()) != word) {
      return false;
    }
    p_ += word.size();
    return true;
  }

  // "...": well-formed UTF-8 with no control character, and of the escapes only the
  // single-character ones. `value` is its text: the bytes between the quotes when there is no
  // escape, else what `decoded` now holds.
  bool string(std::string_view& value, std::string& decoded) {
    if (!take('"')) return false;
    const char* start = p_;
    bool escaped = false;
    for (;;) {
      const char* run = p_;
      const char* p = p_;
      while (p < end_) {
        const auto c = static_cast<unsigned char>(*p);
        if (kPlainByte[c]) {
          ++p;
        } else if (utf8_pair_at(std::string_view(p, end_ - p), 0)) {
          p += 2;  // two bytes, as Cyrillic letters are: the common case, checked here
        } else if (c >= 0x80) {
          const size_t length = utf8_sequence_length(std::string_view(p, end_ - p), 0);
          if (length == 0) return false;
          p += length;
        } else {
          break;  // the quote, a backslash or a control character
        }
      }
      p_ = p;
      if (p_ == end_ || static_cast<unsigned char>(*p_) < 0x20) return false;
      if (escaped) decoded.append(run, p_);
      if (*p_++ == '"') {
        value = escaped ? std::string_view(decoded) : std::string_view(start, p_ - 1 - start);
        return true;
      }
      if (!escaped) decoded.assign(start, p_ - 1);
      escaped = true;
      if (p_ == end_) return false;
      switch (*p_++) {
        case '"':
          decoded += '"';
          break;
        case '\\':
          decoded += '\\';
          break;
        case '/':
          decoded += '/';
          break;
        case 'b':
          decoded += '\b';
          break;
        case 'f':
          decoded += '\f';
          break;
        case 'n':
          decoded += '\n';
          break;
        case 'r':
          decoded += '\r';
          break;
        case 't':
          decoded += '\t';
          break;
        default:
          return false;  // \u, or no escape at all
      }
    }
  }

  // The JSON number grammar. An integer becomes an unsigned value, a negative one a signed
  // value, as the full parser makes them; one of more than 18 digits gets no answer (the full
  // parser turns those past 64 bits into doubles). A number with a fraction or an exponent is
  // the correctly rounded double, the one strtod gives the full parser too, when from_chars
  // finds it within the range of doubles; the full parser has its own ways with the rest.
  bool number(Json* out) {
    const char* start = p_;
    const bool negative = take('-');
    size_t digits = 0;
    std::uint64_t integer = 0;
    if (take('0')) {
      digits = 1;
    } else {
      while (p_ < end_ && *p_ >= '0' && *p_ <= '9') {
        integer = integer * 10 + static_cast<std::uint64_t>(*p_++ - '0');
        ++digits;
      }
      if (digits == 0) return false;
    }
    bool real = false;
    bool exponent = false;
    if (take('.')) {
      real = true;
      if (!digits_follow()) return false;
    }
    if (p_ < end_ && (*p_ == 'e' || *p_ == 'E')) {
      ++p_;
      real = exponent = true;
      if (!take('+')) take('-');
      if (!digits_follow()) return false;
    }
    if (!real) {
      if (digits > 18) return false;
      if (out) *out = negative ? Json(-static_cast<std::int64_t>(integer)) : Json(integer);
      return true;
    }
    // A number no one asked for needs no value, only to be one the full parser takes: with
    // no exponent and fewer digits than a double's range has, it is finite.
    if (!out && !exponent && digits < 300) return true;
    double value = 0;
    const auto [last, error] = std::from_chars(start, p_, value);
    if (error != std::errc() || last != p_ || !std::isfinite(value)) return false;
    if (out) *out = value;
    return true;
  }

  bool digits_follow() {
    const char* start = p_;
    while (p_ < end_ && *p_ >= '0' && *p_ <= '9') ++p_;
    return p_ > start;
  }

  const char* p_;
  const char* end_;
  std::string key_;    // a key with escapes, decoded
  std::string value_;  // a text value with escapes, decoded
};

}  // namespace

std::optional<std::size_t> plain_items(std::string_view json,
                                       std::span<const std::string_view> members,
                                       std::vector<std::optional<Json>>& values) {
  std::size_t count = 0;
  PlainReader reader(json);
  if (!reader.items(members, values, count)) return std::nullopt;
  return count;
}

}  // namespace avans::store
