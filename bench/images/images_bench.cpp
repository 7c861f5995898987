// The picture step of the intake on a 12-megapixel phone photo (4000 x 3000, taken sideways,
// a fiscal QR code on it): decode at half size (2000 x 1500, within the default 2048), turn
// upright, encode as JPEG, and the grey copy for the QR search. Then the QR search on that
// copy, once with a code to find and once on a photo without one, where both passes run.
// A 24-megapixel photo (6000 x 4000) is prepared too, resampled to 2048 after the half-size
// decode. libvips works on one thread here, so the figures are those of one core. The picture
// step's peak memory is reported above what was resident before, as a multiple of the
// upload's size.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <vips/vips.h>

#include <algorithm>
#include <fstream>
#include <string>

#include "images/fiscal_qr.h"
#include "images/qr_search.h"
#include "images/receipt_picture.h"
#include "testing/picture_fixtures.h"
#include "testing/scratch_folder.h"

namespace {

using namespace avans;

std::string g_photo;        // the upload: JPEG with EXIF orientation 6 and a fiscal QR
std::string g_plain_photo;  // the same kind of photo without a code
std::string g_large_photo;  // 6000 x 4000, decoded at half size and resampled to 2048
avans::images::GreyPicture g_grey, g_plain_grey;

long status_kb(const char* field) {
  std::ifstream in("/proc/self/status");
  for (std::string line; std::getline(in, line);) {
    if (line.rfind(field, 0) == 0) return std::stol(line.substr(std::string(field).size()));
  }
  return 0;
}

void BM_PreparePhoto(benchmark::State& state, const std::string* photo, int long_side) {
  long worst_kb = 0;
  for (auto _ : state) {
    std::ofstream("/proc/self/clear_refs") << "5";  // resets the high-water mark
    const long base_kb = status_kb("VmRSS:");
    avans::images::PreparedPicture picture = avans::images::prepare_receipt_picture(*photo, {});
    benchmark::DoNotOptimize(picture.bytes.data());
    if (!picture.reencoded || std::max(picture.grey.width, picture.grey.height) != long_side) {
      state.SkipWithError("the photo was not turned and shrunk");
      break;
    }
    picture = avans::images::PreparedPicture();
    worst_kb = std::max(worst_kb, status_kb("VmHWM:") - base_kb);
  }
  state.counters["peak_MB"] = static_cast<double>(worst_kb) / 1024;
  state.counters["peak_x_upload"] = static_cast<double>(worst_kb) * 1024 / photo->size();
  state.counters["upload_MB"] = static_cast<double>(photo->size()) / (1 << 20);
}

void BM_QrSearch(benchmark::State& state, const avans::images::GreyPicture* grey,
                 bool expect_code) {
  for (auto _ : state) {
    const auto texts = avans::images::find_qr_texts(*grey);
    if (avans::images::first_fiscal_qr(texts).has_value() != expect_code) {
      state.SkipWithError("unexpected result of the QR search");
      break;
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  // Large blocks go back to the system when freed, so resident memory follows what is alive.
  mallopt(M_MMAP_THRESHOLD, 1 << 20);
  mallopt(M_TRIM_THRESHOLD, 1 << 20);

  {
    testing::ScratchFolder folder("images-bench");
    const auto photo = testing::receipt_with_qr(
        "t=20240305T1430&s=2000.00&fn=9960440300000000&i=12345&fp=1234567890&n=1", folder.path(),
        3000, 4000, 14);
    g_photo = testing::jpeg_bytes(photo, 6, 92);
    g_plain_photo = testing::jpeg_bytes(testing::paper(3000, 4000, 0.1), 6, 92);
    g_large_photo = testing::jpeg_bytes(testing::paper(6000, 4000, 0.1), 1, 92);
  }
  vips_concurrency_set(1);
  g_grey = avans::images::prepare_receipt_picture(g_photo, {}).grey;
  g_plain_grey = avans::images::prepare_receipt_picture(g_plain_photo, {}).grey;

  benchmark::RegisterBenchmark("BM_PreparePhoto/12MP", BM_PreparePhoto, &g_photo, 2000)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("BM_PreparePhoto/24MP", BM_PreparePhoto, &g_large_photo, 2048)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("BM_QrSearch/with_code", BM_QrSearch, &g_grey, true)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("BM_QrSearch/without_code", BM_QrSearch, &g_plain_grey, false)
      ->Unit(benchmark::kMillisecond);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
