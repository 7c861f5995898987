// Reading a receipt image and turning the model's reply into a recognised receipt: the image
// file read as Base64, the model asked with the receipt prompt, and the JSON in its reply made
// into a receipt whose `inn` is reduced to its decimal digits and whose `items` are never empty.
#pragma once

#include <optional>
#include <string>

#include "common/json_text.h"
#include "recognition/chat_provider.h"
#include "recognition/chat_result.h"

namespace avans::recognition {

// What reading one receipt gave: the receipt, or the chat that held none.
struct ReceiptReading {
  // The recognised receipt, never empty; none when the chat failed or its reply held no
  // usable JSON.
  std::optional<Json> receipt;
  // The chat as the model answered it: what the user is shown when it held no receipt.
  ChatResult chat;
  // The last component of the path read.
  std::string file_name;
};

// {type: "image", data: Base64, mime_type, file_name}; throws when the file cannot be read.
Json receipt_image(const std::string& file_path);
// The same with the file's Base64 given (base64_encode of its bytes), the file left unread.
Json receipt_image(const std::string& file_path, std::string file_base64);

// Reads the image and asks `model` with the receipt prompt. Throws when the file cannot be
// read, when the reply is not text, or when its JSON is a non-empty value other than an object.
ReceiptReading read_receipt(const ChatProvider& model, const std::string& file_path);
// The same with the file's Base64 given, as receipt_image takes it.
ReceiptReading read_receipt(const ChatProvider& model, const std::string& file_path,
                            std::string file_base64);

// What read_receipt makes of a chat result, for a caller that had the picture read itself
// (the reading on this machine, from pixels already decoded); throws as read_receipt does.
ReceiptReading receipt_from_chat(ChatResult chat, std::string file_name);

}  // namespace avans::recognition
