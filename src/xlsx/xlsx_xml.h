// The XML side of the workbook parts (pugixml). Parts may bind the spreadsheet namespace to any
// prefix ("x:c" as well as "c"), so elements are matched by their local name, and new elements
// take the prefix of their parent. Text in cells follows Excel's own escape for characters XML
// cannot hold: "_x000D_" is a carriage return, "_x005F_" a literal underscore.
#pragma once

#include <memory>
#include <optional>
#include <pugixml.hpp>
#include <string>
#include <string_view>

namespace avans::xlsx {

// Parses a part whole, keeping whitespace and the declaration so that saving changes nothing
// but what was edited. Throws XlsxError naming `part_name` when the XML does not parse, and
// UnsafeWorkbookError when it declares a DOCTYPE.
std::unique_ptr<pugi::xml_document> parse_part(const std::string& bytes,
                                               const std::string& part_name);
// Watches the start of an entry, fed in pieces as it is inflated, for a DOCTYPE: one can only
// stand in the prolog (before the root element), where it could define entities that expand
// without end or pull in outside files for whoever reads the part. The scan holds no bytes: it
// skips a byte order mark, whitespace, the declaration, processing instructions and comments,
// and reads UTF-16 by dropping its zero bytes. Any other "<!" there counts as a DOCTYPE;
// anything else (the root element, or bytes that are no XML at all) ends the scan.
class DoctypeScan {
 public:
  void feed(std::string_view bytes);
  bool done() const { return state_ == State::kDone || found_; }
  bool found() const { return found_; }

 private:
  enum class State {
    kStart,
    kText,
    kOpen,
    kBang,
    kBangDash,
    kComment,
    kDash,
    kDashDash,
    kPi,
    kPiQuestion,
    kDone
  };
  State state_ = State::kStart;
  bool found_ = false;
};

// The part as UTF-8 text, unindented, with its original declaration.
std::string serialize_part(const pugi::xml_document& doc);

std::string_view local_name(const pugi::xml_node& node);
std::string_view local_name(const pugi::xml_attribute& attr);
// The first child element with that local name (an empty node when there is none).
pugi::xml_node child_named(const pugi::xml_node& parent, std::string_view local);
// The next sibling element with that local name.
pugi::xml_node next_named(const pugi::xml_node& node, std::string_view local);
// The prefix of `node` with its colon ("x:"), or empty text.
std::string prefix_of(const pugi::xml_node& node);
// A qualified name for a new element under `parent`: the parent's prefix and `local`.
std::string qualified(const pugi::xml_node& parent, std::string_view local);
// The value of the attribute with that local name, whatever its prefix.
pugi::xml_attribute attribute_named(const pugi::xml_node& node, std::string_view local);
// Replaces whatever the element holds with one text node.
void set_element_text(pugi::xml_node node, std::string_view text);
// Sets the attribute of that exact name, appending it when the element has none.
void set_attr(pugi::xml_node node, const char* name, const std::string& value);
// A whole text that is one decimal int, as row numbers, ids and string indices are written.
std::optional<int> parse_int(std::string_view text);

// The text of a string item (<si> or <is>): the plain <t>, or the rich-text runs' <t> joined,
// leaving out phonetic runs; escapes decoded.
std::string string_item_text(const pugi::xml_node& item);
// Every text and CDATA child of an element joined (the text of one <t> or <f>).
std::string element_text(const pugi::xml_node& node);

std::string decode_escapes(std::string_view text);
std::string encode_escapes(std::string_view text);

}  // namespace avans::xlsx
