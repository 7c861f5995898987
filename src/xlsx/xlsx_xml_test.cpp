/*
 * Checks that a DOCTYPE is caught on both paths that look for one: the streaming scan, fed every
 * sample whole and then byte by byte, and the parse of a part, which must throw with the part's
 * name in its reason.
 */
#include "xlsx/xlsx_xml.h"

#include <gtest/gtest.h>

#include "xlsx/xlsx_errors.h"

namespace avans::xlsx {
namespace {

// UTF-16LE with its byte order mark, as some producers save XML.
std::string utf16le(std::string_view ascii) {
  std::string out("\xFF\xFE", 2);
  // Low byte first, so "<" becomes 3C 00; this holds for ASCII input only.
  for (char c : ascii) out += std::string{c, '\0'};
  return out;
}

TEST(DoctypeScan, FindsADoctypeAnywhereInThePrologAndNowhereElse) {
  const struct {
    // A std::string, since the UTF-16 samples hold zero bytes at which a C string would end.
    std::string bytes;
    bool doctype;
  } cases[] = {
      {"<?xml version=\"1.0\"?><!DOCTYPE x [<!ENTITY a \"aaaa\">]><x>&a;</x>", true},
      {"\xEF\xBB\xBF<!DOCTYPE x SYSTEM \"file:///etc/passwd\"><x/>", true},
      {"<?xml version=\"1.0\"?>\r\n<!-- a - b -->\n<?pi a ? b?>\t<!DOCTYPE x><x/>", true},
      {utf16le("<?xml version=\"1.0\" encoding=\"UTF-16\"?><!DOCTYPE x><x/>"), true},
      {"<!ENTITY a \"b\"><x/>", true},
      {"<?xml version=\"1.0\"?><x><!DOCTYPE y></x>", false},
      {"<!-- <!DOCTYPE x> --><!----><x/>", false},
      {"<?xml version=\"1.0\"?><?pi <!DOCTYPE x>?><x/>", false},
      {utf16le("<?xml version=\"1.0\" encoding=\"UTF-16\"?><x>text</x>"), false},
      {"\x89PNG\r\n\x1a\n<!DOCTYPE", false},
      {"", false},
  };
  for (const auto& c : cases) {
    DoctypeScan whole;
    whole.feed(c.bytes);
    EXPECT_EQ(whole.found(), c.doctype) << c.bytes;
    // Inflated entries arrive in chunks: a DOCTYPE split between two must still be seen.
    DoctypeScan bytewise;
    // The loop never asks done(), so bytes fed after the scan has ended must not change its
    // answer: the DOCTYPE inside <x> still has to give false.
    for (char ch : c.bytes) bytewise.feed(std::string_view(&ch, 1));
    EXPECT_EQ(bytewise.found(), c.doctype) << c.bytes;
  }
}

TEST(XlsxXml, ParsePartRefusesADoctype) {
  EXPECT_NO_THROW(parse_part("<?xml version=\"1.0\"?><x><y/></x>", "xl/a.xml"));
  try {
    parse_part("<?xml version=\"1.0\"?><!DOCTYPE x [<!ENTITY a \"b\">]><x>&a;</x>", "xl/a.xml");
    // Reached only when nothing was thrown; an exception of another type passes the catch below
    // and fails the test too.
    ADD_FAILURE() << "a DOCTYPE was parsed";
  } catch (const UnsafeWorkbookError& e) {
    EXPECT_EQ(e.reason(), "часть «xl/a.xml» содержит объявление DOCTYPE");
  }
}

}  // namespace
}  // namespace avans::xlsx
