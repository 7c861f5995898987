// How well the offline reading reads a corpus of receipt pictures with their ground truth
// (made by receipt_corpus.py beside this file): each picture goes the intake's way, its picture
// step (decoding, the OCR copy, the fiscal QR search) and then the reading, the normalisation
// of a model's answer included; the receipt it gives is scored field by field against the
// truth. Prints the table of found receipts and right fields, the wrong totals, the
// non-receipts that would be stored, and the time per picture (median and slowest) on one
// core. With a second argument, a large JPEG, it also prints the picture step's peak memory
// for it as a multiple of the upload's size.
//
//     offline_accuracy CORPUS_DIR [LARGE.jpg] [--verbose] [--dump FOLDER]
#include <malloc.h>
#include <sched.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "common/json_text.h"
#include "common/utf8_path.h"
#include "intake/receipt_upload.h"
#include "offline/ocr_text.h"
#include "recognition/offline_provider.h"
#include "recognition/receipt_reading.h"

namespace {

using namespace avans;

std::string read_file(const std::string& path) {
  std::ifstream in(path_from_utf8(path), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

long status_kb(const char* field) {
  std::ifstream in("/proc/self/status");
  for (std::string line; std::getline(in, line);) {
    if (line.rfind(field, 0) == 0) return std::stol(line.substr(std::string(field).size()));
  }
  return 0;
}

// Letters and digits only, upper case in either script, Ё as Е: quotes and spacing as OCR
// leaves them do not count against a seller's name.
std::string name_key(const std::string& name) {
  std::string out;
  for (std::size_t i = 0; i < name.size();) {
    const unsigned char c = static_cast<unsigned char>(name[i]);
    if (c < 0x80) {
      if (std::isalnum(c)) out.push_back(static_cast<char>(std::toupper(c)));
      ++i;
      continue;
    }
    std::size_t length = (c >= 0xF0) ? 4 : (c >= 0xE0) ? 3 : 2;
    std::string letter = name.substr(i, length);
    if (length == 2 && c == 0xD0 && static_cast<unsigned char>(name[i + 1]) >= 0xB0) {
      letter[1] = static_cast<char>(static_cast<unsigned char>(letter[1]) - 0x20);  // а-п
    } else if (length == 2 && c == 0xD1 && static_cast<unsigned char>(name[i + 1]) < 0x90) {
      letter = "\xD0";
      letter.push_back(static_cast<char>(static_cast<unsigned char>(name[i + 1]) + 0x20));  // р-я
    }
    if (letter == "ё" || letter == "Ё") letter = "Е";
    if (letter != "«" && letter != "»" && letter != "“" && letter != "”") out += letter;
    i += length;
  }
  return out;
}

bool same_amount(const Json& a, const Json& b) {
  return a.is_number() && b.is_number() && std::fabs(a.get<double>() - b.get<double>()) < 0.005;
}

bool same_items(const Json& read, const Json& truth) {
  if (!read.is_array() || read.size() != truth.size()) return false;
  for (std::size_t i = 0; i < truth.size(); ++i) {
    if (!same_amount(read[i]["amount"], truth[i]["amount"]) ||
        !same_amount(read[i]["price"], truth[i]["price"]) || !read[i]["quantity"].is_number() ||
        std::fabs(read[i]["quantity"].get<double>() - truth[i]["quantity"].get<double>()) >
            0.0005 ||
        name_key(read[i].value("name", "")) != name_key(truth[i]["name"].get<std::string>())) {
      return false;
    }
  }
  return true;
}

struct Reading {
  std::optional<Json> receipt;
  double seconds = 0;
};

std::string g_dump_folder;  // --dump FOLDER: each OCR copy written there as PGM and its text, to be
                            // looked at

void dump(const images::GreyPicture& picture, const std::string& name) {
  if (g_dump_folder.empty() || picture.empty()) return;
  std::ofstream out(path_from_utf8(g_dump_folder + "/" + name + ".pgm"), std::ios::binary);
  out << "P5\n" << picture.width << " " << picture.height << "\n255\n";
  out.write(reinterpret_cast<const char*>(picture.data.data()),
            static_cast<std::streamsize>(picture.data.size()));
}

Reading read_picture(const std::string& bytes, const std::string& extension,
                     const std::string& name) {
  const Json settings = {{"ai_provider", "offline"}};
  const auto start = std::chrono::steady_clock::now();
  intake::ReceiptUpload upload = intake::prepare_receipt_upload(bytes, extension, settings);
  dump(upload.pixels, name);
  if (!g_dump_folder.empty() && !upload.pixels.empty()) {
    offline::OfflinePixels pixels{upload.pixels.data.data(), upload.pixels.width,
                                  upload.pixels.height, 1, upload.pixels.width};
    std::ofstream(path_from_utf8(g_dump_folder + "/" + name + ".txt"))
        << offline::ocr_pixels_text(pixels);
  }
  offline::OfflineFiscalHint hint;
  if (upload.fiscal) {
    hint.receipt_date = upload.fiscal->date();
    hint.total_amount = upload.fiscal->sum();
    hint.receipt_number = upload.fiscal->fd;
  }
  Reading reading;
  try {
    reading.receipt =
        recognition::receipt_from_chat(
            recognition::offline_picture_reading(bytes.size(), upload.pixels, hint), "picture")
            .receipt;
  } catch (const std::exception&) {
    // A reply with JSON that is no receipt: nothing stored.
  }
  reading.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return reading;
}

void pin_to_one_core() {
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(sched_getcpu(), &one);
  sched_setaffinity(0, sizeof one, &one);
}

// The worst of three preparations after one that starts libvips and ZXing: the figure is then
// the picture step's own, not the libraries' first allocations.
void print_memory(const std::string& path) {
  const std::string bytes = read_file(path);
  const Json settings = {{"ai_provider", "offline"}};
  intake::prepare_receipt_upload(bytes, ".jpg", settings);
  long peak_kb = 0;
  images::GreyPicture copy;
  for (int run = 0; run < 3; ++run) {
    std::ofstream("/proc/self/clear_refs") << "5";  // resets the high-water mark
    const long base_kb = status_kb("VmRSS:");
    intake::ReceiptUpload upload = intake::prepare_receipt_upload(bytes, ".jpg", settings);
    peak_kb = std::max(peak_kb, status_kb("VmHWM:") - base_kb);
    copy = std::move(upload.pixels);
  }
  std::printf(
      "picture step of %s (%.1f MB): peak %.1f MB above the resident, %.1f x the upload; "
      "OCR copy %d x %d\n",
      path.c_str(), bytes.size() / 1048576.0, peak_kb / 1024.0, peak_kb * 1024.0 / bytes.size(),
      copy.width, copy.height);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: offline_accuracy CORPUS_DIR [LARGE.jpg] [--verbose]\n");
    return 2;
  }
  mallopt(M_MMAP_THRESHOLD, 1 << 20);
  mallopt(M_TRIM_THRESHOLD, 1 << 20);
  pin_to_one_core();
  const std::string folder = argv[1];
  bool verbose = false;
  std::string large;
  for (int i = 2; i < argc; ++i) {
    if (std::strcmp(argv[i], "--verbose") == 0) {
      verbose = true;
    } else if (std::strcmp(argv[i], "--dump") == 0 && i + 1 < argc) {
      g_dump_folder = argv[++i];
    } else {
      large = argv[i];
    }
  }
  const Json truths = Json::parse(read_file(folder + "/truth.json"));

  int receipts = 0, non_receipts = 0, found = 0, total = 0, date = 0, inn = 0, seller = 0,
      number = 0, items = 0, stored_non_receipts = 0, wrong_totals = 0, with_qr = 0, qr_totals = 0,
      text_only = 0, text_totals = 0;
  std::vector<double> times;
  for (const Json& truth : truths) {
    const std::string file = truth["file"].get<std::string>();
    const std::string bytes = read_file(folder + "/" + file);
    const Reading reading = read_picture(bytes, file.substr(file.rfind('.')), file);
    times.push_back(reading.seconds);
    if (!truth["receipt"].get<bool>()) {
      ++non_receipts;
      if (reading.receipt) ++stored_non_receipts;
      if (verbose) std::printf("%s: %s\n", file.c_str(), reading.receipt ? "STORED" : "not stored");
      continue;
    }
    ++receipts;
    const bool qr = truth.value("qr", false);
    qr ? ++with_qr : ++text_only;
    if (!reading.receipt) {
      if (verbose) std::printf("%s: NOT FOUND\n", file.c_str());
      continue;
    }
    const Json& r = *reading.receipt;
    ++found;
    const bool total_right = same_amount(r["total_amount"], truth["total"]);
    if (total_right) {
      ++total;
      qr ? ++qr_totals : ++text_totals;
    } else if (r["total_amount"].is_number() && r["total_amount"].get<double>() != 0) {
      ++wrong_totals;
    }
    const bool date_right = r.value("receipt_date", "") == truth["date"];
    const bool inn_right = r.value("inn", "") == truth["inn"];
    const bool seller_right =
        name_key(r.value("supplier_name", "")) == name_key(truth["seller"].get<std::string>());
    const bool number_right = r.value("receipt_number", "") == truth["number"];
    const bool items_right = same_items(r["items"], truth["items"]);
    date += date_right;
    inn += inn_right;
    seller += seller_right;
    number += number_right;
    items += items_right;
    if (verbose) {
      std::printf("%s %.2fs:%s%s%s%s%s%s\n", file.c_str(), reading.seconds,
                  total_right ? "" : " TOTAL", date_right ? "" : " date", inn_right ? "" : " inn",
                  seller_right ? "" : " seller", number_right ? "" : " number",
                  items_right ? "" : " items");
      if (!(total_right && date_right && inn_right && seller_right && number_right &&
            items_right)) {
        std::printf("    read: %s\n", r.dump().c_str());
      }
    }
  }
  std::sort(times.begin(), times.end());
  std::printf("| found | total | date | ИНН | seller | number | items | non-receipts stored |\n");
  std::printf("|---|---|---|---|---|---|---|---|\n");
  std::printf("| %d/%d | %d | %d | %d | %d | %d | %d | %d of %d |\n", found, receipts, total, date,
              inn, seller, number, items, stored_non_receipts, non_receipts);
  std::printf("wrong totals: %d; totals with the QR %d/%d, from text alone %d/%d\n", wrong_totals,
              qr_totals, with_qr, text_totals, text_only);
  if (!times.empty()) {
    std::printf("time per picture on one core: median %.2f s, slowest %.2f s\n",
                times[times.size() / 2], times.back());
  }
  if (!large.empty()) print_memory(large);
  return 0;
}
