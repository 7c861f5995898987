/*
 * Checks the encoder against fixed texts, covering each padding length and bytes beyond ASCII.
 */
#include "common/base64.h"

#include <gtest/gtest.h>

namespace avans {
namespace {

TEST(Base64, EncodesWithPadding) {
  EXPECT_EQ(base64_encode(""), "");
  EXPECT_EQ(base64_encode("f"), "Zg==");
  EXPECT_EQ(base64_encode("fo"), "Zm8=");
  EXPECT_EQ(base64_encode("foo"), "Zm9v");
  EXPECT_EQ(base64_encode(std::string("\xff\xfe\x00", 3)), "//4A");
  EXPECT_EQ(base64_encode("Привет, мир!"), "0J/RgNC40LLQtdGCLCDQvNC40YAh");
  std::string all;
  for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
  EXPECT_EQ(base64_encode(all).substr(0, 16), "AAECAwQFBgcICQoL");
  // 256 bytes are 85 groups and one byte left, so 344 characters; offset 320 is byte 240.
  EXPECT_EQ(base64_encode(all).substr(320), "8PHy8/T19vf4+fr7/P3+/w==");
}

}  // namespace
}  // namespace avans
