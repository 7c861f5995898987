// Reading a receipt image and turning the model's reply into a recognised receipt: the image
// file read as Base64, the model asked with the receipt prompt, and the JSON in its reply made
// into a receipt whose `inn` is reduced to its decimal digits and whose `items` are never empty.
#pragma once

#include <string>

#include "common/json_text.h"
#include "recognition/chat_provider.h"

namespace avans::recognition {

// {type: "image", data: Base64, mime_type, file_name}; throws when the file cannot be read.
Json receipt_image(const std::string& file_path);
// The same with the file's Base64 given (base64_encode of its bytes), the file left unread.
Json receipt_image(const std::string& file_path, std::string file_base64);

// Reads the image, asks `model` with the receipt prompt and returns
// {success, data: recognised receipt, file_name}, or the chat result unchanged when the chat
// failed or its reply held no usable JSON. Throws when the file cannot be read, when the
// reply is not text, or when its JSON is a non-empty value other than an object.
Json read_receipt(const ChatProvider& model, const std::string& file_path);
// The same with the file's Base64 given, as receipt_image takes it.
Json read_receipt(const ChatProvider& model, const std::string& file_path, std::string file_base64);

// What read_receipt makes of a chat result, for a caller that had the picture read itself
// (the reading on this machine, from pixels already decoded); `file_name` as it is answered.
Json receipt_from_chat(Json result, const std::string& file_name);

}  // namespace avans::recognition
