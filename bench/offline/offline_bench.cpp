// The offline reading of a receipt photo, 2048 pixels on its long side as the intake's shrinking
// leaves it: a phone photo of a 30-line receipt with its fiscal QR code, turned a few degrees,
// blurred and noisy. Pinned to one core, as a receipt is read on one thread. Measures the OCR
// of the encoded file (the picture step's decoding included, as the intake does it), of
// already decoded grey pixels, and of the file followed by the reading of the receipt from the
// text. The aim is under 3 s per photo. The reading of a whole corpus of receipt pictures,
// scored against their truth, is offline_accuracy (run_accuracy.sh). A burst of readings through
// the running program and pictures beyond the decoded size are measured by run_parallel_readings.sh
// and run_picture_bombs.sh beside this file.
#include <benchmark/benchmark.h>
#include <sched.h>

#include <cstdio>
#include <string>

#include "images/receipt_picture.h"
#include "offline/ocr_text.h"
#include "offline/receipt_text.h"
#include "testing/receipt_pictures.h"

namespace {

using namespace avans;

const char* kLines =
    "ООО \"Ромашка\"\n"
    "ИНН 7707083893\n"
    "г. Москва, ул. Ленина, д. 1\n"
    "Место расчетов: магазин\n"
    "КАССОВЫЙ ЧЕК № 17\n"
    "Приход\n"
    "Хлеб белый\n"
    "  2 x 45.00 = 90.00\n"
    "Молоко 3,2%\n"
    "  1 x 89.90 = 89.90\n"
    "Сыр российский\n"
    "  0.350 кг x 640.00 = 224.00\n"
    "Яблоки\n"
    "  1.250 кг x 120.00 = 150.00\n"
    "Вода 0,5 л\n"
    "  3 x 30.00 = 90.00\n"
    "Пакет\n"
    "  1 x 9.00 = 9.00\n"
    "ИТОГ =652.90\n"
    "Сумма НДС 10% =45.90\n"
    "БЕЗНАЛИЧНЫМИ =652.90\n"
    "Кассир: Иванова А.А.\n"
    "Смена № 12\n"
    "05.03.2024 14:30\n"
    "ФН: 9960440300000000\n"
    "ФД: 12345\n"
    "ФП: 1234567890\n"
    "ОФД: ООО \"Такском\"\n"
    "Сайт ФНС: www.nalog.gov.ru";

const std::string& photo() {
  static const std::string bytes = [] {
    testing::ReceiptPicture picture;
    picture.text = kLines;
    picture.qr_text = "t=20240305T1430&s=652.90&fn=9960440300000000&i=12345&fp=1234567890&n=1";
    picture.photo = true;
    picture.long_side = 2048;
    return testing::make_receipt_picture(picture);
  }();
  return bytes;
}

void pin_to_one_core() {
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(sched_getcpu(), &one);
  sched_setaffinity(0, sizeof one, &one);
}

// The file's text as the intake reads it: decoded by the picture step, then its OCR copy read.
std::string ocr_of_file(const std::string& bytes) {
  avans::images::PictureRules rules;
  rules.ocr_copy = true;
  const avans::images::PreparedPicture picture =
      avans::images::prepare_receipt_picture(bytes, rules);
  avans::offline::OfflinePixels pixels;
  pixels.data = picture.ocr.data.data();
  pixels.width = picture.ocr.width;
  pixels.height = picture.ocr.height;
  pixels.bytes_per_pixel = 1;
  pixels.bytes_per_line = picture.ocr.width;
  return avans::offline::ocr_pixels_text(pixels);
}

void BM_OcrOfTheFile(benchmark::State& state) {
  const std::string& bytes = photo();
  for (auto _ : state) benchmark::DoNotOptimize(ocr_of_file(bytes));
}
BENCHMARK(BM_OcrOfTheFile)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_OcrOfDecodedPixels(benchmark::State& state) {
  static const testing::GreyPixels grey = testing::decode_to_grey(photo());
  avans::offline::OfflinePixels pixels;
  pixels.data = reinterpret_cast<const unsigned char*>(grey.bytes.data());
  pixels.width = grey.width;
  pixels.height = grey.height;
  pixels.bytes_per_pixel = 1;
  pixels.bytes_per_line = grey.width;
  for (auto _ : state) benchmark::DoNotOptimize(avans::offline::ocr_pixels_text(pixels));
}
BENCHMARK(BM_OcrOfDecodedPixels)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_FileToReceipt(benchmark::State& state) {
  const std::string& bytes = photo();
  bool read = false;
  for (auto _ : state) {
    const std::optional<Json> receipt = avans::offline::read_offline_receipt(ocr_of_file(bytes));
    read = receipt.has_value() && (*receipt)["total_amount"] == 652.9;
  }
  state.counters["total_read"] = read ? 1 : 0;
}
BENCHMARK(BM_FileToReceipt)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
  pin_to_one_core();
  std::printf("photo: %zu bytes of JPEG, 2048 pixels on the long side, one core\n", photo().size());
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
