#include "recognition/receipt_reading.h"

#include <stdexcept>

#include "common/base64.h"
#include "common/utf8_path.h"
#include "recognition/image_file.h"
#include "recognition/json_values.h"
#include "recognition/receipt_normalisation.h"
#include "recognition/receipt_prompt.h"
#include "recognition/reply_json.h"

namespace avans::recognition {

Json receipt_image(const std::string& file_path) {
  return receipt_image(file_path, read_file_base64(path_from_utf8(file_path)));
}

Json receipt_image(const std::string& file_path, std::string encoded) {
  Json info = Json::object();
  // The map is a vector that copies its members when it grows; the Base64 text must not be one.
  info.get_ref<Json::object_t&>().reserve(4);
  info["type"] = "image";
  info["data"] = std::move(encoded);
  // Named by the system's own rule, which on Windows parts folders with "\\" too.
  const std::string name = path_to_utf8(path_from_utf8(file_path).filename());
  info["mime_type"] = mime_type_for(file_extension(name));
  info["file_name"] = name;
  return info;
}

ReceiptReading read_receipt(const ChatProvider& model, const std::string& file_path) {
  return read_receipt(model, file_path, read_file_base64(path_from_utf8(file_path)));
}

ReceiptReading read_receipt(const ChatProvider& model, const std::string& file_path,
                            std::string file_base64) {
  Json image = receipt_image(file_path, std::move(file_base64));
  ChatResult chat = model.chat(receipt_prompt(), image["data"], image["mime_type"]);
  image["data"] = nullptr;  // the Base64 copy is the largest thing held; it is done with
  return receipt_from_chat(std::move(chat), image["file_name"].get<std::string>());
}

ReceiptReading receipt_from_chat(ChatResult chat, std::string file_name) {
  ReceiptReading reading{std::nullopt, std::move(chat), std::move(file_name)};
  if (!reading.chat.succeeded()) return reading;

  Json found = json_in_reply(reading.chat.response);
  if (is_empty_value(found)) return reading;
  if (!found.is_object()) {
    throw std::runtime_error("Ответ модели содержит JSON, который не является объектом чека");
  }
  // A picture that is no receipt (a landscape, a blank page) is answered as a reply without
  // one: nothing is stored, and the page offers to type the receipt in.
  if (says_nothing_of_a_receipt(found)) return reading;
  normalise_receipt(found);
  reading.receipt = std::move(found);
  return reading;
}

}  // namespace avans::recognition
