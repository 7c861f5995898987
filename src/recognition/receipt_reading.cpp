#include "recognition/receipt_reading.h"

#include <stdexcept>

#include "common/base64.h"
#include "recognition/image_file.h"
#include "recognition/json_values.h"
#include "recognition/receipt_prompt.h"
#include "recognition/reply_json.h"
#include "recognition/unicode_pattern.h"

namespace avans {
namespace {

// The decimal digits of every script (\d in Unicode mode), in their order.
std::string decimal_digits(const std::string& text) {
  static const UnicodePattern digits("\\d+");
  std::string out;
  std::size_t at = 0;
  while (auto match = digits.find(text, at)) {
    out += match->whole;
    at = static_cast<std::size_t>(match->whole.data() + match->whole.size() - text.data());
  }
  return out;
}

Json generic_item(const Json& receipt) {
  const Json total = member_or(receipt, "total_amount", 0);
  Json item = Json::object();
  item["name"] = "Товары/услуги";
  item["quantity"] = 1;
  item["unit"] = "шт";
  item["price"] = total;
  item["amount"] = total;
  return item;
}

void normalise_receipt(Json& receipt) {
  if (receipt.contains("inn")) receipt["inn"] = decimal_digits(text_of(receipt["inn"]));
  if (!receipt.contains("items") || is_empty_value(receipt["items"])) {
    receipt["items"] = Json::array({generic_item(receipt)});
  }
}

}  // namespace

Json receipt_image(const std::string& file_path) {
  std::string encoded = base64_encode(read_whole_file(file_path));
  Json info = Json::object();
  // The map is a vector that copies its members when it grows; the Base64 text must not be one.
  info.get_ref<Json::object_t&>().reserve(4);
  info["type"] = "image";
  info["data"] = std::move(encoded);
  info["mime_type"] = mime_type_for(file_extension(file_path));
  info["file_name"] = std::string(last_component(file_path));
  return info;
}

Json read_receipt(const ChatProvider& model, const std::string& file_path) {
  Json image = receipt_image(file_path);
  Json result = model.chat(receipt_prompt(), image["data"], image["mime_type"]);
  image["data"] = nullptr;  // the Base64 copy is the largest thing held; it is done with
  if (member_or(result, "success", false) != true) return result;

  Json found = json_in_reply(member_or(result, "response", ""));
  if (is_empty_value(found)) return result;
  if (!found.is_object()) {
    throw std::runtime_error("Ответ модели содержит JSON, который не является объектом чека");
  }
  normalise_receipt(found);
  Json receipt = Json::object();
  receipt["success"] = true;
  receipt["data"] = std::move(found);
  receipt["file_name"] = image["file_name"];
  return receipt;
}

}  // namespace avans
