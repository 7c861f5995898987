/*
 * Reads QR texts from a grey picture in up to three passes, stopping at the first that finds a
 * code. Both later passes share one stretched copy, so the caller's picture is never changed.
 */
#include "images/qr_search.h"

// Must stand before the ZXing include: it makes `text()` return a UTF-8 `std::string`.
#define ZX_USE_UTF8 1
#include <ZXing/ReadBarcode.h>

#include <array>

namespace avans::images {
namespace {

std::vector<std::string> search(const GreyPicture& picture,
                                ZXing::Binarizer binarizer = ZXing::Binarizer::LocalAverage) {
  ZXing::DecodeHints hints;
  hints.setBinarizer(binarizer);
  hints.setFormats(ZXing::BarcodeFormat::QRCode);
  hints.setTryHarder(true);
  hints.setTryRotate(true);
  hints.setTryDownscale(true);
  // The view borrows the pixels, so `picture` must outlive it, with rows packed without padding.
  const ZXing::ImageView view(picture.data.data(), picture.width, picture.height,
                              ZXing::ImageFormat::Lum);
  std::vector<std::string> texts;
  for (const ZXing::Result& result : ZXing::ReadBarcodes(view, hints)) {
    if (result.isValid()) texts.push_back(result.text());
  }
  return texts;
}

}  // namespace

GreyPicture contrast_stretched(const GreyPicture& picture) {
  std::array<std::size_t, 256> counts{};
  for (std::uint8_t value : picture.data) ++counts[value];
  const std::size_t tail = picture.data.size() / 100;
  int low = 0, high = 255;
  // Skips shades while their running total stays within the tail: 100 pixels, two each of
  // 100..149, give a tail of 1, so low stops at 100 and high at 149.
  for (std::size_t seen = 0; low < 255 && seen + counts[low] <= tail; ++low) seen += counts[low];
  for (std::size_t seen = 0; high > 0 && seen + counts[high] <= tail; --high) {
    seen += counts[high];
  }
  GreyPicture out = picture;
  // A single shade or an empty picture ends here, before the division by `high - low`.
  if (high <= low) return out;
  std::array<std::uint8_t, 256> map{};
  for (int v = 0; v < 256; ++v) {
    // With 100 and 149, shade 125 becomes 25 * 255 / 49 = 130; shades outside them are clamped
    // below.
    const int stretched = (v - low) * 255 / (high - low);
    map[v] = static_cast<std::uint8_t>(stretched < 0 ? 0 : stretched > 255 ? 255 : stretched);
  }
  for (std::uint8_t& value : out.data) value = map[value];
  return out;
}

std::vector<std::string> find_qr_texts(const GreyPicture& picture) {
  // Keeps ZXing from reading past the data; the cast widens the product before it can overflow
  // int.
  if (picture.width <= 0 || picture.height <= 0 ||
      picture.data.size() != static_cast<std::size_t>(picture.width) * picture.height) {
    return {};
  }
  std::vector<std::string> texts = search(picture);
  if (!texts.empty()) return texts;
  const GreyPicture stretched = contrast_stretched(picture);
  texts = search(stretched);
  // A faded code that is blurred as well: the local threshold follows the grain of its
  // blurred edges and breaks its modules apart, where one threshold for the whole picture
  // keeps them.
  if (texts.empty()) texts = search(stretched, ZXing::Binarizer::GlobalHistogram);
  return texts;
}

}  // namespace avans::images
