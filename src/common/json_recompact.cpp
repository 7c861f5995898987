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
    flush(i_);
    return i_ == s_.size();
  }

 private:
  std::string& out_;
  std::string_view s_;
  std::size_t i_ = 0;
  // The text is read once and written as runs of its own bytes: everything from copied_ up to
  // where the reading is comes out as it stands unless a space is dropped or a number is
  // written otherwise, which first writes out the run before it.
  std::size_t copied_ = 0;
  std::vector<std::string_view> keys_;  // see object()

  void flush(std::size_t to) {
    out_.append(s_.data() + copied_, to - copied_);
    copied_ = to;
  }

  bool at(char c) const { return i_ < s_.size() && s_[i_] == c; }

  static bool space(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }

  void skip_space() {
    if (i_ >= s_.size() || !space(s_[i_])) return;
    flush(i_);
    while (i_ < s_.size() && space(s_[i_])) ++i_;
    copied_ = i_;
  }

  bool literal(std::string_view word) {
    if (s_.substr(i_, word.size()) != word) return false;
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
    skip_space();
    if (at(']')) {
      ++i_;
      return true;
    }
    for (;;) {
      skip_space();
      if (!value(depth)) return false;
      skip_space();
      if (at(',')) {
        ++i_;
        continue;
      }
      if (!at(']')) return false;
      ++i_;
      return true;
    }
  }

  bool object(int depth) {
    if (depth > kMaxDepth) return false;
    ++i_;
    skip_space();
    if (at('}')) {
      ++i_;
      return true;
    }
    // The keys of the objects being read, innermost last; this object's begin at `base`.
    const std::size_t base = keys_.size();
    for (;;) {
      skip_space();
      if (!at('"')) return false;
      std::string_view key;
      if (!string(&key)) return false;
      // Every string taken has one spelling only, so equal keys have equal texts.
      for (std::size_t k = base; k < keys_.size(); ++k) {
        if (keys_[k] == key) return false;
      }
      if (keys_.size() - base == kMaxKeys) return false;
      keys_.push_back(key);
      skip_space();
      if (!at(':')) return false;
      ++i_;
      skip_space();
      if (!value(depth)) return false;
      skip_space();
      if (at(',')) {
        ++i_;
        continue;
      }
      if (!at('}')) return false;
      ++i_;
      keys_.resize(base);
      return true;
    }
  }

  // A string is copied as it stands when its text is the compact writer's spelling of its
  // value: well-formed UTF-8, no raw control character, and only the escapes that writer uses.
  bool string(std::string_view* body) {
    const std::size_t start = ++i_;
    while (i_ < s_.size()) {
      i_ = json_plain_run_end(s_, i_);
      if (i_ == s_.size()) break;
      const auto c = static_cast<unsigned char>(s_[i_]);
      if (c == '"') {
        if (body) *body = s_.substr(start, i_ - start);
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
        // Two-byte sequences (Cyrillic) checked here; the rest by the full rule.
        if (utf8_pair_at(s_, i_)) {
          i_ += 2;
          continue;
        }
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
    const std::size_t int_from = i_;
    if (at('0')) {
      ++i_;
    } else if (i_ < s_.size() && s_[i_] >= '1' && s_[i_] <= '9') {
      while (i_ < s_.size() && s_[i_] >= '0' && s_[i_] <= '9') ++i_;
    } else {
      return false;
    }
    const std::size_t int_digits = i_ - int_from;
    std::size_t fraction_from = 0, fraction_digits = 0;
    bool whole = true, exponent = false;
    if (at('.')) {
      whole = false;
      fraction_from = ++i_;
      if (!digits()) return false;
      fraction_digits = i_ - fraction_from;
    }
    if (at('e') || at('E')) {
      whole = false;
      exponent = true;
      ++i_;
      if (at('+') || at('-')) ++i_;
      if (!digits()) return false;
    }
    const std::string_view text = s_.substr(start, i_ - start);
    if (whole ? written_as_read_whole(text, int_digits)
              : !exponent &&
                    written_as_read_money(s_.substr(fraction_from, fraction_digits), int_digits)) {
      return true;  // stays in the run
    }
    flush(start);
    copied_ = i_;
    const char* first = text.data();
    const char* last = first + text.size();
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

  // A whole number of at most 18 digits fits either integer type, and the writer prints an
  // integer's digits as they are; only "-0" reads as 0.
  static bool written_as_read_whole(std::string_view text, std::size_t int_digits) {
    return int_digits <= 18 && text != "-0";
  }

  // Money as stored, "2237.5" or "471.09": at most 15 digits in all and one or two after the
  // point, the last of them not a zero unless the fraction is the single "0" the writer adds
  // to whole values. The writer prints the shortest digits that read back as the same double.
  // At most 15 digits read back exactly, so no other decimal of as many digits or fewer reads
  // as that double; and such a decimal lies at least 1/400 of the double's spacing inside the
  // interval that reads back as it, far more than the 1/2048 the shortest-digits search
  // (Grisu2) may lose at either end. Its digits are therefore these digits, and with the point
  // where it is (fewer than 16 digits before it, none of its zeros after it) the writer prints
  // this very text. The test holds this rule to the writer over every cent up to large sums.
  static bool written_as_read_money(std::string_view fraction, std::size_t int_digits) {
    if (fraction.empty() || fraction.size() > 2 || int_digits + fraction.size() > 15) return false;
    return fraction.back() != '0' || fraction == "0";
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
