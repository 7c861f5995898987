#include "common/json_text.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string_view>
#include <system_error>
#include <vector>

#include "common/utf8.h"

namespace avans {
namespace {

void append_string(std::string& out, const std::string& s) {
  static const char hex[] = "0123456789abcdef";
  out += '"';
  for (unsigned char c : s) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      default:
        if (c < 0x20) {
          out += "\\u00";
          out += hex[c >> 4];
          out += hex[c & 0x0F];
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  out += '"';
}

// JSON has no literal for the non-finite values; Python writes these names, and so do we.
std::string json_float(double v) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v > 0 ? "Infinity" : "-Infinity";
  return python_float_repr(v);
}

void append_scalar(std::string& out, const Json& v) {
  switch (v.type()) {
    case Json::value_t::null:
      out += "null";
      break;
    case Json::value_t::boolean:
      out += v.get<bool>() ? "true" : "false";
      break;
    case Json::value_t::number_integer:
      out += std::to_string(v.get<std::int64_t>());
      break;
    case Json::value_t::number_unsigned:
      out += std::to_string(v.get<std::uint64_t>());
      break;
    case Json::value_t::number_float:
      out += json_float(v.get<double>());
      break;
    case Json::value_t::string:
      append_string(out, v.get_ref<const std::string&>());
      break;
    default:
      out += v.dump();
      break;  // binary and discarded values never reach our files
  }
}

// Written with a stack of open containers in place of recursion, so a value of any depth is
// written without touching the call stack's limit (the reading side bounds depth, but a value
// built in memory is not bound by it). The indented form of a value nested n deep holds n lines
// of up to n indents each, which is the form's own size, not the writer's.
void append_value(std::string& out, const Json& root, int indent) {
  const bool one_line = indent < 0;  // one line, else `indent` spaces per level
  auto newline = [&](std::size_t depth) {
    out += '\n';
    out.append(static_cast<std::size_t>(indent) * depth, ' ');
  };
  struct Open {
    const Json* container;
    Json::const_iterator next;
    bool first;
  };
  std::vector<Open> open;
  const Json* v = &root;
  while (v) {
    if ((v->is_array() || v->is_object()) && !v->empty()) {
      out += v->is_object() ? '{' : '[';
      open.push_back(Open{v, v->begin(), true});
    } else if (v->is_array() || v->is_object()) {
      out += v->is_object() ? "{}" : "[]";
    } else {
      append_scalar(out, *v);
    }
    // The next value to write: the next member of the innermost container that has one,
    // closing each finished container on the way out.
    v = nullptr;
    while (!open.empty()) {
      Open& top = open.back();
      const bool obj = top.container->is_object();
      if (top.next != top.container->end()) {
        if (!top.first) out += one_line ? ", " : ",";
        top.first = false;
        if (!one_line) newline(open.size());
        if (obj) {
          append_string(out, top.next.key());
          out += ": ";
        }
        v = &*top.next;
        ++top.next;
        break;
      }
      if (!one_line) newline(open.size() - 1);
      out += obj ? '}' : ']';
      open.pop_back();
    }
  }
}

// nlohmann's text of a value, for what the compact writer leaves to it.
std::string nlohmann_compact(const Json& v) {
  return v.dump(-1, ' ', false, Json::error_handler_t::replace);
}

void append_compact_string(std::string& out, std::string_view s) {
  static const char hex[] = "0123456789abcdef";
  const std::size_t mark = out.size();
  out += '"';
  std::size_t plain_from = 0;  // the run of bytes written as they are, not yet appended
  for (std::size_t i = 0; i < s.size();) {
    i = json_plain_run_end(s, i);
    if (i == s.size()) break;
    const auto c = static_cast<unsigned char>(s[i]);
    if (c >= 0x80) {
      // Two-byte sequences (Cyrillic) checked here; the rest by the full rule.
      if (utf8_pair_at(s, i)) {
        i += 2;
        continue;
      }
      const std::size_t n = utf8_sequence_length(s, i);
      if (n == 0) {
        // Malformed text: nlohmann's own replacement rules decide where each U+FFFD goes.
        out.resize(mark);
        out += nlohmann_compact(Json(std::string(s)));
        return;
      }
      i += n;
      continue;
    }
    if (c >= 0x20 && c != '"' && c != '\\') {
      ++i;
      continue;
    }
    out.append(s.substr(plain_from, i - plain_from));
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        out += "\\u00";
        out += hex[c >> 4];
        out += hex[c & 0x0F];
        break;
    }
    plain_from = ++i;
  }
  out.append(s.substr(plain_from));
  out += '"';
}

void append_compact(std::string& out, const Json& v) {
  char number[64];
  switch (v.type()) {
    case Json::value_t::object: {
      out += '{';
      bool first = true;
      for (auto it = v.begin(); it != v.end(); ++it) {
        if (!first) out += ',';
        first = false;
        append_compact_string(out, it.key());
        out += ':';
        append_compact(out, it.value());
      }
      out += '}';
      return;
    }
    case Json::value_t::array: {
      out += '[';
      bool first = true;
      for (const Json& element : v) {
        if (!first) out += ',';
        first = false;
        append_compact(out, element);
      }
      out += ']';
      return;
    }
    case Json::value_t::string:
      append_compact_string(out, v.get_ref<const std::string&>());
      return;
    case Json::value_t::boolean:
      out += v.get<bool>() ? "true" : "false";
      return;
    case Json::value_t::null:
      out += "null";
      return;
    case Json::value_t::number_integer: {
      const auto end = std::to_chars(number, number + sizeof number, v.get<std::int64_t>()).ptr;
      out.append(number, end);
      return;
    }
    case Json::value_t::number_unsigned: {
      const auto end = std::to_chars(number, number + sizeof number, v.get<std::uint64_t>()).ptr;
      out.append(number, end);
      return;
    }
    case Json::value_t::number_float: {
      const double x = v.get<double>();
      if (!std::isfinite(x)) {
        out += "null";
        return;
      }
      // The dump's own shortest form (Grisu2), so that every digit is the same.
      const char* end = nlohmann::detail::to_chars(number, number + sizeof number, x);
      out.append(static_cast<const char*>(number), end);
      return;
    }
    default:
      out += nlohmann_compact(v);  // binary values; never in an answer
      return;
  }
}

}  // namespace

std::string to_json_compact(const Json& value) {
  std::string out;
  append_compact(out, value);
  return out;
}

void append_json_compact(std::string& out, const Json& value) { append_compact(out, value); }

void append_json_compact_string(std::string& out, std::string_view text) {
  append_compact_string(out, text);
}

std::string python_float_repr(double value) {
  if (std::isnan(value)) return "nan";
  if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
  if (value == 0) return std::signbit(value) ? "-0.0" : "0.0";

  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
  std::string_view sci(buf, static_cast<std::size_t>(res.ptr - buf));  // "-1.2345e+02"
  const bool negative = sci.front() == '-';
  if (negative) sci.remove_prefix(1);
  const auto epos = sci.find('e');
  std::string digits(sci.substr(0, 1));  // the mantissa's digits without the point: "12345"
  if (epos > 1) digits += sci.substr(2, epos - 2);
  int exp10 = 0;
  const char* exp_begin = sci.data() + epos + 1;
  if (*exp_begin == '+') ++exp_begin;  // from_chars takes no plus sign
  std::from_chars(exp_begin, sci.data() + sci.size(), exp10);
  const int decpt = exp10 + 1;  // value = 0.digits × 10^decpt

  std::string out = negative ? "-" : "";
  if (decpt > -4 && decpt <= 16) {
    if (decpt <= 0) {
      out += "0.";
      out.append(static_cast<std::size_t>(-decpt), '0');
      out += digits;
    } else if (static_cast<std::size_t>(decpt) >= digits.size()) {
      out += digits;
      out.append(static_cast<std::size_t>(decpt) - digits.size(), '0');
      out += ".0";
    } else {
      out += digits.substr(0, static_cast<std::size_t>(decpt));
      out += '.';
      out += digits.substr(static_cast<std::size_t>(decpt));
    }
    return out;
  }
  out += digits.substr(0, 1);
  if (digits.size() > 1) {
    out += '.';
    out += digits.substr(1);
  }
  const int e = decpt - 1;
  out += e < 0 ? "e-" : "e+";
  const int mag = std::abs(e);
  if (mag < 10) out += '0';
  out += std::to_string(mag);
  return out;
}

std::string to_json_line(const Json& value) {
  std::string out;
  append_value(out, value, -1);
  return out;
}

std::string to_json_indented(const Json& value, int indent) {
  std::string out;
  append_value(out, value, indent);
  return out;
}

}  // namespace avans
