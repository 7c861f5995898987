#include "store/plain_items.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace avans::store {
namespace {
using namespace std::string_literals;

constexpr std::string_view kMembers[] = {"name", "amount"};

// What the full parse gives for the asked-for members of each item: the reference that every
// answer of plain_items must equal, value and kind alike.
std::vector<std::optional<Json>> parsed_members(const Json& items) {
  std::vector<std::optional<Json>> values;
  for (const Json& item : items) {
    for (std::string_view member : kMembers) {
      auto it = item.find(std::string(member));
      values.push_back(it == item.end() ? std::nullopt : std::optional<Json>(*it));
    }
  }
  return values;
}

// The value and its kind (signed, unsigned or floating among the numbers).
std::string shown(const std::optional<Json>& value) {
  return value ? value->dump() + " of kind " + std::to_string(static_cast<int>(value->type()))
               : "absent";
}

// Each text either gets the answer the full parse gives or none at all; `answered` says which
// the text must get. A text the full parse refuses must never be answered.
TEST(PlainItems, AnswersAsTheFullParseOrNotAtAll) {
  struct Case {
    std::string text;
    bool answered;
  } cases[] = {
      // The shape the program writes, and the ways its values come.
      {R"([{"name": "Бумага", "quantity": 2, "unit": "шт", "price": 15.5, "amount": 31.0}])", true},
      {"[]", true},
      {" \t\r\n[ ]\n", true},
      {"[{}]", true},
      {R"([{"amount": 5}, {"name": null, "amount": "12.50"}, {"name": 17, "amount": -3}])", true},
      {R"([{"name": 2.5, "amount": -0}, {"name": -0.0, "amount": 1e2}, {"name": 1E-2}])", true},
      {R"([{"name": true, "amount": false}, {"other": null}])", true},
      {R"([{"name":"a\"b\\c\/d\b\f\n\r\t","amount":0}])", true},
      {"[{\"name\": \"\xF0\x9F\x98\x80 ёж \xEF\xBF\xBE\"}]", true},  // four bytes, U+FFFE
      {R"([{"name": "first", "amount": 1, "name": "last", "amount": 2}])", true},
      {R"([{"name": 123456789012345678, "amount": -123456789012345678}])", true},
      {R"([{"price": 1234567890123456789012345.5, "amount": 1}])", true},
      // Beyond the plain shape: the full parse reads these, but not here.
      {R"([{"name": "\u0416"}])", false},
      {R"([{"name": "x", "extra": {"nested": 1}}])", false},
      {R"([{"name": "x", "extra": [1, 2]}])", false},
      {R"([{"name": 1234567890123456789}])", false},  // past 18 digits
      {R"([{"amount": 1e-400}])", false},             // no double but zero
      {R"([["not", "a record"]])", false},
      {R"({"name": "a record, not a list"})", false},
      {"\xEF\xBB\xBF[]", false},  // a byte order mark, which the full parse skips
      {"5", false},
      {R"("text")", false},
      // No JSON at all: the full parse refuses them too.
      {"", false},
      {"[", false},
      {"[{]", false},
      {R"([{"name": "x",}])", false},
      {R"([{"name": "x"},])", false},
      {R"([{"name" "x"}])", false},
      {R"([{name: "x"}])", false},
      {R"([{"name": 'x'}])", false},
      {R"([{"name": "x"}] [])", false},
      {R"([{"amount": 01}])", false},
      {R"([{"amount": 1.}])", false},
      {R"([{"amount": .5}])", false},
      {R"([{"amount": 1e}])", false},
      {R"([{"amount": +1}])", false},
      {R"([{"amount": -}])", false},
      {R"([{"amount": 1e400}])", false},
      {R"([{"amount": NaN}])", false},
      {R"([{"amount": tru}])", false},
      {R"([{"amount": nulls}])", false},
      {R"([{"name": "\x"}])", false},
      {"[{\"name\": \"tab\there\"}]", false},  // a control character unescaped
      {"[{\"name\": \"nul\0\"}]"s, false},
      {"[{\"name\": \"\xFF\"}]", false},
      {"[{\"name\": \"\xC3(\"}]", false},
      {"[{\"name\": \"\xED\xA0\x80\"}]", false},  // a surrogate
      {"[{\"name\": \"\xC0\xAF\"}]", false},      // overlong
      {"[{\"name\": \"open}]", false},
  };
  for (const Case& c : cases) {
    std::vector<std::optional<Json>> values;
    const std::optional<std::size_t> count = plain_items(c.text, kMembers, values);
    EXPECT_EQ(count.has_value(), c.answered) << c.text;
    Json full = Json::parse(c.text, nullptr, /*allow_exceptions=*/false);
    if (!count) continue;
    ASSERT_FALSE(full.is_discarded()) << "answered a text that is no JSON: " << c.text;
    ASSERT_TRUE(full.is_array()) << c.text;
    EXPECT_EQ(*count, full.size()) << c.text;
    const std::vector<std::optional<Json>> expected = parsed_members(full);
    ASSERT_EQ(values.size(), expected.size()) << c.text;
    for (std::size_t i = 0; i < values.size(); ++i) {
      EXPECT_EQ(shown(values[i]), shown(expected[i])) << c.text << " value " << i;
    }
  }
}

// Counting alone, with no member asked for, must touch no value (it once indexed one past the
// end of the empty list of values, which the sanitizers report).
TEST(PlainItems, CountsItemsWhenNoMemberIsAskedFor) {
  std::vector<std::optional<Json>> values;
  EXPECT_EQ(plain_items(R"([{"-o": 1}, {"m": "x"}])", {}, values), std::optional<std::size_t>(2));
  EXPECT_TRUE(values.empty());
}

}  // namespace
}  // namespace avans::store
