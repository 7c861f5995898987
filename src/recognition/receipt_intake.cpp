#include "recognition/receipt_intake.h"

#include <exception>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <system_error>

#include "common/envelope.h"
#include "common/program_paths.h"
#include "common/record_id.h"
#include "recognition/ai_service.h"
#include "recognition/base64_decode.h"
#include "recognition/image_file.h"
#include "recognition/json_values.h"
#include "recognition/receipt_upload.h"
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

void check_file_name(const std::string& file_name) {
  if (file_name.find('\0') != std::string::npos) {
    throw std::runtime_error("Имя файла содержит нулевой символ");
  }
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

std::optional<ReceiptFiscal> stored_fiscal(const ReceiptUpload& upload) {
  if (!upload.fiscal) return std::nullopt;
  const FiscalData& qr = *upload.fiscal;
  return ReceiptFiscal{qr.fn, qr.fd, qr.fp, qr.time, qr.sum(), qr.operation, qr.raw};
}

// The reading on this machine takes the QR code's date, total and document number over what
// it reads in the printed text.
OfflineFiscalHint offline_hint(const ReceiptUpload& upload) {
  OfflineFiscalHint hint;
  if (!upload.fiscal) return hint;
  hint.receipt_date = upload.fiscal->date();
  hint.total_amount = upload.fiscal->sum();
  hint.receipt_number = upload.fiscal->fd;
  return hint;
}

struct Recognition {
  Json result;
  ReceiptUpload upload;  // its bytes only once the model has read a receipt from them
};

// The upload is made ready for the model first (decoded, upright, shrunk, its QR read), and the
// scratch file holds what is sent, under an extension that names its type. When the model read
// a receipt, what it was sent becomes the receipt's photo: read back from the scratch file once
// the model has answered, rather than held through the call beside the request's own copies.
Recognition recognise(const std::string& file_name, std::string base64_text) {
  const Json settings = load_settings();
  std::string decoded = base64_decode_lenient(base64_text);
  std::string().swap(base64_text);
  Recognition done{Json(),
                   prepare_receipt_upload(std::move(decoded), file_extension(file_name), settings)};
  ScratchFile scratch(program_paths().upload_dir / (new_record_id() + done.upload.extension));
  write_new_file(scratch.path(), done.upload.bytes);
  std::string().swap(done.upload.bytes);
  const AIService ai(settings);
  done.result = ai.extract_receipt(scratch.path().string(), offline_hint(done.upload));
  if (holds_receipt(done.result)) done.upload.bytes = read_whole_file(scratch.path());
  scratch.remove();
  return done;
}

}  // namespace

Json py_add_receipt_to_report(const Json& report_id, Json base64_data, const Json& file_name) {
  try {
    const std::string& name = text_argument(file_name, "Имя файла");
    check_file_name(name);
    text_argument(base64_data, "Содержимое файла");
    Recognition done = recognise(name, std::move(base64_data.get_ref<std::string&>()));
    Json& result = done.result;
    // A PDF of several pages: the page is told that only the first was read.
    if (!done.upload.note.empty() && member_or(result, "success", false) == true) {
      result["message"] = done.upload.note;
    }
    if (!holds_receipt(result)) {
      shorten_echoed_reply(result);
      return result;
    }
    // The photo is typed as the model was told (by the extension of what it was sent).
    const ReceiptPhoto photo{std::move(done.upload.bytes), mime_type_for(done.upload.extension)};
    const std::optional<ReceiptFiscal> fiscal = stored_fiscal(done.upload);
    db_add_receipt(report_id, result["data"], photo, fiscal ? &*fiscal : nullptr);
    Json stored = Json::object();
    stored["success"] = true;
    stored["receipt"] = std::move(result["data"]);
    if (result.contains("message")) stored["message"] = std::move(result["message"]);
    return stored;
  } catch (const std::exception& e) {
    return failure_envelope(e.what());
  }
}

}  // namespace avans
