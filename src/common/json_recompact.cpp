#include "common/json_recompact.h"

#include <charconv>
#include <cstdint>
#include <system_error>
#include <vector>

#include "common/json_text.h"
#include "common/utf8.h"

namespace avans {
namespace {

// Far below the parse's own bound, so a text the parse would refuse for its depth is never
// taken here.
constexpr int kMaxDepth = 64;
// Keys of one object are checked for repeats by comparison with each other.
constexpr std::size_t kMaxKeys = 64;

class Recompactor {
 public:
  Recompactor(std::string& out, std::string_view text) : out_(out), s_(text) {}

  bool run() {
    skip_space();
    if (!value(0)) return false;
    skip_space();
    return i_ == s_.size();
  }

 private:
  std::string& out_;
  std::string_view s_;
  std::size_t i_ = 0;

  bool at(char c) const { return i_ < s_.size() && s_[i_] == c; }

  void skip_space() {
    while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\n' || s_[i_] == '\r' || s_[i_] == '\t'))
      ++i_;
  }

  bool literal(std::string_view word) {
    if (s_.substr(i_, word.size()) != word) return false;
    out_ += word;
    i_ += word.size();
    return true;
  }

  bool value(int depth) {
    if (i_ >= s_.size()) return false;
    switch (s_[i_]) {
      case '{':
        return object(depth + 1);
      case '[':
        return array(depth + 1);
      case '"':
        return string(nullptr);
      case 't':
        return literal("true");
      case 'f':
        return literal("false");
      case 'n':
        return literal("null");
      default:
        return number();
    }
  }

  bool array(int depth) {
    if (depth > kMaxDepth) return false;
    ++i_;
    out_ += '[';
    skip_space();
    if (at(']')) {
      ++i_;
      out_ += ']';
      return true;
    }
    for (;;) {
      skip_space();
      if (!value(depth)) return false;
      skip_space();
      if (at(',')) {
        ++i_;
        out_ += ',';
        continue;
      }
      if (!at(']')) return false;
      ++i_;
      out_ += ']';
      return true;
    }
  }

  bool object(int depth) {
    if (depth > kMaxDepth) return false;
    ++i_;
    out_ += '{';
    skip_space();
    if (at('}')) {
      ++i_;
      out_ += '}';
      return true;
    }
    std::vector<std::string_view> keys;
    for (;;) {
      skip_space();
      if (!at('"')) return false;
      std::string_view key;
      if (!string(&key)) return false;
      // Every string taken has one spelling only, so equal keys have equal texts.
      for (std::string_view k : keys) {
        if (k == key) return false;
      }
      if (keys.size() == kMaxKeys) return false;
      keys.push_back(key);
      skip_space();
      if (!at(':')) return false;
      ++i_;
      out_ += ':';
      skip_space();
      if (!value(depth)) return false;
      skip_space();
      if (at(',')) {
        ++i_;
        out_ += ',';
        continue;
      }
      if (!at('}')) return false;
      ++i_;
      out_ += '}';
      return true;
    }
  }

  // A string is copied as it stands when its text is the compact writer's spelling of its
  // value: well-formed UTF-8, no raw control character, and only the escapes that writer uses.
  bool string(std::string_view* body) {
    const std::size_t start = ++i_;
    while (i_ < s_.size()) {
      const auto c = static_cast<unsigned char>(s_[i_]);
      if (c == '"') {
        if (body) *body = s_.substr(start, i_ - start);
        out_.append(s_.substr(start - 1, i_ - start + 2));
        ++i_;
        return true;
      }
      if (c < 0x20) return false;
      if (c == '\\') {
        if (i_ + 1 >= s_.size()) return false;
        switch (s_[i_ + 1]) {
          case '"':
          case '\\':
          case 'b':
          case 'f':
          case 'n':
          case 'r':
          case 't':
            i_ += 2;
            continue;
          case 'u':
            if (!control_escape(s_.substr(i_ + 2, 4))) return false;
            i_ += 6;
            continue;
          default:
            return false;  // "\/" is written as "/"
        }
      }
      if (c >= 0x80) {
        const std::size_t n = utf8_sequence_length(s_, i_);
        if (n == 0) return false;
        i_ += n;
        continue;
      }
      ++i_;
    }
    return false;
  }

  // \u00XX in lower-case hex for a control character that has no short escape: the only
  // \u spelling the compact writer uses.
  static bool control_escape(std::string_view hex) {
    if (hex.size() != 4 || hex[0] != '0' || hex[1] != '0') return false;
    const auto digit = [](char h) {
      return h >= '0' && h <= '9' ? h - '0' : h >= 'a' && h <= 'f' ? h - 'a' + 10 : -1;
    };
    const int hi = digit(hex[2]), lo = digit(hex[3]);
    if (hi < 0 || hi > 1 || lo < 0) return false;
    const int c = hi * 16 + lo;
    return c != '\b' && c != '\f' && c != '\n' && c != '\r' && c != '\t';
  }

  // A number is written as the parse reads it: a whole number without sign as unsigned, one
  // with a minus as signed ("-0" is 0), anything with a fraction or exponent as a double.
  bool number() {
    const std::size_t start = i_;
    if (at('-')) ++i_;
    if (at('0')) {
      ++i_;
    } else if (i_ < s_.size() && s_[i_] >= '1' && s_[i_] <= '9') {
      while (i_ < s_.size() && s_[i_] >= '0' && s_[i_] <= '9') ++i_;
    } else {
      return false;
    }
    bool whole = true;
    if (at('.')) {
      whole = false;
      ++i_;
      if (!digits()) return false;
    }
    if (at('e') || at('E')) {
      whole = false;
      ++i_;
      if (at('+') || at('-')) ++i_;
      if (!digits()) return false;
    }
    const char* first = s_.data() + start;
    const char* last = s_.data() + i_;
    if (whole) {
      if (*first == '-') {
        std::int64_t v = 0;
        const auto r = std::from_chars(first, last, v);
        if (r.ec != std::errc() || r.ptr != last) return false;
        append_json_compact(out_, Json(v));
      } else {
        std::uint64_t v = 0;
        const auto r = std::from_chars(first, last, v);
        if (r.ec != std::errc() || r.ptr != last) return false;
        append_json_compact(out_, Json(v));
      }
      return true;
    }
    double v = 0;
    const auto r = std::from_chars(first, last, v);
    if (r.ec != std::errc() || r.ptr != last) return false;
    append_json_compact(out_, Json(v));
    return true;
  }

  bool digits() {
    const std::size_t from = i_;
    while (i_ < s_.size() && s_[i_] >= '0' && s_[i_] <= '9') ++i_;
    return i_ > from;
  }
};

}  // namespace

bool append_recompacted_json(std::string& out, std::string_view json_text) {
  const std::size_t mark = out.size();
  if (Recompactor(out, json_text).run()) return true;
  out.resize(mark);
  return false;
}

}  // namespace avans
