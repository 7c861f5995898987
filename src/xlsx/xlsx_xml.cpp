/*
 * Reads XML parts into pugixml documents, finds and changes nodes in them, and writes them back as
 * UTF-8. Lookups go by local name, because a producer may put any prefix on the spreadsheet
 * elements; new elements take the prefix of their parent. Text of shared strings has its "_xHHHH_"
 * escapes decoded on the way in, and encode_escapes is the inverse for the way out. DoctypeScan
 * stands apart from the parser: it finds a DOCTYPE in raw bytes that arrive in pieces.
 */
#include "xlsx/xlsx_xml.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <utility>

#include "common/utf8.h"
#include "xlsx/xlsx_errors.h"

namespace avans::xlsx {
namespace {

struct StringWriter : pugi::xml_writer {
  // The saver hands its text over a few kilobytes at a time: room for a sheet of a form from
  // the start spares the copies of growing by doubling. Room not written is never touched.
  static constexpr size_t kFirstRoom = 256 * 1024;
  std::string out;
  void write(const void* data, size_t size) override {
    // The larger of the two, so that a first piece above 256 KiB still fits without a second
    // allocation.
    if (out.empty()) out.reserve(std::max(size, kFirstRoom));
    out.append(static_cast<const char*>(data), size);
  }
};

bool is_hex(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// "_xHHHH_" starting at `i`.
bool escape_at(std::string_view text, size_t i) {
  // The escape is 7 characters long; testing the length first keeps the indexes up to i + 6 inside
  // the text.
  if (i + 7 > text.size() || text[i] != '_' || text[i + 1] != 'x' || text[i + 6] != '_') {
    return false;
  }
  for (size_t k = i + 2; k < i + 6; ++k) {
    if (!is_hex(text[k])) return false;
  }
  return true;
}

// `name` is `local` or "prefix:local"; one pass over the name, for the lookups every cell takes.
bool has_local_name(const char* name, std::string_view local) {
  // Most names have no prefix: a plain comparison settles those that match.
  if (std::strncmp(name, local.data(), local.size()) == 0 && name[local.size()] == '\0') {
    return true;
  }
  const char* start = name;
  const char* p = name;
  for (; *p; ++p) {
    if (*p == ':' && start == name) start = p + 1;  // the first colon ends the prefix
  }
  // Comparing the lengths first keeps memcmp within the name. For "x:c" the start moves behind the
  // colon, leaving one character to match "c".
  return static_cast<size_t>(p - start) == local.size() &&
         std::memcmp(start, local.data(), local.size()) == 0;
}

}  // namespace

std::unique_ptr<pugi::xml_document> parse_part(const std::string& bytes,
                                               const std::string& part_name) {
  auto doc = std::make_unique<pugi::xml_document>();
  // By default pugixml drops the declaration, comments, instructions and text made only of spaces.
  // They are kept here because the document is saved again, and a cell text of a single space
  // would otherwise be lost.
  const unsigned options = pugi::parse_default | pugi::parse_declaration | pugi::parse_ws_pcdata |
                           pugi::parse_doctype | pugi::parse_pi | pugi::parse_comments;
  const auto result = doc->load_buffer(bytes.data(), bytes.size(), options);
  if (!result) {
    throw XlsxError("Часть книги «" + part_name + "» повреждена: XML не читается (" +
                    result.description() + ", позиция " + std::to_string(result.offset) + ")");
  }
  if (!doc->document_element()) {
    throw XlsxError("Часть книги «" + part_name + "» пуста");
  }
  // The DOCTYPE is parsed only to be found: kept, it would go on into the saved file.
  for (auto c = doc->first_child(); c; c = c.next_sibling()) {
    if (c.type() == pugi::node_doctype) {
      const std::string reason = "часть «" + part_name + "» содержит объявление DOCTYPE";
      // The reason is also passed on its own, so that a message can be built around it with the
      // file's name.
      throw UnsafeWorkbookError("Книга повреждена или слишком велика: " + reason, reason);
    }
  }
  return doc;
}

// The state lives in the object, so a piece may end anywhere, even inside "<!--". Only the part
// before the root element matters: for "<?xml?><!--a--><!DOCTYPE" the scan passes the instruction
// and the comment, then sees "<!" followed by D and reports it.
void DoctypeScan::feed(std::string_view bytes) {
  for (const char ch : bytes) {
    if (done()) return;
    const unsigned char c = static_cast<unsigned char>(ch);
    if (c == 0) continue;  // the high byte of a UTF-16 code unit
    const bool space = c == ' ' || c == '\t' || c == '\r' || c == '\n';
    switch (state_) {
      case State::kStart:
        // The bytes of a byte order mark are skipped one by one without leaving the state, so the
        // mark may be split between two calls.
        if (c == 0xEF || c == 0xBB || c == 0xBF || c == 0xFE || c == 0xFF) break;  // a BOM
        [[fallthrough]];
      case State::kText:
        state_ = space ? State::kText : c == '<' ? State::kOpen : State::kDone;
        break;
      case State::kOpen:
        // Any other character after "<" begins the root element, behind which no DOCTYPE can
        // stand, so the scan ends there.
        state_ = c == '?' ? State::kPi : c == '!' ? State::kBang : State::kDone;
        break;
      case State::kBang:
        if (c == '-') {
          state_ = State::kBangDash;
        } else {
          // Before the root element "<!" can only begin a comment or a DOCTYPE, so whatever is not
          // a comment counts as found, without reading the keyword.
          found_ = true;
        }
        break;
      case State::kBangDash:
        if (c == '-') {
          state_ = State::kComment;
        } else {
          found_ = true;
        }
        break;
      case State::kComment:
        if (c == '-') state_ = State::kDash;
        break;
      case State::kDash:
        state_ = c == '-' ? State::kDashDash : State::kComment;
        break;
      case State::kDashDash:
        state_ = c == '>' ? State::kText : c == '-' ? State::kDashDash : State::kComment;
        break;
      case State::kPi:
        if (c == '?') state_ = State::kPiQuestion;
        break;
      case State::kPiQuestion:
        state_ = c == '>' ? State::kText : c == '?' ? State::kPiQuestion : State::kPi;
        break;
      case State::kDone:
        break;
    }
  }
}

std::string serialize_part(const pugi::xml_document& doc) {
  // The declaration, when there is one, is kept as it was, but the text is now UTF-8.
  if (auto decl = doc.first_child(); decl.type() == pugi::node_declaration) {
    if (auto enc = decl.attribute("encoding")) enc.set_value("UTF-8");
  }
  StringWriter writer;
  // format_raw adds no indentation, which would become text in the part. The other flag only stops
  // pugixml from adding a declaration of its own; one that is a node of the document is still
  // written.
  doc.save(writer, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
  return std::move(writer.out);  // a member of a local: returned by copy unless moved
}

// The view points into the node's own name, so it must not outlive the node or a renaming of it.
std::string_view local_name(const pugi::xml_node& node) {
  std::string_view name = node.name();
  const size_t colon = name.find(':');
  return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

std::string_view local_name(const pugi::xml_attribute& attr) {
  std::string_view name = attr.name();
  const size_t colon = name.find(':');
  return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

pugi::xml_node child_named(const pugi::xml_node& parent, std::string_view local) {
  for (auto c = parent.first_child(); c; c = c.next_sibling()) {
    if (c.type() == pugi::node_element && has_local_name(c.name(), local)) return c;
  }
  return {};
}

pugi::xml_node next_named(const pugi::xml_node& node, std::string_view local) {
  for (auto c = node.next_sibling(); c; c = c.next_sibling()) {
    if (c.type() == pugi::node_element && has_local_name(c.name(), local)) return c;
  }
  return {};
}

// The colon is part of the result, "x:" for "x:row", so qualified() can simply join the two, and
// no prefix gives an empty string.
std::string prefix_of(const pugi::xml_node& node) {
  std::string_view name = node.name();
  const size_t colon = name.find(':');
  return colon == std::string_view::npos ? std::string() : std::string(name.substr(0, colon + 1));
}

std::string qualified(const pugi::xml_node& parent, std::string_view local) {
  return prefix_of(parent) + std::string(local);
}

// The first match in document order wins, so an element with both "id" and "r:id" gives whichever
// stands first.
pugi::xml_attribute attribute_named(const pugi::xml_node& node, std::string_view local) {
  for (auto a = node.first_attribute(); a; a = a.next_attribute()) {
    if (local_name(a) == local) return a;
  }
  return {};
}

void set_element_text(pugi::xml_node node, std::string_view text) {
  while (node.first_child()) node.remove_child(node.first_child());
  // The copy ends in a null character, which set_value needs and a string_view does not promise.
  node.append_child(pugi::node_pcdata).set_value(std::string(text).c_str());
}

// Here `name` is the full name with its prefix, unlike in attribute_named.
void set_attr(pugi::xml_node node, const char* name, const std::string& value) {
  auto a = node.attribute(name);
  if (!a) a = node.append_attribute(name);
  a.set_value(value.c_str());
}

// The whole text must be a number: "12" and "-5" pass, while "", "12a", " 5", "+5" and values
// beyond int give nullopt.
std::optional<int> parse_int(std::string_view text) {
  int value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::string element_text(const pugi::xml_node& node) {
  std::string text;
  for (auto c = node.first_child(); c; c = c.next_sibling()) {
    if (c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata) text += c.value();
  }
  return text;
}

// Only "t" and the "t" inside runs are joined, which leaves out phonetic readings ("rPh").
// Decoding comes last, on the joined text.
std::string string_item_text(const pugi::xml_node& item) {
  std::string text;
  for (auto c = item.first_child(); c; c = c.next_sibling()) {
    if (c.type() != pugi::node_element) continue;
    if (local_name(c) == "t") {
      text += element_text(c);
    } else if (local_name(c) == "r") {
      for (auto t = child_named(c, "t"); t; t = next_named(t, "t")) text += element_text(t);
    }
  }
  return decode_escapes(text);
}

std::string decode_escapes(std::string_view text) {
  if (text.find("_x") == std::string_view::npos) return std::string(text);
  std::string out;
  for (size_t i = 0; i < text.size();) {
    if (escape_at(text, i)) {
      // The decoded character goes to the output and is not looked at again: "_x005F_x000D_" gives
      // the literal text "_x000D_", not a carriage return.
      append_utf8(
          out, static_cast<char32_t>(std::stoul(std::string(text.substr(i + 2, 4)), nullptr, 16)));
      i += 7;
    } else {
      out += text[i++];
    }
  }
  return out;
}

std::string encode_escapes(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    // XML 1.0 cannot hold most control characters; a literal "_xHHHH_" must not read back as one.
    if ((c < 0x20 && c != '\t' && c != '\n') || c == '\r' || escape_at(text, i)) {
      // Seven characters and the terminating null fill the buffer exactly.
      char buf[8];
      std::snprintf(buf, sizeof buf, "_x%04X_", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

}  // namespace avans::xlsx
