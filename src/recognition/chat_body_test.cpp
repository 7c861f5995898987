#include "recognition/chat_body.h"

#include <gtest/gtest.h>

namespace avans::recognition {
namespace {

// The image text is copied straight into the body, so any character that JSON must escape has
// to be found wherever it stands.
TEST(ChatBody, EscapesTheImageTextWhereverTheCharacterStands) {
  for (char special : {'"', '\\', '\n', '\x01', '\x1f'}) {
    for (std::size_t at = 0; at < 20; ++at) {
      std::string image(20, 'A');
      image[at] = special;
      const Json image_b64 = image;
      const ChatBody body("prompt", image_b64, "image/png");
      const Json rendered = Json::parse(body.render({{"messages", {body.user_message()}}}));
      EXPECT_EQ(rendered["messages"][0]["content"][1]["image_url"]["url"],
                "data:image/png;base64," + image)
          << int(special) << " at " << at;
    }
  }
}

TEST(ChatBody, HeaderValuesCannotStartANewLine) {
  EXPECT_EQ(header_line("Authorization", "Bearer sk-1"), "Authorization: Bearer sk-1");
  for (const char* bad : {"a\r\nX-Other: 1", "a\nb", "a\rb"}) {
    EXPECT_THROW(header_line("Authorization", bad), std::runtime_error) << bad;
  }
  EXPECT_THROW(header_line("Authorization", std::string("a\0b", 3)), std::runtime_error);
}

}  // namespace
}  // namespace avans::recognition
