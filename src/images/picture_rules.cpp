#include "images/picture_rules.h"

#include <cmath>
#include <limits>

namespace avans::images {
namespace {

int max_side_of(const Json& settings) {
  if (!settings.is_object()) return kDefaultImageMaxSide;
  const auto it = settings.find("image_max_side");
  if (it == settings.end() || !it->is_number()) return kDefaultImageMaxSide;
  const double value = it->get<double>();
  if (!(value >= 0) || value != std::floor(value) || value > std::numeric_limits<int>::max()) {
    return kDefaultImageMaxSide;
  }
  return static_cast<int>(value);
}

// The chat client's dispatch: "gigachat" and "llama" have protocols of their own; every other
// value (any letter case included) speaks the OpenAI Chat Completions API, which reads GIF, or
// is "offline", whose reading on this machine decodes GIF too.
bool speaks_openai_protocol(const Json& settings) {
  if (!settings.is_object()) return true;
  const auto it = settings.find("ai_provider");
  if (it == settings.end() || !it->is_string()) return true;
  const auto& provider = it->get_ref<const std::string&>();
  return provider != "gigachat" && provider != "llama";
}

}  // namespace

PictureRules picture_rules_for(const Json& settings) {
  PictureRules rules;
  rules.max_side = max_side_of(settings);
  rules.gif_readable = speaks_openai_protocol(settings);
  return rules;
}

}  // namespace avans::images
