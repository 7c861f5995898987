// The photo kept beside a receipt: a copy of the image that the model was sent (or that the user
// attached to a receipt typed by hand), in receipt_images/ of the program folder, named by the
// receipt's record identifier and an extension that stands for its MIME type
// ("<id>.jpg", "<id>.png", ...). The folder is 0700 and the files 0600: the photos show names,
// ИНН and amounts. A receipt whose photo is missing works everywhere; a photo whose receipt is
// gone is removed (by the deletion, or at the next start when a run was cut short).
#pragma once

#include <chrono>
#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "common/json_text.h"
#include "common/record_id.h"
#include "platform/open_file.h"

namespace avans::store {

struct ReceiptPhoto {
  std::string bytes;
  std::string mime_type;  // one of the six image types; any other is kept as image/jpeg
};

// Saves the photo of `receipt_id` whole or not at all, creating the folder when it is missing.
// Throws std::runtime_error for an identifier that is not a record identifier and when the file
// cannot be saved.
void keep_receipt_image(std::string_view receipt_id, const ReceiptPhoto& photo);

// The photo of a new receipt kept from the file that holds its bytes (the file the model is sent),
// without the call waiting for the disk on its own: as soon as it is started the file is
// hard-linked into the folder under a temporary name (copied there where it cannot be linked, as
// from another file system) and flushed to disk on a thread of its own while the model is asked.
// commit() waits for that and gives the photo its name; a photo never committed is removed.
// Saved so, the photo is as durable as keep_receipt_image makes it.
class ReceiptImageSave {
 public:
  // Starts keeping the bytes of `file`, open as `open` (read through a handle of its own, so the
  // caller may close it and remove the file), as the photo of a receipt with a new record
  // identifier. Never throws: a photo that cannot be saved fails commit().
  ReceiptImageSave(const std::filesystem::path& file, const platform::OpenFile& open,
                   std::string_view mime_type);
  // Removes the photo unless it was committed, without waiting for its flush.
  ~ReceiptImageSave();
  ReceiptImageSave(const ReceiptImageSave&) = delete;
  ReceiptImageSave& operator=(const ReceiptImageSave&) = delete;

  // The identifier the receipt is to be stored under.
  const std::string& receipt_id() const { return receipt_id_; }

  // Waits for the flush and names the photo as keep_receipt_image would. Throws
  // std::runtime_error, as keep_receipt_image does, when it could not be saved; the photo is
  // gone then.
  void commit();

 private:
  void join() noexcept;
  void discard() noexcept;

  std::string receipt_id_;
  std::string mime_type_;
  std::filesystem::path target_;
  std::filesystem::path temporary_;  // empty when there is nothing of ours in the folder
  std::exception_ptr failed_;        // why the photo could not even be started
  // The flush's or the copy's errno, shared with the thread that may outlive the object.
  std::shared_ptr<int> error_ = std::make_shared<int>(0);
  std::thread flusher_;
};

// The photo of `receipt_id`, or nothing when the value is not a record identifier or no photo
// is kept for it. Throws when a kept photo cannot be read.
std::optional<ReceiptPhoto> find_receipt_image(const RecordId& receipt_id);

// Removes the photos of these receipts. Never throws: a photo that cannot go now is an orphan
// that a later start removes.
void remove_receipt_images(const std::vector<std::string>& receipt_ids) noexcept;

// Removes the photos that no receipt record names any more and that are older than `min_age`
// (a copy of the program that shares the folder may be storing the receipt of a younger one).
// Only plain files of the photos' own name shape are touched. Never throws.
void remove_orphan_receipt_images(std::chrono::seconds min_age = std::chrono::minutes(1)) noexcept;

}  // namespace avans::store
