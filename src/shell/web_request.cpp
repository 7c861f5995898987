/*
 * Turns received bytes into a request in two stages: a search for the blank line that ends the
 * head, then a line-by-line parse that starts once that line is there. The search resumes from a
 * position the caller keeps between calls. The parse copies what it takes, so the request does not
 * point into the buffer, and it leaves removing the head from the buffer to the caller. The fields
 * that decide how the body is framed are judged last, when every field has been read.
 */
#include "shell/web_request.h"

#include <algorithm>
#include <cctype>

namespace avans::shell {
namespace {

// The sizes are compared first because std::equal takes its length from `a` alone and would
// otherwise run past a shorter `b`. The casts matter too: std::tolower is undefined for a negative
// char.
bool same_name(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

// RFC 9110 token characters: what a method and a field name are made of.
bool is_token(std::string_view s) {
  // Without this an empty name, as in the line ": 1", would pass, since the loop has nothing to
  // reject.
  if (s.empty()) return false;
  for (char c : s) {
    const auto u = static_cast<unsigned char>(c);
    if (std::isalnum(u)) continue;
    if (std::string_view("!#$%&'*+-.^_`|~").find(c) == std::string_view::npos) return false;
  }
  return true;
}

// A field value may hold visible characters, spaces, tabs and UTF-8 bytes; never a control.
bool is_field_value(std::string_view s) {
  return std::none_of(s.begin(), s.end(), [](char c) {
    const auto u = static_cast<unsigned char>(c);
    // The test uses the unsigned value: where char is signed, UTF-8 bytes are negative and would
    // count as below 0x20.
    return (u < 0x20 && c != '\t') || u == 0x7F;
  });
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// Index one past the head's blank line, or npos; looks only at bytes from `from` on (the
// look-back of two bytes finds a blank line split across two arrivals).
std::size_t head_end(std::string_view buffer, std::size_t from) {
  // Starts at 1 at the earliest because the byte before is read. If 17 bytes ending in "\r\n\r"
  // were searched before, the next '\n' is at index 17; looking back finds '\r' at 16 and '\n' at
  // 15, so the result is 18.
  for (std::size_t i = std::max<std::size_t>(from, 1); i < buffer.size(); ++i) {
    if (buffer[i] != '\n') continue;
    if (buffer[i - 1] == '\n') return i + 1;
    if (buffer[i - 1] == '\r' && i >= 2 && buffer[i - 2] == '\n') return i + 1;
  }
  return std::string_view::npos;
}

HeadResult refuse(HeadStatus status, std::string problem) {
  return HeadResult{status, 0, std::move(problem)};
}

// Expects exactly two single spaces, so a doubled or trailing space refuses the line. The fields
// of `request` may be partly set when this returns false.
bool parse_request_line(std::string_view line, WebRequest& request) {
  const std::size_t sp1 = line.find(' ');
  if (sp1 == std::string_view::npos) return false;
  const std::size_t sp2 = line.find(' ', sp1 + 1);
  if (sp2 == std::string_view::npos || line.find(' ', sp2 + 1) != std::string_view::npos)
    return false;
  const std::string_view method = line.substr(0, sp1);
  const std::string_view target = line.substr(sp1 + 1, sp2 - sp1 - 1);
  const std::string_view version = line.substr(sp2 + 1);
  if (!is_token(method) || target.empty() || target.front() != '/') return false;
  // The value check lets tabs through, so they are excluded here.
  if (!is_field_value(target) || target.find_first_of(" \t") != std::string_view::npos)
    return false;
  if (version == "HTTP/1.1") {
    request.minor_version = 1;
  } else if (version == "HTTP/1.0") {
    request.minor_version = 0;
  } else {
    return false;
  }
  request.method = method;
  request.target = target;
  // The query is cut off before decoding, so an escaped "%3F" stays part of the path: "/a%3Fb?x=1"
  // gives "/a?b". With neither '?' nor '#', npos makes substr take the whole target.
  return percent_decode(target.substr(0, target.find_first_of("?#")), request.path);
}

// A Content-Length is digits only; several fields must agree (anything else could make us and
// a proxy disagree on where the body ends).
bool read_content_length(const WebRequest& request, std::size_t& length) {
  bool seen = false;
  for (const auto& [name, value] : request.headers) {
    if (!same_name(name, "Content-Length")) continue;
    // Eighteen digits stay below 2^64, so std::stoull cannot throw for range; the digit check also
    // rules out a sign, which it would accept.
    if (value.empty() || value.size() > 18 ||
        value.find_first_not_of("0123456789") != std::string::npos)
      return false;
    const std::size_t n = std::stoull(value);
    if (seen && n != length) return false;
    length = n;
    seen = true;
  }
  if (!seen) length = 0;
  return true;
}

}  // namespace

// An absent field and one with an empty value both give an empty string; has_header tells them
// apart.
std::string WebRequest::header(std::string_view name) const {
  for (const auto& [n, v] : headers)
    if (same_name(n, name)) return v;
  return {};
}

bool WebRequest::has_header(std::string_view name) const {
  return std::any_of(headers.begin(), headers.end(),
                     [&](const auto& field) { return same_name(field.first, name); });
}

// The default depends on the version: 1.0 closes unless the client asks to keep the connection,
// 1.1 keeps it unless the client asks to close.
bool WebRequest::keep_alive() const {
  const std::string connection = header("Connection");
  if (minor_version == 0) return same_name(trim(connection), "keep-alive");
  return !same_name(trim(connection), "close");
}

// Decodes in one pass, so "%2541" becomes "%41" and is not decoded again. A '+' stays a '+'. On
// failure `out` holds what was decoded before the bad sequence.
bool percent_decode(std::string_view text, std::string& out) {
  out.clear();
  out.reserve(text.size());
  const auto hex = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    // A digit past the end counts as invalid, so a trailing "%4" gives hi = 4, lo = -1 and is
    // refused.
    const int hi = i + 1 < text.size() ? hex(text[i + 1]) : -1;
    const int lo = i + 2 < text.size() ? hex(text[i + 2]) : -1;
    if (hi < 0 || lo < 0) return false;
    const char c = static_cast<char>(hi * 16 + lo);
    if (c == '\0') return false;
    out += c;
    // Skips the two digits; the loop's own increment passes the '%'.
    i += 2;
  }
  return true;
}

// While the head is incomplete, `request` is left untouched and only `scanned` moves. After a
// refusal `request` may be partly filled.
HeadResult read_request_head(std::string_view buffer, std::size_t& scanned, const WebLimits& limits,
                             WebRequest& request) {
  // The search sees no more than the limit, so a head whose blank line ends beyond it is not found
  // even if it has already arrived.
  const std::size_t end = head_end(buffer.substr(0, limits.max_head_bytes), scanned);
  if (end == std::string_view::npos) {
    scanned = std::min(buffer.size(), limits.max_head_bytes);
    if (buffer.size() >= limits.max_head_bytes)
      return refuse(HeadStatus::kTooLarge, "заголовки запроса длиннее допустимого");
    return HeadResult{};
  }
  // Drops fields left from an earlier request read into the same object.
  request = WebRequest{};
  std::string_view head = buffer.substr(0, end);
  bool first = true;
  while (!head.empty()) {
    // A line end is always found here: `head` ends with '\n', and whole lines are taken off its
    // front.
    std::size_t eol = head.find('\n');
    std::string_view line = head.substr(0, eol);
    head.remove_prefix(eol + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (first) {
      if (!parse_request_line(line, request))
        return refuse(HeadStatus::kMalformed, "неверная строка запроса");
      first = false;
      continue;
    }
    if (line.empty()) break;  // the blank line that ends the head
    const std::size_t colon = line.find(':');
    // A continuation line such as " 2" has no colon and is refused, as is a space before the
    // colon, because a space is not a token character.
    if (colon == std::string_view::npos || !is_token(line.substr(0, colon)))
      return refuse(HeadStatus::kMalformed, "неверное поле заголовка");
    const std::string_view value = trim(line.substr(colon + 1));
    if (!is_field_value(value)) return refuse(HeadStatus::kMalformed, "неверное поле заголовка");
    // Checked before adding, so with a limit of 100 the hundredth field is accepted and the next
    // one refused.
    if (request.headers.size() >= limits.max_header_count)
      return refuse(HeadStatus::kTooLarge, "слишком много полей заголовка");
    request.headers.emplace_back(line.substr(0, colon), value);
  }
  // Comes before the length check, so a request with both a Transfer-Encoding and a bad
  // Content-Length is answered as not implemented.
  if (request.has_header("Transfer-Encoding"))
    return refuse(HeadStatus::kNotImplemented, "тело запроса частями не поддерживается");
  if (!read_content_length(request, request.content_length))
    return refuse(HeadStatus::kMalformed, "неверная длина тела запроса");
  return HeadResult{HeadStatus::kComplete, end, {}};
}

}  // namespace avans::shell
