// How a receipt picture is prepared for the provider the settings name: the longest side sent
// (the optional key image_max_side: 2048 when the file lacks it, 0 never shrinks; like every
// optional key it is read only when present and never added to the file) and whether the
// provider's protocol reads GIF.
#pragma once

#include "common/json_text.h"
#include "images/receipt_picture.h"

namespace avans::images {

constexpr int kDefaultImageMaxSide = 2048;

// Never fails: a value that is no whole number of zero or more counts as absent.
PictureRules picture_rules_for(const Json& settings);

}  // namespace avans::images
