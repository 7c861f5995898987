/*
 * Builds test pictures with libvips, encodes them to bytes and decodes bytes back, while a PDF and
 * a 1-bit PNG are assembled by hand. GIF and HEIC go out as a PNG that a host program converts,
 * and a QR code comes back as a PNG that decode reads. libvips computes pixels lazily, so several
 * functions end by copying the result into memory. Failed libvips calls pass through check and
 * become exceptions, and TestPicture holds the reference that each finished step returns.
 */
#include "testing/picture_fixtures.h"

#include <zlib.h>

#include <cstdint>
#include <stdexcept>
#include <utility>
#include <vector>

#include "common/utf8_path.h"
#include "images/vips_runtime.h"
#include "testing/host_program.h"
#include "testing/scratch_folder.h"

namespace avans::testing {
namespace {

// Clearing the error buffer matters because libvips appends to it: the next failure would
// otherwise repeat this message.
void check(int status) {
  if (status != 0) {
    const std::string message = vips_error_buffer();
    vips_error_clear();
    throw std::runtime_error("libvips: " + message);
  }
}

// The pointer comes by reference because C++ does not fix the order in which arguments are
// evaluated: by value it could be copied while still null, before the libvips call beside it has
// run.
TestPicture made(int status, VipsImage*& out) {  // read after the call that fills it
  check(status);
  return TestPicture(out);
}

// Buffer and size are references for the same reason as in made. libvips allocates the buffer with
// GLib, hence g_free once the bytes are copied.
std::string take(int status, void*& buffer, std::size_t& size) {  // read after the call
  check(status);
  std::string bytes(static_cast<const char*>(buffer), size);
  g_free(buffer);
  return bytes;
}

void run(const std::vector<std::string>& args) {
  if (run_host_program(args, HostStderr::kSeparate).status != 0) {
    throw std::runtime_error("failed: " + args.front());
  }
}

// An alpha band is blended onto white. A picture without one is still copied, so the caller gets a
// reference of its own in either case.
TestPicture opaque(const TestPicture& picture) {
  VipsArrayDouble* white = vips_array_double_newv(1, 255.0);
  VipsImage* flat = nullptr;
  const int status = vips_image_hasalpha(picture.get())
                         ? vips_flatten(picture.get(), &flat, "background", white, nullptr)
                         : vips_copy(picture.get(), &flat, nullptr);
  vips_area_unref(VIPS_AREA(white));
  return made(status, flat);
}

// Flattening comes first, so no alpha band is carried through the conversion to sRGB. The
// intermediate objects may go at return because a libvips image keeps its inputs alive.
TestPicture eight_bit_rgb(const TestPicture& picture) {
  TestPicture flat = opaque(picture);
  VipsImage* rgb = nullptr;
  TestPicture coloured =
      made(vips_colourspace(flat.get(), &rgb, VIPS_INTERPRETATION_sRGB, nullptr), rgb);
  VipsImage* out = nullptr;
  return made(vips_cast_uchar(coloured.get(), &out, nullptr), out);
}

}  // namespace

TestPicture::TestPicture(VipsImage* image) : image_(image) {}
TestPicture::~TestPicture() {
  if (image_ != nullptr) g_object_unref(image_);
}
// Leaves the source null, so that the image is unreferenced once and not by both destructors.
TestPicture::TestPicture(TestPicture&& other) noexcept
    : image_(std::exchange(other.image_, nullptr)) {}

// The rectangle must lie inside the picture, or the extraction fails and this throws. Each
// intermediate image is released before its successor's status is checked, so an exception leaks
// nothing.
double TestPicture::mean(int left, int top, int width, int height) const {
  VipsImage* area = nullptr;
  check(vips_extract_area(image_, &area, left, top, width, height, nullptr));
  VipsImage* band = nullptr;
  const int status = vips_extract_band(area, &band, 0, nullptr);
  g_object_unref(area);
  check(status);
  double value = 0;
  const int averaged = vips_avg(band, &value, nullptr);
  g_object_unref(band);
  check(averaged);
  return value;
}

TestPicture paper(int width, int height, double dark_fraction, int bands) {
  images::ensure_vips_started();
  VipsImage* black = nullptr;
  TestPicture base = made(vips_black(&black, width, height, "bands", bands, nullptr), black);
  VipsImage* white = nullptr;
  // The black image is all zeros, so 0 * 1 + 235 gives a paper shade of 235, which leaves the
  // noise some room below 255.
  TestPicture lit = made(vips_linear1(base.get(), &white, 1, 235, "uchar", TRUE, nullptr), white);
  // vips_draw_rect changes pixels in place, so it needs an image held in memory rather than a lazy
  // pipeline.
  VipsImage* page = vips_image_copy_memory(lit.get());
  if (page == nullptr) check(-1);
  TestPicture drawn(page);
  // Rounds down: a width of 5 at 0.5 darkens 2 columns. With no columns the drawing is skipped.
  const int dark_width = static_cast<int>(width * dark_fraction);
  if (dark_width > 0) {
    std::vector<double> ink(bands, 20.0);
    check(vips_draw_rect(page, ink.data(), bands, 0, 0, dark_width, height, "fill", TRUE, nullptr));
  }
  // The noise has a single band, which vips_add applies to every band of the page, so the grain is
  // grey and not coloured.
  VipsImage* noise = nullptr;
  TestPicture grain =
      made(vips_gaussnoise(&noise, width, height, "mean", 0.0, "sigma", 6.0, nullptr), noise);
  VipsImage* sum = nullptr;
  TestPicture noisy = made(vips_add(drawn.get(), grain.get(), &sum, nullptr), sum);
  VipsImage* out = nullptr;
  // The sum is floating point; the cast clips it to 0..255 instead of wrapping around.
  TestPicture result = made(vips_cast_uchar(noisy.get(), &out, nullptr), out);
  VipsImage* kept = vips_image_copy_memory(result.get());
  if (kept == nullptr) check(-1);
  return TestPicture(kept);
}

// The orientation is written as a tag only and the pixels are not turned: 6, for example, asks a
// reader to rotate by 90 degrees. It is set on a copy because the caller's picture is const and
// may be encoded again with another value.
std::string jpeg_bytes(const TestPicture& picture, int orientation, int quality) {
  VipsImage* copy = nullptr;
  check(vips_copy(picture.get(), &copy, nullptr));
  TestPicture tagged(copy);
  vips_image_set_int(copy, VIPS_META_ORIENTATION, orientation);
  void* buffer = nullptr;
  std::size_t size = 0;
  return take(vips_jpegsave_buffer(copy, &buffer, &size, "Q", quality, nullptr), buffer, size);
}

std::string png_bytes(const TestPicture& picture) {
  void* buffer = nullptr;
  std::size_t size = 0;
  return take(vips_pngsave_buffer(picture.get(), &buffer, &size, "compression", 1, nullptr), buffer,
              size);
}

std::string tiff_bytes(const TestPicture& picture) {
  void* buffer = nullptr;
  std::size_t size = 0;
  return take(vips_tiffsave_buffer(picture.get(), &buffer, &size, nullptr), buffer, size);
}

// Made by ImageMagick from a PNG: the program only decodes GIF, and the Windows libvips is
// built without a GIF saver.
std::string gif_bytes(const TestPicture& picture) {
  const ScratchFolder folder("gif");
  const auto png = folder.path() / "gif-source.png";
  const auto gif = folder.path() / "picture.gif";
  write_file(png, png_bytes(picture));
  // ImageMagick chooses the output format from the .gif extension.
  run({"convert", path_to_utf8(png), path_to_utf8(gif)});
  return read_file(gif);
}

std::string webp_bytes(const TestPicture& picture) {
  void* buffer = nullptr;
  std::size_t size = 0;
  return take(vips_webpsave_buffer(picture.get(), &buffer, &size, nullptr), buffer, size);
}

// The file names inside the folder are fixed, so a second call with the same folder overwrites the
// first call's files.
std::string heic_bytes(const TestPicture& picture, const std::filesystem::path& folder) {
  const auto png = folder / "heic-source.png";
  const auto heic = folder / "picture.heic";
  write_file(png, png_bytes(picture));
  run({HEIF_ENC_PROGRAM, "-q", "80", "-o", path_to_utf8(heic), path_to_utf8(png)});
  return read_file(heic);
}

std::string pdf_bytes(int pages) {
  // Objects: 1 catalogue, 2 page tree, then a page and its content for each page.
  std::vector<std::string> objects;
  objects.push_back("<< /Type /Catalog /Pages 2 0 R >>");
  std::string kids;
  // Page p is object 3 + 2p and its content 4 + 2p, so two pages give "3 0 R 5 0 R". The loop
  // below must push page and content in that order to match.
  for (int p = 0; p < pages; ++p) kids += std::to_string(3 + 2 * p) + " 0 R ";
  objects.push_back("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) + " >>");
  const std::string content = "0 0 0 rg 0 0 297 842 re f";
  for (int p = 0; p < pages; ++p) {
    objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents " +
                      std::to_string(4 + 2 * p) + " 0 R >>");
    objects.push_back("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content +
                      "\nendstream");
  }
  std::string pdf = "%PDF-1.4\n";
  std::vector<std::size_t> offsets;
  for (std::size_t i = 0; i < objects.size(); ++i) {
    // Taken before the object is appended, so it is the byte position of its "N 0 obj" line; the
    // first object starts at 9, right after the header line.
    offsets.push_back(pdf.size());
    pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  const std::size_t xref = pdf.size();
  // Entry 0 is the head of the free list, which is why the table and /Size count one more than the
  // objects.
  pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
  for (std::size_t offset : offsets) {
    std::string number = std::to_string(offset);
    // A cross-reference entry is exactly 20 bytes, including the space before the newline. Offset
    // 9 is padded to 0000000009.
    pdf += std::string(10 - number.size(), '0') + number + " 00000 n \n";
  }
  pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) +
         " /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
  return pdf;
}

// The code is centred across the page with its top edge at half the height. A 21-module code with
// its margins of 4 is 29 modules, or 174 pixels at 6 each, so on a page 1000 wide it starts at 500
// - 87 = 413. What reaches past the page's edge is cut off.
TestPicture receipt_with_qr(const std::string& text, const std::filesystem::path& folder, int width,
                            int height, int module) {
  const auto png = folder / "qr.png";
  run({QRENCODE_PROGRAM, "-s", std::to_string(module), "-m", "4", "-o", path_to_utf8(png), text});
  TestPicture qr = eight_bit_rgb(decode(read_file(png)));
  TestPicture page = paper(width, height, 0.1);
  VipsImage* out = nullptr;
  TestPicture placed =
      made(vips_insert(page.get(), qr.get(), &out, width / 2 - qr.width() / 2, height / 2, nullptr),
           out);
  VipsImage* kept = vips_image_copy_memory(placed.get());
  if (kept == nullptr) check(-1);
  return TestPicture(kept);
}

TestPicture with_alpha(const TestPicture& picture) {
  VipsImage* out = nullptr;
  return made(vips_bandjoin_const1(picture.get(), &out, 255, nullptr), out);
}

// With low 100 and high 160, black becomes 100 and white 255 * 60 / 255 + 100 = 160.
TestPicture faded(const TestPicture& picture, int low, int high) {
  VipsImage* out = nullptr;
  TestPicture mapped = made(
      vips_linear1(picture.get(), &out, (high - low) / 255.0, low, "uchar", TRUE, nullptr), out);
  VipsImage* kept = vips_image_copy_memory(mapped.get());
  if (kept == nullptr) check(-1);
  return TestPicture(kept);
}

TestPicture decode(const std::string& bytes) {
  images::ensure_vips_started();
  VipsImage* image = vips_image_new_from_buffer(bytes.data(), bytes.size(), "", nullptr);
  if (image == nullptr) check(-1);
  // The image made from the buffer still reads the caller's bytes when pixels are needed. The copy
  // cuts that tie, which receipt_with_qr relies on when it passes a temporary string.
  VipsImage* kept = vips_image_copy_memory(image);
  g_object_unref(image);
  if (kept == nullptr) check(-1);
  return TestPicture(kept);
}

namespace {

// PNG numbers are big-endian: 50000 is written as 00 00 C3 50.
void put_u32(std::string& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>(value >> shift));
}

// The length counts the data alone, while the checksum covers the type and the data.
void put_chunk(std::string& out, const char* type, const std::string& data) {
  put_u32(out, static_cast<std::uint32_t>(data.size()));
  const std::string typed = std::string(type, 4) + data;
  out += typed;
  put_u32(out, static_cast<std::uint32_t>(
                   crc32(0, reinterpret_cast<const Bytef*>(typed.data()), typed.size())));
}

}  // namespace

std::string bilevel_png_bytes(int width, int height) {
  std::string header;
  put_u32(header, static_cast<std::uint32_t>(width));
  put_u32(header, static_cast<std::uint32_t>(height));
  // 1 bit, grey, deflate, no filter, no interlace.
  header += std::string("\x01\x00\x00\x00\x00", 5);
  // Each row: filter byte 0 and the row's bits, all set (white).
  std::string row(1 + (static_cast<std::size_t>(width) + 7) / 8, '\xFF');
  // At width 50000 a row is 1 + 6250 bytes. When the width is no multiple of 8, the spare bits at
  // the end are set too, and readers ignore them.
  row[0] = 0;
  z_stream stream{};
  if (deflateInit(&stream, Z_BEST_COMPRESSION) != Z_OK) throw std::runtime_error("deflateInit");
  std::string compressed;
  std::vector<unsigned char> piece(1 << 16);
  // A completely filled piece means deflate may hold more output, so it is called again until it
  // leaves room.
  auto pump = [&](int flush) {
    do {
      stream.next_out = piece.data();
      stream.avail_out = static_cast<uInt>(piece.size());
      deflate(&stream, flush);
      compressed.append(reinterpret_cast<const char*>(piece.data()),
                        piece.size() - stream.avail_out);
    } while (stream.avail_out == 0);
  };
  for (int y = 0; y < height; ++y) {
    // deflate advances next_in and uses up avail_in, so both are set again for each row although
    // the same bytes are sent.
    stream.next_in = reinterpret_cast<Bytef*>(row.data());
    stream.avail_in = static_cast<uInt>(row.size());
    pump(Z_NO_FLUSH);
  }
  pump(Z_FINISH);
  deflateEnd(&stream);
  std::string png = "\x89PNG\r\n\x1A\n";
  put_chunk(png, "IHDR", header);
  put_chunk(png, "IDAT", compressed);
  put_chunk(png, "IEND", "");
  return png;
}

// The static local is built on the first call and lives until the program ends, so the reference
// stays valid.
const std::string& picture_bomb() {
  static const std::string bytes = bilevel_png_bytes(50000, 50000);
  return bytes;
}

}  // namespace avans::testing
