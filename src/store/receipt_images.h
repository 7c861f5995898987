// The photo kept beside a receipt: a copy of the image that the model was sent (or that the user
// attached to a receipt typed by hand), in receipt_images/ of the program folder, named by the
// receipt's record identifier and an extension that stands for its MIME type
// ("<id>.jpg", "<id>.png", ...). The folder is 0700 and the files 0600: the photos show names,
// ИНН and amounts. A receipt whose photo is missing works everywhere; a photo whose receipt is
// gone is removed (by the deletion, or at the next start when a run was cut short).
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/json_text.h"

namespace avans {

struct ReceiptPhoto {
  std::string bytes;
  std::string mime_type;  // one of the six image types; any other is kept as image/jpeg
};

// Saves the photo of `receipt_id` whole or not at all, creating the folder when it is missing.
// Throws std::runtime_error for an identifier that is not a record identifier and when the file
// cannot be saved.
void keep_receipt_image(std::string_view receipt_id, const ReceiptPhoto& photo);

// The photo of `receipt_id`, or nothing when the value is not a record identifier or no photo
// is kept for it. Throws when a kept photo cannot be read.
std::optional<ReceiptPhoto> find_receipt_image(const Json& receipt_id);

// Removes the photos of these receipts. Never throws: a photo that cannot go now is an orphan
// that a later start removes.
void remove_receipt_images(const std::vector<std::string>& receipt_ids) noexcept;

// Removes the photos that no receipt record names any more and that are older than `min_age`
// (a copy of the program that shares the folder may be storing the receipt of a younger one).
// Only plain files of the photos' own name shape are touched. Never throws.
void remove_orphan_receipt_images(std::chrono::seconds min_age = std::chrono::minutes(1)) noexcept;

}  // namespace avans
