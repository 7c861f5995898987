/*
 * Feeds small settings objects to picture_rules_for and checks the side limit and the GIF flag,
 * chiefly that odd values fall back to defaults instead of failing.
 */
#include "images/picture_rules.h"

#include <gtest/gtest.h>

namespace avans::images {
namespace {

TEST(PictureRulesTest, TheLongestSideIsOptionalAndZeroTurnsShrinkingOff) {
  // 1024.0 passes as a whole number though stored as a floating one; 1e12 is whole too but does
  // not fit an int, so it counts as absent.
  const std::pair<Json, int> cases[] = {
      {Json::object(), 2048},
      {{{"image_max_side", 1600}}, 1600},
      {{{"image_max_side", 0}}, 0},
      {{{"image_max_side", 1024.0}}, 1024},
      {{{"image_max_side", -5}}, 2048},
      {{{"image_max_side", 1500.5}}, 2048},
      {{{"image_max_side", "1600"}}, 2048},
      {{{"image_max_side", nullptr}}, 2048},
      {{{"image_max_side", 1e12}}, 2048},
  };
  for (const auto& [settings, max_side] : cases) {
    EXPECT_EQ(picture_rules_for(settings).max_side, max_side) << settings.dump();
  }
}

// GIF is read by the OpenAI protocol, which every provider name but two takes.
TEST(PictureRulesTest, GifTravelsOnTheOpenAiProtocolOnly) {
  // "Llama" is true because names are compared exactly, case included; null is no string and
  // counts as absent.
  const std::pair<Json, bool> cases[] = {
      {{{"ai_provider", "openai"}}, true},
      {{{"ai_provider", "lmstudio"}}, true},
      {{{"ai_provider", "Llama"}}, true},
      {{{"ai_provider", nullptr}}, true},
      {Json::object(), true},
      {{{"ai_provider", "llama"}}, false},
      {{{"ai_provider", "gigachat"}}, false},
  };
  for (const auto& [settings, readable] : cases) {
    EXPECT_EQ(picture_rules_for(settings).gif_readable, readable) << settings.dump();
  }
}

}  // namespace
}  // namespace avans::images
