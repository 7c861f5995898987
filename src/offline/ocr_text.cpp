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

}  // namespace

std::string ocr_pixels_text(const OfflinePixels& image) {
  if (image.data == nullptr || image.width <= 0 || image.height <= 0 ||
      (image.bytes_per_pixel != 1 && image.bytes_per_pixel != 3 && image.bytes_per_pixel != 4) ||
      image.bytes_per_line < image.width * image.bytes_per_pixel) {
    throw std::invalid_argument("ocr_pixels_text: not a picture");
  }
  single_threaded_reading();
  Engine engine;
  engine.api().SetImage(image.data, image.width, image.height, image.bytes_per_pixel,
                        image.bytes_per_line);
  engine.api().SetSourceResolution(kAssumedResolution);
  return engine.text();
}

}  // namespace avans::offline
