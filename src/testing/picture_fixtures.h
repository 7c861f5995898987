// Test pictures made on the spot with libvips (and qrencode or heif-enc where libvips does not
// write the format), so that no picture file needs to be kept with the sources.
#pragma once

#include <vips/vips.h>

#include <filesystem>
#include <string>

namespace avans::testing {

// A picture owned by the test; released with the object.
class TestPicture {
 public:
  explicit TestPicture(VipsImage* image);
  ~TestPicture();
  TestPicture(TestPicture&& other) noexcept;
  TestPicture& operator=(TestPicture&&) = delete;
  TestPicture(const TestPicture&) = delete;

  VipsImage* get() const { return image_; }
  int width() const { return image_->Xsize; }
  int height() const { return image_->Ysize; }
  int bands() const { return image_->Bands; }
  // The first band's mean brightness (0..255) over a rectangle.
  double mean(int left, int top, int width, int height) const;

 private:
  VipsImage* image_;
};

// A page-like picture: white, its left `dark_fraction` black, with a light noise over all of it
// so that it compresses like a photo rather than like a drawing.
TestPicture paper(int width, int height, double dark_fraction = 0.5, int bands = 3);

std::string jpeg_bytes(const TestPicture& picture, int orientation = 1, int quality = 90);
std::string png_bytes(const TestPicture& picture);
std::string tiff_bytes(const TestPicture& picture);
// GIF made by ImageMagick from a PNG of `picture`.
std::string gif_bytes(const TestPicture& picture);
std::string webp_bytes(const TestPicture& picture);

// HEIC made by heif-enc from a PNG of `picture`, in `folder`.
std::string heic_bytes(const TestPicture& picture, const std::filesystem::path& folder);

// A PDF of A4 pages, each with a black rectangle over its left half.
std::string pdf_bytes(int pages);

// The QR code of `text` made by qrencode, `module` pixels a module, placed on a page-like
// picture of the given size.
TestPicture receipt_with_qr(const std::string& text, const std::filesystem::path& folder, int width,
                            int height, int module = 6);

// The same picture with an opaque alpha band, as some editors save it.
TestPicture with_alpha(const TestPicture& picture);

// A washed-out copy: every shade mapped into low..high.
TestPicture faded(const TestPicture& picture, int low, int high);

// A white 1-bit grey PNG of the given size, written row by row without ever holding its
// pixels: a few hundred kilobytes that claim gigabytes once decoded (50000 x 50000: about 300
// KB of file, 2.5 gigapixels).
std::string bilevel_png_bytes(int width, int height);

// A 1-bit PNG of 50000 x 50000: some 300 KB that decode to gigabytes (made once).
const std::string& picture_bomb();

// Decodes any picture these tests send (libvips' own detection: the test trusts its input).
TestPicture decode(const std::string& bytes);

}  // namespace avans::testing
