#include "probe/pretty_print.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <iterator>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace avans::probe {

namespace {

using Text = std::u32string;
using nlohmann::json;

// --- UTF-8 -----------------------------------------------------------------------------

// Parsed JSON text is valid UTF-8; a stray byte from elsewhere becomes U+FFFD rather than
// throwing, since the renderer only ever shows text.
Text decode_utf8(std::string_view s) {
  Text out;
  out.reserve(s.size());
  size_t i = 0;
  while (i < s.size()) {
    const auto lead = static_cast<unsigned char>(s[i]);
    const size_t extra = lead < 0x80             ? 0
                         : (lead & 0xE0) == 0xC0 ? 1
                         : (lead & 0xF0) == 0xE0 ? 2
                         : (lead & 0xF8) == 0xF0 ? 3
                                                 : 4;
    char32_t c = extra == 0 ? lead : lead & (0x7F >> (extra + 1));
    bool ok = extra < 4 && i + extra < s.size() + (extra == 0);
    for (size_t k = 1; ok && k <= extra; ++k) {
      const auto next = static_cast<unsigned char>(s[i + k]);
      ok = (next & 0xC0) == 0x80;
      c = (c << 6) | (next & 0x3F);
    }
    if (!ok) {
      out += U'\uFFFD';
      ++i;
      continue;
    }
    out += c;
    i += extra + 1;
  }
  return out;
}

std::string encode_utf8(const Text& text) {
  std::string out;
  out.reserve(text.size());
  for (char32_t c : text) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

Text ascii_text(std::string_view s) { return Text(s.begin(), s.end()); }

// --- Python's character classes ----------------------------------------------------------

// Non-ASCII code points that Python's repr escapes: control and format characters, line
// and paragraph separators, spaces other than U+0020, surrogates and private use.
struct Range {
  char32_t first, last;
};
constexpr Range kNotPrintable[] = {
    {0x80, 0xA0},       {0xAD, 0xAD},       {0x600, 0x605},      {0x61C, 0x61C},
    {0x6DD, 0x6DD},     {0x70F, 0x70F},     {0x890, 0x891},      {0x8E2, 0x8E2},
    {0x1680, 0x1680},   {0x180E, 0x180E},   {0x2000, 0x200F},    {0x2028, 0x202F},
    {0x205F, 0x2064},   {0x2066, 0x206F},   {0x3000, 0x3000},    {0xD800, 0xF8FF},
    {0xFEFF, 0xFEFF},   {0xFFF9, 0xFFFB},   {0x110BD, 0x110BD},  {0x110CD, 0x110CD},
    {0x13430, 0x13438}, {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A},  {0xE0001, 0xE0001},
    {0xE0020, 0xE007F}, {0xF0000, 0xFFFFD}, {0x100000, 0x10FFFD}};

bool is_printable_non_ascii(char32_t c) {
  for (const Range& r : kNotPrintable) {
    if (c < r.first) return true;
    if (c <= r.last) return false;
  }
  return c <= 0x10FFFF;
}

// What a regular expression's \s matches in Python text.
bool is_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || (c >= 0x1C && c <= 0x20) || c == 0x85 || c == 0xA0 ||
         c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
         c == 0x205F || c == 0x3000;
}

// Where Python's str.splitlines breaks a line.
bool is_line_break(char32_t c) {
  return (c >= 0x0A && c <= 0x0D) || (c >= 0x1C && c <= 0x1E) || c == 0x85 || c == 0x2028 ||
         c == 0x2029;
}

// --- repr of scalars ---------------------------------------------------------------------

// Length of a character in a quoted string, not counting the quote character itself.
size_t escaped_length(char32_t c) {
  if (c == U'\\' || c == U'\t' || c == U'\n' || c == U'\r') return 2;
  if (c < 0x20 || c == 0x7F) return 4;
  if (c < 0x7F || is_printable_non_ascii(c)) return 1;
  return c <= 0xFF ? 4 : c <= 0xFFFF ? 6 : 10;
}

void append_hex(Text& out, char32_t c, int digits) {
  static constexpr char kHex[] = "0123456789abcdef";
  for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) out += kHex[(c >> shift) & 0xF];
}

// Python quotes with ' unless the text holds ' and no ".
char32_t quote_for(bool has_single, bool has_double) {
  return has_single && !has_double ? U'"' : U'\'';
}

Text repr_string(const Text& s) {
  const char32_t quote = quote_for(s.find(U'\'') != Text::npos, s.find(U'"') != Text::npos);
  Text out(1, quote);
  for (char32_t c : s) {
    if (c == quote || c == U'\\') {
      out += U'\\';
      out += c;
    } else if (c == U'\t') {
      out += U"\\t";
    } else if (c == U'\n') {
      out += U"\\n";
    } else if (c == U'\r') {
      out += U"\\r";
    } else if (escaped_length(c) == 1) {
      out += c;
    } else if (c <= 0xFF) {
      out += U"\\x";
      append_hex(out, c, 2);
    } else if (c <= 0xFFFF) {
      out += U"\\u";
      append_hex(out, c, 4);
    } else {
      out += U"\\U";
      append_hex(out, c, 8);
    }
  }
  out += quote;
  return out;
}

// Tracks the length of a string's repr as text is appended to it, so that growing a line
// piece by piece stays linear.
class ReprLength {
 public:
  void add(const Text& s) {
    for (char32_t c : s) {
      base_ += escaped_length(c);
      singles_ += c == U'\'';
      doubles_ += c == U'"';
    }
  }
  size_t value() const {
    // The chosen quote character is escaped once more wherever it occurs inside.
    return 2 + base_ + (quote_for(singles_ > 0, doubles_ > 0) == U'\'' ? singles_ : doubles_);
  }

 private:
  size_t base_ = 0, singles_ = 0, doubles_ = 0;
};

size_t repr_length(const Text& s) {
  ReprLength length;
  length.add(s);
  return length.value();
}

// Python's repr of a float: the shortest digits that read back exactly, in positional form
// when the decimal point falls within 16 places, otherwise as d.ddde+XX.
std::string repr_float(double d) {
  if (std::isnan(d)) return "nan";
  if (std::isinf(d)) return d < 0 ? "-inf" : "inf";
  char buf[64];
  const auto result = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::scientific);
  const std::string_view sci(buf, static_cast<size_t>(result.ptr - buf));
  const size_t e = sci.find('e');
  std::string sign, digits;
  for (char c : sci.substr(0, e)) {
    if (c == '-') sign = "-";
    if (c >= '0' && c <= '9') digits += c;
  }
  int exponent = 0;
  std::string_view exp_text = sci.substr(e + 1);
  if (exp_text.front() == '+') exp_text.remove_prefix(1);
  std::from_chars(exp_text.data(), exp_text.data() + exp_text.size(), exponent);
  const int point = exponent + 1;  // digits are 0.DDDD times ten to this power
  const int n = static_cast<int>(digits.size());
  if (point <= -4 || point > 16) {
    std::string out = sign + digits.substr(0, 1);
    if (n > 1) out += "." + digits.substr(1);
    const int shown = point - 1;
    std::string exp_digits = std::to_string(shown < 0 ? -shown : shown);
    if (exp_digits.size() < 2) exp_digits.insert(0, "0");
    return out + (shown < 0 ? "e-" : "e+") + exp_digits;
  }
  if (point <= 0) return sign + "0." + std::string(static_cast<size_t>(-point), '0') + digits;
  if (point >= n) return sign + digits + std::string(static_cast<size_t>(point - n), '0') + ".0";
  return sign + digits.substr(0, static_cast<size_t>(point)) + "." +
         digits.substr(static_cast<size_t>(point));
}

// --- splitting text as pprint does -------------------------------------------------------

std::vector<Text> split_lines_keeping_ends(const Text& s) {
  std::vector<Text> lines;
  size_t start = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    if (!is_line_break(s[i])) continue;
    if (s[i] == U'\r' && i + 1 < s.size() && s[i + 1] == U'\n') ++i;
    lines.push_back(s.substr(start, i + 1 - start));
    start = i + 1;
  }
  if (start < s.size()) lines.push_back(s.substr(start));
  return lines;
}

// Pieces of a run of non-space characters followed by its spaces, in order.
std::vector<Text> split_words(const Text& line) {
  std::vector<Text> parts;
  size_t i = 0;
  while (i < line.size()) {
    const size_t start = i;
    while (i < line.size() && !is_space(line[i])) ++i;
    while (i < line.size() && is_space(line[i])) ++i;
    parts.push_back(line.substr(start, i - start));
  }
  return parts;
}

// --- the printer ---------------------------------------------------------------------------

class Printer {
 public:
  explicit Printer(long width) : width_(width) {}

  Text render(const json& value) {
    format(value, 0, 0, 0);
    return std::move(out_);
  }

 private:
  // A container kPrintDepth levels down that holds anything is written as [...] or {...},
  // as pprint's depth option writes it, so no call below goes deeper than that.
  static bool elided(const json& v, int level) {
    return level >= kPrintDepth && v.is_structured() && !v.empty();
  }

  // Length of the one-line rendering of a value at its level (the top value is at level
  // 0). Only the length is kept, because every enclosing level asks again; keeping each
  // level's text would take memory in proportion to the depth times the answer's size.
  size_t repr_size(const json& v, int level) {
    if (v.is_string()) return repr_length(decode_utf8(v.get_ref<const std::string&>()));
    if (!v.is_structured()) return scalar_repr(v).size();
    if (elided(v, level)) return 5;
    auto found = repr_sizes_.find(&v);
    if (found != repr_sizes_.end()) return found->second;
    size_t size = v.empty() ? 2 : 2 * v.size();  // the brackets and the ", " between items
    if (v.is_object()) {
      for (auto it = v.begin(); it != v.end(); ++it) {
        size += repr_length(decode_utf8(it.key())) + 2 + repr_size(it.value(), level + 1);
      }
    } else {
      for (const json& item : v) size += repr_size(item, level + 1);
    }
    return repr_sizes_.emplace(&v, size).first->second;
  }

  // Appends the one-line rendering of a value at its level.
  void write_repr(const json& v, int level) {
    if (!v.is_structured()) {
      out_ += scalar_repr(v);
    } else if (elided(v, level)) {
      out_ += v.is_object() ? U"{...}" : U"[...]";
    } else if (v.is_object()) {
      out_ += U'{';
      for (auto it = v.begin(); it != v.end(); ++it) {
        if (it != v.begin()) out_ += U", ";
        out_ += repr_string(decode_utf8(it.key())) + U": ";
        write_repr(it.value(), level + 1);
      }
      out_ += U'}';
    } else {
      out_ += U'[';
      for (size_t i = 0; i < v.size(); ++i) {
        if (i > 0) out_ += U", ";
        write_repr(v[i], level + 1);
      }
      out_ += U']';
    }
  }

  static Text scalar_repr(const json& v) {
    switch (v.type()) {
      case json::value_t::string:
        return repr_string(decode_utf8(v.get_ref<const std::string&>()));
      case json::value_t::boolean:
        return v.get<bool>() ? U"True" : U"False";
      case json::value_t::number_integer:
        return ascii_text(std::to_string(v.get<std::int64_t>()));
      case json::value_t::number_unsigned:
        return ascii_text(std::to_string(v.get<std::uint64_t>()));
      case json::value_t::number_float:
        return ascii_text(repr_float(v.get<double>()));
      default:
        return U"None";
    }
  }

  void format(const json& v, long indent, long allowance, int level) {
    if (!elided(v, level) && static_cast<long>(repr_size(v, level)) > width_ - indent - allowance) {
      if (v.is_object()) return format_map(v, indent, allowance, level + 1);
      if (v.is_array()) return format_list(v, indent, allowance, level + 1);
      if (v.is_string()) return format_string(v, indent, allowance, level + 1);
    }
    write_repr(v, level);
  }

  void format_map(const json& v, long indent, long allowance, int level) {
    out_ += U'{';
    indent += 1;
    allowance += 1;
    for (auto it = v.begin(); it != v.end(); ++it) {
      const bool last = std::next(it) == v.end();
      const Text key = repr_string(decode_utf8(it.key()));
      out_ += key + U": ";
      format(it.value(), indent + static_cast<long>(key.size()) + 2, last ? allowance : 1, level);
      if (!last) new_item_line(indent);
    }
    out_ += U'}';
  }

  void format_list(const json& v, long indent, long allowance, int level) {
    out_ += U'[';
    indent += 1;
    allowance += 1;
    for (size_t i = 0; i < v.size(); ++i) {
      const bool last = i + 1 == v.size();
      if (i > 0) new_item_line(indent);
      format(v[i], indent, last ? allowance : 1, level);
    }
    out_ += U']';
  }

  // A long string becomes adjacent quoted pieces, one per line: each line of the text on
  // its own, and a line still too long cut after the spaces that end a word. A string at
  // the top level is wrapped in parentheses so the pieces read as one expression.
  void format_string(const json& v, long indent, long allowance, int level) {
    const Text s = decode_utf8(v.get_ref<const std::string&>());
    if (s.empty()) {
      out_ += repr_string(s);
      return;
    }
    if (level == 1) {
      indent += 1;
      allowance += 1;
    }
    const std::vector<Text> chunks = string_chunks(s, width_ - indent, allowance);
    if (chunks.size() == 1) {
      out_ += repr_string(chunks.front());
      return;
    }
    if (level == 1) out_ += U'(';
    for (size_t i = 0; i < chunks.size(); ++i) {
      if (i > 0) out_ += U'\n' + Text(static_cast<size_t>(std::max(indent, 0L)), U' ');
      out_ += repr_string(chunks[i]);
    }
    if (level == 1) out_ += U')';
  }

  static std::vector<Text> string_chunks(const Text& s, long max_width, long allowance) {
    std::vector<Text> chunks;
    const std::vector<Text> lines = split_lines_keeping_ends(s);
    for (size_t i = 0; i < lines.size(); ++i) {
      const bool last_line = i + 1 == lines.size();
      const long line_width = last_line ? max_width - allowance : max_width;
      if (static_cast<long>(repr_length(lines[i])) <= line_width) {
        chunks.push_back(lines[i]);
        continue;
      }
      const std::vector<Text> parts = split_words(lines[i]);
      long part_width = max_width;
      Text current;
      ReprLength current_length;
      for (size_t j = 0; j < parts.size(); ++j) {
        if (last_line && j + 1 == parts.size()) part_width -= allowance;
        ReprLength candidate_length = current_length;
        candidate_length.add(parts[j]);
        if (static_cast<long>(candidate_length.value()) > part_width) {
          if (!current.empty()) chunks.push_back(current);
          current = parts[j];
          current_length = ReprLength();
          current_length.add(parts[j]);
        } else {
          current += parts[j];
          current_length = candidate_length;
        }
      }
      if (!current.empty()) chunks.push_back(current);
    }
    return chunks;
  }

  void new_item_line(long indent) {
    out_ += U",\n";
    out_.append(static_cast<size_t>(indent), U' ');
  }

  long width_;
  Text out_;
  std::unordered_map<const json*, size_t> repr_sizes_;
};

}  // namespace

std::string pretty_print(const nlohmann::json& value, int width) {
  return encode_utf8(Printer(width).render(value));
}

}  // namespace avans::probe
