/*
 * Holds fresh ids to the version-4 layout, the shape check to near misses, and RecordId to the
 * kinds of JSON value a page may send.
 */
#include "common/record_id.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>

namespace avans {
namespace {

TEST(RecordId, IsVersion4HexWithoutHyphens) {
  // The fixed 4 is digit 13, the high half of byte 6. Digit 17 is the high half of byte 8, whose
  // top bits are 10, so it can only be 8, 9, a or b.
  const std::regex form("^[0-9a-f]{12}4[0-9a-f]{3}[89ab][0-9a-f]{15}$");
  std::set<std::string> seen;
  for (int i = 0; i < 200; ++i) {
    const std::string id = new_record_id();
    EXPECT_TRUE(std::regex_match(id, form)) << id;
    seen.insert(id);
  }
  EXPECT_EQ(seen.size(), 200u);
  EXPECT_TRUE(std::regex_match(
      new_uuid_hyphenated(),
      std::regex("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$")));
}

TEST(RecordId, ShapeCheckTakesOnlyThirtyTwoLowerHexDigits) {
  EXPECT_TRUE(is_record_id(new_record_id()));
  EXPECT_TRUE(is_record_id(std::string(32, '0')));
  // Near misses: wrong lengths, upper case, path characters, and a NUL inside text that still has
  // 32 characters.
  for (const std::string& bad :
       {std::string(), std::string(31, 'a'), std::string(33, 'a'), std::string(32, 'A'),
        "../" + std::string(29, 'a'), std::string(31, 'a') + "/", std::string(31, 'a') + "g",
        std::string(16, 'a') + std::string(1, '\0') + std::string(15, 'a')}) {
    EXPECT_FALSE(is_record_id(bad)) << bad;
  }
}

TEST(RecordId, KeepsWhatThePageSentAndNamesFilesOnlyByTheShape) {
  const std::string id = new_record_id();
  EXPECT_EQ(RecordId(id).value(), Json(id));
  // The temporary RecordId lives until the comparison is done, so the view into it is still valid.
  EXPECT_EQ(RecordId(id).file_stem(), std::optional<std::string_view>(id));
  for (const Json& value : {Json(5), Json(nullptr), Json(true), Json("r1"), Json("../" + id)}) {
    EXPECT_TRUE(RecordId(value).storable()) << value;
    EXPECT_EQ(RecordId(value).file_stem(), std::nullopt) << value;
  }
  EXPECT_FALSE(RecordId(Json::object()).storable());
  EXPECT_FALSE(RecordId(Json::array({id})).storable());
}

}  // namespace
}  // namespace avans
