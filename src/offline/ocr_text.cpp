#include "offline/ocr_text.h"

#include <leptonica/allheaders.h>
#include <omp.h>
#include <tesseract/baseapi.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <vector>

#include "common/utf8_path.h"
#include "platform/environment.h"

namespace avans::offline {
namespace {

// The language data: the program folder's own tessdata (the Windows program carries it there),
// else where Debian's packages put it, newest layout first.
const std::string& tessdata_folder() {
  static const std::string folder = [] {
    std::vector<std::filesystem::path> candidates;
    try {
      candidates.push_back(platform::program_paths().base_dir / "tessdata");
    } catch (const std::logic_error&) {
      // No program folder (a test of the reader alone): the system's data only.
    }
    for (const char* system_folder :
         {"/usr/share/tesseract-ocr/5/tessdata", "/usr/share/tesseract-ocr/4.00/tessdata",
          "/usr/share/tessdata"}) {
      candidates.push_back(path_from_utf8(system_folder));
    }
    for (const std::filesystem::path& candidate : candidates) {
      std::error_code ignored;
      if (std::filesystem::exists(candidate / "rus.traineddata", ignored) &&
          std::filesystem::exists(candidate / "eng.traineddata", ignored)) {
        return path_to_utf8(candidate);
      }
    }
    return std::string();
  }();
  return folder;
}

// The engine names its files as the folder's UTF-8 text with the file's name after it, and
// would open them by that narrow name, which Windows reads in its code page: they are read
// here instead, so that a folder of any name serves.
bool read_engine_file(const char* name, std::vector<char>* data) {
  std::ifstream in(path_from_utf8(name), std::ios::binary);
  if (!in) return false;
  data->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad() && !data->empty();
}

void configure_libraries_once() {
  static std::once_flag once;
  std::call_once(once, [] {
    // Leptonica writes its own complaints to the console; the caller gets a failure as a
    // message instead.
    setMsgSeverity(L_SEVERITY_NONE);
    // The engine's progress notes ("Estimating resolution", "Empty page") would go to the
    // console; they are of no use to the user. The file they go to is one setting for the
    // whole process, so it is set here once, before any engine reads it, and never while
    // engines run on other threads.
    tesseract::TessBaseAPI settings_only;
    settings_only.SetVariable("debug_file", "/dev/null");
  });
}

class Engine {
 public:
  Engine() {
    configure_libraries_once();
    const std::string& folder = tessdata_folder();
    if (folder.empty()) {
      throw std::runtime_error(
          "Не найдены данные распознавания текста Tesseract для русского и английского языков "
          "(пакеты tesseract-ocr-rus и tesseract-ocr-eng)");
    }
    if (api_.Init(folder.c_str(), 0, "rus+eng", tesseract::OEM_LSTM_ONLY, nullptr, 0, nullptr,
                  nullptr, false, read_engine_file) != 0) {
      throw std::runtime_error("Не удалось запустить распознавание текста Tesseract");
    }
    api_.SetPageSegMode(tesseract::PSM_SINGLE_BLOCK);
  }
  ~Engine() { api_.End(); }
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  tesseract::TessBaseAPI& api() { return api_; }

  std::string text() {
    const std::unique_ptr<char[]> text(api_.GetUTF8Text());
    if (!text) throw std::runtime_error("Распознавание текста Tesseract завершилось ошибкой");
    return text.get();
  }

 private:
  tesseract::TessBaseAPI api_;
};

// Tesseract splits parts of its work over OpenMP teams of up to ten threads. Measured on one
// core that doubles the time of a page, and with several receipts read at once the teams crowd
// each other out. OpenMP keeps these settings per thread, so each reading thread sets them for
// itself before the engine runs: every part then runs on the calling thread alone.
void single_threaded_reading() {
  omp_set_num_threads(1);
  omp_set_max_active_levels(0);
}

// A picture without a resolution of its own is taken as a scan at 300 dpi, the resolution the
// engine's models are made for.
constexpr int kAssumedResolution = 300;

struct PixFree {
  void operator()(PIX* pix) const { pixDestroy(&pix); }
};
using Pix = std::unique_ptr<PIX, PixFree>;

Pix pix_of_grey(const OfflinePixels& image) {
  Pix pix(pixCreate(image.width, image.height, 8));
  if (!pix) throw std::runtime_error("Недостаточно памяти для распознавания текста");
  l_uint32* data = pixGetData(pix.get());
  const l_int32 words = pixGetWpl(pix.get());
  for (int y = 0; y < image.height; ++y) {
    const unsigned char* row = image.data + static_cast<std::size_t>(y) * image.bytes_per_line;
    l_uint32* line = data + static_cast<std::size_t>(y) * words;
    for (int x = 0; x < image.width; ++x) SET_DATA_BYTE(line, x, row[x]);
  }
  return pix;
}

// Turned by `quarters` quarter turns clockwise; the same picture for none.
Pix turned(const Pix& pix, int quarters) {
  Pix out(pixRotateOrth(pix.get(), ((quarters % 4) + 4) % 4));
  if (!out) throw std::runtime_error("Недостаточно памяти для распознавания текста");
  return out;
}

// The quarter turns clockwise that make the page upright, as Tesseract's orientation data
// sees it; 0 when it is upright, unsure, or the data is not installed (the reading then takes
// the page as it is).
int quarters_to_upright(PIX* pix) {
  const std::string& folder = tessdata_folder();
  std::error_code ignored;
  if (!std::filesystem::exists(path_from_utf8(folder) / "osd.traineddata", ignored)) return 0;
  tesseract::TessBaseAPI osd;
  if (osd.Init(folder.c_str(), 0, "osd", tesseract::OEM_TESSERACT_ONLY, nullptr, 0, nullptr,
               nullptr, false, read_engine_file) != 0) {
    return 0;
  }
  osd.SetPageSegMode(tesseract::PSM_OSD_ONLY);
  osd.SetImage(pix);
  osd.SetSourceResolution(kAssumedResolution);
  int degrees = 0;
  float confidence = 0, script_confidence = 0;
  const char* script = nullptr;
  const bool found =
      osd.DetectOrientationScript(&degrees, &confidence, &script, &script_confidence);
  osd.End();
  if (!found || confidence < 1.0f) return 0;
  return (4 - degrees / 90) % 4;
}

// The page straightened when its lines run up to 7° off the level: Tesseract reads a tilted
// line as pieces of several.
Pix deskewed(const Pix& pix) {
  PIX* straight = pixDeskew(pix.get(), 0);
  if (straight == nullptr) return Pix(pixClone(pix.get()));
  return Pix(straight);
}

struct Reading {
  std::string text;
  int confidence = 0;
};

Reading read_page(PIX* pix) {
  Engine engine;
  engine.api().SetImage(pix);
  engine.api().SetSourceResolution(kAssumedResolution);
  Reading reading;
  reading.text = engine.text();
  reading.confidence = engine.api().MeanTextConf();
  return reading;
}

// A page the orientation data turned is tried upside down as well unless its reading is this
// sure of its words; a page it left as it was, only when its reading is as poor as the other.
// (It tells a page on its side from an upright one well, and up from down less well.)
constexpr int kSureConfidence = 70;
constexpr int kPoorConfidence = 45;

}  // namespace

std::string ocr_pixels_text(const OfflinePixels& image) {
  if (image.data == nullptr || image.width <= 0 || image.height <= 0 ||
      (image.bytes_per_pixel != 1 && image.bytes_per_pixel != 3 && image.bytes_per_pixel != 4) ||
      image.bytes_per_line < image.width * image.bytes_per_pixel) {
    throw std::invalid_argument("ocr_pixels_text: not a picture");
  }
  single_threaded_reading();
  configure_libraries_once();
  if (image.bytes_per_pixel != 1) {
    Engine engine;
    engine.api().SetImage(image.data, image.width, image.height, image.bytes_per_pixel,
                          image.bytes_per_line);
    engine.api().SetSourceResolution(kAssumedResolution);
    return engine.text();
  }
  // A grey page is turned upright (a photo sideways without EXIF) and straightened first. The
  // orientation data tells a page on its side from an upright one more surely than it tells
  // up from down, so a page it turned, or one read very poorly, is read upside down as well and
  // the surer reading kept.
  const Pix page = pix_of_grey(image);
  const int quarters = quarters_to_upright(page.get());
  Pix upright = deskewed(turned(page, quarters));
  Reading reading = read_page(upright.get());
  if ((quarters != 0 && reading.confidence < kSureConfidence) ||
      reading.confidence < kPoorConfidence) {
    const Pix flipped = turned(upright, 2);
    Reading other = read_page(flipped.get());
    if (other.confidence > reading.confidence) reading = std::move(other);
  }
  return reading.text;
}

}  // namespace avans::offline
