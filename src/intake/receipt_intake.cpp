#include "intake/receipt_intake.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <new>
#include <optional>
#include <stdexcept>
#include <system_error>

#include "common/utf8_path.h"
#include "images/picture_format.h"
#include "intake/receipt_upload.h"
#include "platform/environment.h"
#include "platform/files.h"
#include "platform/process_memory.h"
#include "recognition/ai_service.h"
#include "recognition/base64_decode.h"
#include "recognition/image_file.h"
#include "recognition/offline_provider.h"
#include "recognition/receipt_reading.h"
#include "settings/settings.h"
#include "store/receipt_images.h"
#include "store/report_lock.h"
#include "store/reports.h"

namespace avans::intake {
namespace {

// The scratch file lives for one call: it is removed before the call returns, on every path.
class ScratchFile {
 public:
  explicit ScratchFile(std::filesystem::path path) : path_(std::move(path)), file_(path_) {}
  ~ScratchFile() {
    std::error_code ignored;  // the failure that brought us here is the one to report
    std::filesystem::remove(path_, ignored);
  }
  ScratchFile(const ScratchFile&) = delete;
  ScratchFile& operator=(const ScratchFile&) = delete;

  const std::filesystem::path& path() const { return path_; }
  recognition::NewFile& file() { return file_; }

  // The same file under another name in the same folder.
  void rename(std::filesystem::path path) {
    if (const int error = platform::rename_file(path_, path); error != 0) {
      throw std::runtime_error("Не удалось переименовать временный файл «" + path_to_utf8(path_) +
                               "»: " + std::generic_category().message(error));
    }
    path_ = std::move(path);
    file_.moved_to(path_);
  }

  // A file that is already gone is no error; any other failure to remove it is.
  void remove() {
    std::error_code error;
    std::filesystem::remove(path_, error);
    if (error) {
      throw std::runtime_error("Не удалось удалить временный файл «" + path_to_utf8(path_) +
                               "»: " + error.message());
    }
  }

 private:
  std::filesystem::path path_;
  recognition::NewFile file_;
};

// The page shows the model's reply when it held no receipt. A model may answer with megabytes,
// and the page needs only enough to see what went wrong: the first 64 KiB, cut on a character
// boundary, and a note of how much there was.
constexpr std::size_t kMaxEchoedReply = 64 * 1024;

void shorten_echoed_reply(Json& reply) {
  if (!reply.is_string()) return;
  std::string& text = reply.get_ref<std::string&>();
  if (text.size() <= kMaxEchoedReply) return;
  const std::size_t total_kib = (text.size() + 1023) / 1024;
  std::size_t cut = kMaxEchoedReply;
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  text.resize(cut);
  text += "\n… (ответ модели сокращён: показаны первые " + std::to_string(kMaxEchoedReply / 1024) +
          " КБ из " + std::to_string(total_kib) + " КБ)";
}

std::optional<store::ReceiptFiscal> stored_fiscal(const ReceiptUpload& upload) {
  if (!upload.fiscal) return std::nullopt;
  const images::FiscalData& qr = *upload.fiscal;
  return store::ReceiptFiscal{qr.fn, qr.fd, qr.fp, qr.time, qr.sum(), qr.operation, qr.raw};
}

// The reading on this machine takes the QR code's date, total and document number over what
// it reads in the printed text.
offline::OfflineFiscalHint offline_hint(const ReceiptUpload& upload) {
  offline::OfflineFiscalHint hint;
  if (!upload.fiscal) return hint;
  hint.receipt_date = upload.fiscal->date();
  hint.total_amount = upload.fiscal->sum();
  hint.receipt_number = upload.fiscal->fd;
  return hint;
}

struct Recognition {
  recognition::ReceiptReading reading;
  ReceiptUpload upload;
  // The photo of what was sent, being saved while the model reads it; none for an empty file.
  std::unique_ptr<store::ReceiptImageSave> photo;
};

std::filesystem::path new_scratch_path(const std::string& extension) {
  return platform::program_paths().upload_dir / path_from_utf8(new_record_id() + extension);
}

// The buffer the upload is decoded into a piece at a time: a few hundred kilobytes, which stay
// in the processor's caches between the decoding and the write. Its pages are its own and go
// back to the system when it is dropped; a heap block would stay with the heap of the worker
// thread that ran the call, and every worker would come to hold one.
class PieceBuffer {
 public:
  static constexpr std::size_t kSize = 3 << 18;
  PieceBuffer() : data_(platform::take_pages(kSize)) {
    if (data_ == nullptr) throw std::bad_alloc();
  }
  ~PieceBuffer() { platform::release_pages(data_, kSize); }
  PieceBuffer(const PieceBuffer&) = delete;
  PieceBuffer& operator=(const PieceBuffer&) = delete;
  char* data() { return static_cast<char*>(data_); }

 private:
  void* data_;
};

// Decodes the upload into its scratch file; returns the number of bytes.
std::size_t decode_into(recognition::NewFile& file, recognition::Base64Pieces& pieces) {
  PieceBuffer piece;
  std::size_t total = 0;
  while (const std::size_t n = pieces.next(piece.data(), PieceBuffer::kSize)) {
    file.write(std::string_view(piece.data(), n));
    total += n;
  }
  return total;
}

// The text's own fault is told before a failure of the file it was going to, as it was when the
// text was decoded whole before the file was made.
[[noreturn]] void rethrow_after_the_text(recognition::Base64Pieces& pieces) {
  PieceBuffer piece;
  while (pieces.next(piece.data(), PieceBuffer::kSize) != 0) {
  }
  throw;
}

// A document of an office program or a web page is no photo of a receipt, whatever its name:
// it is refused before it reaches a model or the reading on this machine, which would only
// answer that they found no receipt (or the service would refuse the file) and send the user
// to the settings.
void refuse_documents(std::string_view bytes, const std::string& file_name) {
  if (images::sniff_document_format(bytes) == images::DocumentFormat::none) return;
  throw std::runtime_error("Это не фото и не PDF: файл «" + file_name + "» не отправлен");
}

// The upload goes to its scratch file as it is decoded, and is made ready for the model from
// there (decoded, upright, shrunk, its QR read); what is sent lies in a scratch file under an
// extension that names its type. Its photo is saved while the model reads it and kept if the
// model read a receipt. Text that is exactly the standard Base64 of the file is sent as it
// came; any other is let go at once and the file encoded afresh.
Recognition recognise(const std::string& file_name, std::string base64_text) {
  const Json settings = settings::load_settings();
  const std::string user_extension = recognition::file_extension(file_name);
  recognition::Base64Pieces pieces(base64_text);
  std::optional<ScratchFile> upload;
  std::size_t size = 0;
  try {
    upload.emplace(new_scratch_path(user_extension));
    size = decode_into(upload->file(), pieces);
  } catch (...) {
    rethrow_after_the_text(pieces);
  }
  const bool as_it_came = pieces.canonical();
  Recognition done;
  {
    const recognition::MappedFile mapped(upload->file().handle(), upload->path());
    refuse_documents(mapped.bytes(), file_name);
    done.upload = prepare_receipt_upload(mapped.bytes(), user_extension, settings);
  }
  std::optional<ScratchFile> reencoded;
  if (done.upload.reencoded) {
    reencoded.emplace(new_scratch_path(done.upload.extension));
    reencoded->file().write(done.upload.bytes);
    size = done.upload.bytes.size();
    std::string().swap(done.upload.bytes);
    upload->remove();
  } else if (done.upload.extension != user_extension) {
    upload->rename(new_scratch_path(done.upload.extension));
  }
  ScratchFile& sent = reencoded ? *reencoded : *upload;
  if (size > 0) {
    done.photo = std::make_unique<store::ReceiptImageSave>(
        sent.path(), sent.file().handle(), recognition::mime_type_for(done.upload.extension));
  }
  sent.file().close();
  const recognition::AIService ai(settings);
  if (recognition::reads_offline(settings)) {
    // Read from the pixels the picture step decoded, never from the file again.
    std::string().swap(base64_text);
    done.reading = recognition::receipt_from_chat(
        recognition::offline_picture_reading(size, done.upload.pixels, offline_hint(done.upload)),
        path_to_utf8(sent.path().filename()));
    done.upload.pixels = images::GreyPicture{};
  } else if (as_it_came && !done.upload.reencoded) {
    done.reading = ai.extract_receipt(path_to_utf8(sent.path()), offline_hint(done.upload),
                                      std::move(base64_text));
  } else {
    std::string().swap(base64_text);
    done.reading = ai.extract_receipt(path_to_utf8(sent.path()), offline_hint(done.upload));
  }
  sent.remove();
  return done;
}

}  // namespace

void check_file_name(const std::string& file_name) {
  if (file_name.find('\0') != std::string::npos) {
    throw std::runtime_error("Имя файла содержит нулевой символ");
  }
}

IntakeResult add_receipt_to_report(const RecordId& report_id, std::string base64_text,
                                   const std::string& file_name) {
  check_file_name(file_name);
  // A locked report is told before anything is decoded or sent out; storing checks again.
  store::db_require_receipts_open(report_id);
  Recognition done = recognise(file_name, std::move(base64_text));
  IntakeResult intake;
  intake.note = std::move(done.upload.note);
  if (!done.reading.receipt) {
    intake.reading = std::move(done.reading.chat);
    shorten_echoed_reply(intake.reading.response);
    return intake;
  }
  // The photo is typed as the model was told (by the extension of what it was sent).
  const std::optional<store::ReceiptFiscal> fiscal = stored_fiscal(done.upload);
  if (done.photo) {
    store::db_add_receipt(report_id, *done.reading.receipt, *done.photo,
                          fiscal ? &*fiscal : nullptr);
  } else {
    store::db_add_receipt(report_id, *done.reading.receipt, store::ReceiptPhoto{},
                          fiscal ? &*fiscal : nullptr);
  }
  intake.stored = true;
  intake.receipt = std::move(*done.reading.receipt);
  return intake;
}

}  // namespace avans::intake
