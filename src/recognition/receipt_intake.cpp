#include "recognition/receipt_intake.h"

#include <exception>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "common/envelope.h"
#include "common/program_paths.h"
#include "common/record_id.h"
#include "recognition/ai_service.h"
#include "recognition/base64_decode.h"
#include "recognition/image_file.h"
#include "recognition/json_values.h"
#include "settings/settings.h"
#include "store/reports.h"

namespace avans {
namespace {

const std::string& text_argument(const Json& value, const char* what) {
  if (!value.is_string()) throw std::runtime_error(std::string(what) + " должно быть текстом");
  return value.get_ref<const std::string&>();
}

// The scratch file lives for one call: it is removed before the call returns, on every path.
class ScratchFile {
 public:
  explicit ScratchFile(std::filesystem::path path) : path_(std::move(path)) {}
  ~ScratchFile() {
    std::error_code ignored;  // the failure that brought us here is the one to report
    std::filesystem::remove(path_, ignored);
  }
  ScratchFile(const ScratchFile&) = delete;
  ScratchFile& operator=(const ScratchFile&) = delete;

  const std::filesystem::path& path() const { return path_; }

  // A file that is already gone is no error; any other failure to remove it is.
  void remove() {
    std::error_code error;
    std::filesystem::remove(path_, error);
    if (error) {
      throw std::runtime_error("Не удалось удалить временный файл «" + path_.string() +
                               "»: " + error.message());
    }
  }

 private:
  std::filesystem::path path_;
};

std::filesystem::path scratch_path(const std::string& file_name) {
  if (file_name.find('\0') != std::string::npos) {
    throw std::runtime_error("Имя файла содержит нулевой символ");
  }
  return program_paths().upload_dir / (new_record_id() + file_extension(file_name));
}

// The page shows the model's reply when it held no receipt. A model may answer with megabytes,
// and the page needs only enough to see what went wrong: the first 64 KiB, cut on a character
// boundary, and a note of how much there was.
constexpr std::size_t kMaxEchoedReply = 64 * 1024;

void shorten_echoed_reply(Json& result) {
  const auto it = result.find("response");
  if (it == result.end() || !it->is_string()) return;
  std::string& text = it->get_ref<std::string&>();
  if (text.size() <= kMaxEchoedReply) return;
  const std::size_t total_kib = (text.size() + 1023) / 1024;
  std::size_t cut = kMaxEchoedReply;
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  text.resize(cut);
  text += "\n… (ответ модели сокращён: показаны первые " + std::to_string(kMaxEchoedReply / 1024) +
          " КБ из " + std::to_string(total_kib) + " КБ)";
}

bool holds_receipt(const Json& result) {
  return member_or(result, "success", false) == true &&
         !is_empty_value(member_or(result, "data", nullptr));
}

// Asks the model about the image. When it read a receipt, `image` gets the bytes it was sent,
// which become the receipt's photo. They are read back from the scratch file once the model has
// answered, rather than held through the call beside the request's own copies of the image.
Json recognise(ScratchFile& scratch, const std::string& base64_text, std::string& image) {
  write_new_file(scratch.path(), base64_decode_lenient(base64_text));
  const AIService ai(load_settings());
  Json result = ai.extract_receipt(scratch.path().string());
  if (holds_receipt(result)) image = read_whole_file(scratch.path());
  scratch.remove();
  return result;
}

}  // namespace

Json py_add_receipt_to_report(const Json& report_id, const Json& base64_data,
                              const Json& file_name) {
  try {
    const std::string& name = text_argument(file_name, "Имя файла");
    ScratchFile scratch(scratch_path(name));
    ReceiptPhoto photo;
    Json result = recognise(scratch, text_argument(base64_data, "Содержимое файла"), photo.bytes);
    if (!holds_receipt(result)) {
      shorten_echoed_reply(result);
      return result;
    }
    // The photo is typed as the model was told (by the name's extension).
    photo.mime_type = mime_type_for(file_extension(name));
    db_add_receipt(report_id, result["data"], photo);
    Json stored = Json::object();
    stored["success"] = true;
    stored["receipt"] = std::move(result["data"]);
    return stored;
  } catch (const std::exception& e) {
    return failure_envelope(e.what());
  }
}

}  // namespace avans
