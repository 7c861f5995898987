#include "recognition/base64_decode.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "common/base64.h"

namespace avans::recognition {
namespace {

TEST(Base64DecodeLenient, DecodesAndSkipsWhatIsOutsideTheAlphabet) {
  const struct {
    const char* text;
    const char* bytes;
  } cases[] = {
      {"", ""},
      {"YQ==", "a"},
      {"YWI=", "ab"},
      {"YWJj", "abc"},
      {"YW\nJj\r\n", "abc"},  // line breaks of a wrapped upload
      {"Y W J j", "abc"},
      {"YWJj!@#", "abc"},
      {"=YWJj", "abc"},  // a "=" that cannot be padding is passed over
      {"YW=Jj", "abc"},
      {"Y=Q==", "a"},
      {"YWJjZA=\n=", "abcd"},  // padding split by a line break
      {"YQ==trailing", "a"},   // the data ends at complete padding
  };
  for (const auto& c : cases) {
    EXPECT_EQ(base64_decode_lenient(c.text), c.bytes) << c.text;
  }
}

TEST(Base64DecodeLenient, RefusesIncompleteGroupsAndTextBeyondAscii) {
  const std::string long_text = std::string(16, 'A') + "\xC3\xA4" + std::string(22, 'A');
  for (const std::string& text : std::vector<std::string>{"YQ", "YQ=", "Y", "YWJjZ", "YWJj\xC3\xA4",
                                                          "0JDQkQ=\xE2\x80\x94=", long_text}) {
    EXPECT_THROW(base64_decode_lenient(text), std::runtime_error) << text;
  }
}

// Decoded a few bytes at a time, the text gives what it gives whole, and says whether it is the
// standard encoding of those bytes.
TEST(Base64DecodeLenient, InPiecesAsWholeAndTellsAStandardText) {
  const struct {
    const char* text;
    bool canonical;
  } cases[] = {
      {"", true},        {"YQ==", true},    {"YWI=", true},      {"YWJjZGVm", true},
      {"YR==", false},   {"YWJ=", false},  // stray bits
      {"YWJj\n", false}, {"YQ==\n", false}, {"YQ==YQ==", false}, {"YQ=\n=", false},
      {"=YWJj", false},  {"YW=Jj", false},  {"Y=Q==", false},    {"YWJjZA==trailing", false},
  };
  for (const auto& c : cases) {
    const std::string whole = base64_decode_lenient(c.text);
    for (std::size_t room : {1, 2, 3, 4, 7, 64}) {
      Base64Pieces pieces(c.text);
      std::string bytes;
      char piece[64];
      while (const std::size_t n = pieces.next(piece, room)) {
        ASSERT_LE(n, room);
        bytes.append(piece, n);
      }
      EXPECT_EQ(bytes, whole) << c.text << " by " << room;
      EXPECT_EQ(pieces.canonical(), c.canonical) << c.text << " by " << room;
      if (c.canonical) {
        EXPECT_EQ(base64_encode(bytes), c.text);
      }
    }
  }
  // The faults of a text are found in pieces too.
  for (const char* text : {"YQ", "YWJjZ", "YWJjY"}) {
    Base64Pieces pieces(text);
    char piece[2];
    EXPECT_THROW(while (pieces.next(piece, sizeof piece) != 0){}, std::runtime_error) << text;
  }
  for (const char* text : {"YQ==\xC3\xA4", "YWJ\xC3\xA4", "\xC3\xA4YQ"}) {
    Base64Pieces pieces(text);
    char piece[8];
    try {
      while (pieces.next(piece, sizeof piece) != 0) {
      }
      ADD_FAILURE() << text;
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), "Данные файла в Base64 содержат символы вне ASCII") << text;
    }
  }
}

// Long text goes through the fast ways, which must hand every character that is not data to
// the careful one wherever it stands.
TEST(Base64DecodeLenient, AStrayCharacterAnywhereInLongTextIsSkipped) {
  std::string bytes;
  for (int i = 0; i < 300; ++i) bytes += static_cast<char>(i * 37 % 251);
  const std::string text = base64_encode(bytes);
  for (std::size_t at = 0; at <= 100; ++at) {
    for (const char* stray : {"\n", "!", "="}) {
      std::string with = text;
      with.insert(at, stray);
      if (*stray == '=' && at % 4 >= 2) continue;  // a "=" that would end the data
      EXPECT_EQ(base64_decode_lenient(with), bytes) << at << " " << stray;
    }
  }
  std::string beyond = text;
  beyond[70] = '\xC3';
  EXPECT_THROW(base64_decode_lenient(beyond), std::runtime_error);
}

TEST(Base64DecodeLenient, ReadsBackEveryByteValue) {
  std::string bytes;
  for (int i = 0; i < 256 * 3 + 1; ++i) bytes += static_cast<char>(i * 7 % 256);
  EXPECT_EQ(base64_decode_lenient(base64_encode(bytes)), bytes);
}

}  // namespace
}  // namespace avans::recognition
