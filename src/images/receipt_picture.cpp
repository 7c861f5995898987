#include "images/receipt_picture.h"

#include <vips/vips.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <stdexcept>

#include "images/ocr_copy.h"
#include "images/picture_format.h"
#include "images/vips_runtime.h"

namespace avans::images {
namespace {

// Beyond this the upload is not decoded at all: 120 megapixels holds every phone camera's
// full-size photo, while a small file that claims more is most likely built to exhaust memory.
constexpr double kMaxPixels = 120e6;
// Nor is a picture whose decoded copy would take more memory than this (a 16-bit PNG with
// transparency that is not shrunk, say, when shrinking is off).
constexpr std::size_t kMaxDecodedBytes = std::size_t{512} << 20;
// A PDF page is rendered at this resolution before it is shrunk like any photo.
constexpr double kPdfDpi = 200;
constexpr int kJpegQuality = 85;

struct ImageUnref {
  void operator()(VipsImage* image) const { g_object_unref(image); }
};
using Image = std::unique_ptr<VipsImage, ImageUnref>;

class VipsFailure : public std::runtime_error {
 public:
  VipsFailure() : std::runtime_error(vips_error_buffer()) { vips_error_clear(); }
};

// By reference: the image is read after the call that fills it, whatever order the arguments
// are evaluated in.
Image checked(int status, VipsImage*& out) {
  if (status != 0) throw VipsFailure();
  return Image(out);
}

// The header only: libvips decodes pixels when they are first asked for. A truncated file
// fails rather than arriving half grey; the caller then sends it as it came.
Image open_picture(PictureFormat format, std::string_view upload, int jpeg_shrink,
                   double pdf_dpi = kPdfDpi) {
  void* data = const_cast<char*>(upload.data());
  const std::size_t size = upload.size();
  VipsImage* out = nullptr;
  const auto fail_on = VIPS_FAIL_ON_TRUNCATED;
  const auto sequential = VIPS_ACCESS_SEQUENTIAL;
  switch (format) {
    case PictureFormat::jpeg:
      return checked(vips_jpegload_buffer(data, size, &out, "fail_on", fail_on, "access",
                                          sequential, "shrink", jpeg_shrink, nullptr),
                     out);
    case PictureFormat::png:
      return checked(
          vips_pngload_buffer(data, size, &out, "fail_on", fail_on, "access", sequential, nullptr),
          out);
    case PictureFormat::webp:
      return checked(
          vips_webpload_buffer(data, size, &out, "fail_on", fail_on, "access", sequential, nullptr),
          out);
    case PictureFormat::gif:
      return checked(
          vips_gifload_buffer(data, size, &out, "fail_on", fail_on, "access", sequential, nullptr),
          out);
    case PictureFormat::tiff:
      return checked(vips_tiffload_buffer(data, size, &out, "fail_on", fail_on, nullptr), out);
    case PictureFormat::heif:
      return checked(vips_heifload_buffer(data, size, &out, "fail_on", fail_on, nullptr), out);
    case PictureFormat::pdf:
      return checked(vips_pdfload_buffer(data, size, &out, "fail_on", fail_on, "dpi", pdf_dpi,
                                         "page", 0, "n", 1, nullptr),
                     out);
    case PictureFormat::bmp:
      return checked(vips_magickload_buffer(data, size, &out, "fail_on", fail_on, nullptr), out);
    case PictureFormat::unknown:
      break;
  }
  throw std::runtime_error("not a picture");
}

int long_side(const VipsImage* image) { return std::max(image->Xsize, image->Ysize); }

// JPEG decodes at 1/2, 1/4 or 1/8 of its size for a fraction of the work. The largest such step
// is taken that leaves at least 95% of `max_side`, and what is still above it is resampled: a
// phone's 4000-pixel photo is decoded at 2000 in a quarter of the time and sent as it comes out,
// rather than decoded whole and resampled to 2048.
int jpeg_shrink_for(int side, int max_side) {
  for (int shrink : {8, 4, 2}) {
    if (side / shrink * 20 >= max_side * 19) return shrink;
  }
  return 1;
}

Image resized_by(VipsImage* image, double scale) {
  VipsImage* out = nullptr;
  return checked(vips_resize(image, &out, scale, nullptr), out);
}

Image resized(VipsImage* image, int max_side) {
  return resized_by(image, static_cast<double>(max_side) / long_side(image));
}

Image upright(VipsImage* image) {
  VipsImage* out = nullptr;
  return checked(vips_autorot(image, &out, nullptr), out);
}

Image in_memory(VipsImage* image) {
  if (VIPS_IMAGE_SIZEOF_IMAGE(image) > kMaxDecodedBytes) throw std::runtime_error("too large");
  VipsImage* out = vips_image_copy_memory(image);
  if (out == nullptr) throw VipsFailure();
  return Image(out);
}

// Transparent parts become white paper, as the receipt would look printed.
Image flattened(VipsImage* image) {
  if (!vips_image_hasalpha(image)) {
    g_object_ref(image);
    return Image(image);
  }
  VipsArrayDouble* white = vips_array_double_newv(1, 255.0);
  VipsImage* out = nullptr;
  const int status = vips_flatten(image, &out, "background", white, nullptr);
  vips_area_unref(VIPS_AREA(white));
  return checked(status, out);
}

bool is_grey(VipsImage* image) {
  const VipsInterpretation kind = vips_image_guess_interpretation(image);
  return kind == VIPS_INTERPRETATION_B_W || kind == VIPS_INTERPRETATION_GREY16;
}

// Eight-bit sRGB, or eight-bit grey for a grey picture, without transparency: what JPEG holds.
Image eight_bit_opaque(VipsImage* image, bool grey) {
  Image flat = flattened(image);
  VipsImage* coloured = nullptr;
  Image converted =
      checked(vips_colourspace(flat.get(), &coloured,
                               grey ? VIPS_INTERPRETATION_B_W : VIPS_INTERPRETATION_sRGB, nullptr),
              coloured);
  VipsImage* out = nullptr;
  return checked(vips_cast_uchar(converted.get(), &out, nullptr), out);
}

GreyPicture converted_grey(VipsImage* image) {
  Image grey = eight_bit_opaque(image, true);
  VipsImage* band = nullptr;
  Image one = checked(vips_extract_band(grey.get(), &band, 0, nullptr), band);
  std::size_t size = 0;
  void* bytes = vips_image_write_to_memory(one.get(), &size);
  if (bytes == nullptr) throw VipsFailure();
  GreyPicture pixels;
  pixels.width = one->Xsize;
  pixels.height = one->Ysize;
  const auto* begin = static_cast<const std::uint8_t*>(bytes);
  pixels.data.assign(begin, begin + size);
  g_free(bytes);
  return pixels;
}

// The picture in grey for the QR search. The common case, eight-bit RGB or grey without
// transparency, is read straight from memory with integer weights: libvips' colour conversion
// works in floating point and takes ten times as long. The rest go through libvips.
GreyPicture grey_of(VipsImage* image) {
  const VipsInterpretation kind = vips_image_guess_interpretation(image);
  const bool plain = image->BandFmt == VIPS_FORMAT_UCHAR && !vips_image_hasalpha(image) &&
                     ((image->Bands == 3 &&
                       (kind == VIPS_INTERPRETATION_sRGB || kind == VIPS_INTERPRETATION_RGB)) ||
                      (image->Bands == 1 && kind == VIPS_INTERPRETATION_B_W));
  if (!plain || vips_image_wio_input(image) != 0) {
    vips_error_clear();
    return converted_grey(image);
  }
  GreyPicture pixels;
  pixels.width = image->Xsize;
  pixels.height = image->Ysize;
  pixels.data.resize(static_cast<std::size_t>(pixels.width) * pixels.height);
  std::uint8_t* out = pixels.data.data();
  for (int y = 0; y < pixels.height; ++y) {
    const auto* row = reinterpret_cast<const std::uint8_t*>(VIPS_IMAGE_ADDR(image, 0, y));
    if (image->Bands == 1) {
      std::memcpy(out, row, pixels.width);
      out += pixels.width;
      continue;
    }
    for (int x = 0; x < pixels.width; ++x, row += 3) {
      *out++ = static_cast<std::uint8_t>((77 * row[0] + 150 * row[1] + 29 * row[2] + 128) >> 8);
    }
  }
  return pixels;
}

std::string saved(int status, void* buffer, std::size_t size) {
  if (status != 0) throw VipsFailure();
  std::string bytes(static_cast<const char*>(buffer), size);
  g_free(buffer);
  return bytes;
}

// Metadata is left out: the model needs none of it, and a phone photo's EXIF may hold where it
// was taken.
std::string jpeg_of(VipsImage* image) {
  Image ready = eight_bit_opaque(image, is_grey(image));
  void* buffer = nullptr;
  std::size_t size = 0;
  const int status =
      vips_jpegsave_buffer(ready.get(), &buffer, &size, "Q", kJpegQuality, "strip", TRUE, nullptr);
  return saved(status, buffer, size);
}

std::string png_of(VipsImage* image) {
  void* buffer = nullptr;
  std::size_t size = 0;
  const int status = vips_pngsave_buffer(image, &buffer, &size, "strip", TRUE, nullptr);
  return saved(status, buffer, size);
}

// ---- the OCR copy ----

GreyPicture cut(const GreyPicture& picture, int left, int top, int width, int height) {
  GreyPicture out;
  out.width = width;
  out.height = height;
  out.data.resize(static_cast<std::size_t>(width) * height);
  for (int y = 0; y < height; ++y) {
    std::memcpy(&out.data[static_cast<std::size_t>(y) * width],
                &picture.data[static_cast<std::size_t>(top + y) * picture.width + left], width);
  }
  return out;
}

GreyPicture grey_resized(const GreyPicture& picture, double scale) {
  VipsImage* wrapped =
      vips_image_new_from_memory(picture.data.data(), picture.data.size(), picture.width,
                                 picture.height, 1, VIPS_FORMAT_UCHAR);
  if (wrapped == nullptr) throw VipsFailure();
  Image source(wrapped);
  return grey_of(in_memory(resized_by(source.get(), scale).get()).get());
}

struct Box {
  int left, top, width, height;
};

// The box `upright` (in an upright picture `upright_w` x `upright_h`) in the stored picture that
// EXIF `orientation` turns upright; nothing for the mirrored orientations.
std::optional<Box> stored_box(const Box& upright, int orientation, int upright_w, int upright_h) {
  const int right = upright.left + upright.width, bottom = upright.top + upright.height;
  switch (orientation) {
    case 1:
      return upright;
    case 3:
      return Box{upright_w - right, upright_h - bottom, upright.width, upright.height};
    case 6:  // stored turned a quarter anticlockwise: upright (u, v) is stored (v, H - 1 - u)
      return Box{upright.top, upright_w - right, upright.height, upright.width};
    case 8:  // upright (u, v) is stored (W - 1 - v, u)
      return Box{upright_h - bottom, upright.left, upright.height, upright.width};
    default:
      return std::nullopt;
  }
}

// A one-band eight-bit picture computed a strip of rows at a time straight into its grey copy:
// the pipeline behind it (a decoding, a cut, a resize) never stands whole in memory.
GreyPicture rows_of(VipsImage* image) {
  GreyPicture out;
  out.width = image->Xsize;
  out.height = image->Ysize;
  if (static_cast<std::size_t>(out.width) * out.height > kMaxDecodedBytes) {
    throw std::runtime_error("too large");
  }
  out.data.resize(static_cast<std::size_t>(out.width) * out.height);
  VipsRegion* region = vips_region_new(image);
  if (region == nullptr) throw VipsFailure();
  constexpr int kStrip = 64;
  for (int top = 0; top < out.height; top += kStrip) {
    VipsRect rect{0, top, out.width, std::min(kStrip, out.height - top)};
    if (vips_region_prepare(region, &rect) != 0) {
      g_object_unref(region);
      throw VipsFailure();
    }
    for (int y = rect.top; y < rect.top + rect.height; ++y) {
      std::memcpy(&out.data[static_cast<std::size_t>(y) * out.width],
                  VIPS_REGION_ADDR(region, 0, y), out.width);
    }
  }
  g_object_unref(region);
  return out;
}

// `picture` as EXIF `orientation` 3, 6 or 8 shows it.
GreyPicture turned_upright(const GreyPicture& picture, int orientation) {
  if (orientation != 3 && orientation != 6 && orientation != 8) return picture;
  GreyPicture out;
  const bool quarter = orientation != 3;
  out.width = quarter ? picture.height : picture.width;
  out.height = quarter ? picture.width : picture.height;
  out.data.resize(picture.data.size());
  const int w = picture.width, h = picture.height;
  for (int y = 0; y < h; ++y) {
    const std::uint8_t* row = &picture.data[static_cast<std::size_t>(y) * w];
    for (int x = 0; x < w; ++x) {
      int u = w - 1 - x, v = h - 1 - y;  // 3: half a turn
      if (orientation == 6) u = h - 1 - y, v = x;
      if (orientation == 8) u = y, v = w - 1 - x;
      out.data[static_cast<std::size_t>(v) * out.width + u] = row[x];
    }
  }
  return out;
}

// The OCR copy, planned on the model's copy `grey` and made from the upload at the scale the
// plan asks. The upload is decoded again only when the model's copy is too small for it: with
// JPEG at the largest shrink that still gives that scale, with PDF at the resolution it asks,
// the paper cut out before the rest of the frame is decoded into memory.
GreyPicture ocr_copy_of(PictureFormat format, std::string_view upload, const GreyPicture& grey,
                        int stored_w, int stored_h, int orientation) {
  const bool sideways = orientation >= 5 && orientation <= 8;
  const int upright_w = sideways ? stored_h : stored_w;
  const double source_scale = static_cast<double>(upright_w) / grey.width;
  const OcrPlan plan = plan_ocr_copy(grey, std::max(1.0, source_scale));
  GreyPicture copy;
  if (plan.scale <= 1.0 || source_scale <= 1.05) {
    copy = cut(grey, plan.left, plan.top, plan.width, plan.height);
    if (plan.scale != 1.0) copy = grey_resized(copy, plan.scale);
  } else {
    const double need = std::min(1.0, plan.scale / source_scale);  // of the upload's own size
    int shrink = 1;
    double pdf_dpi = kPdfDpi;
    if (format == PictureFormat::jpeg) {
      for (int k : {8, 4, 2}) {
        if (1.0 / k >= need) {
          shrink = k;
          break;
        }
      }
    } else if (format == PictureFormat::pdf) {
      pdf_dpi = std::min(600.0, kPdfDpi * plan.scale / source_scale);
    }
    Image source = open_picture(format, upload, shrink, pdf_dpi);
    const int source_w = sideways ? source->Ysize : source->Xsize;
    const int source_h = sideways ? source->Xsize : source->Ysize;
    const double f = static_cast<double>(source_w) / grey.width;
    Box paper{static_cast<int>(plan.left * f), static_cast<int>(plan.top * f),
              static_cast<int>(plan.width * f), static_cast<int>(plan.height * f)};
    paper.width = std::max(1, std::min(paper.width, source_w - paper.left));
    paper.height = std::max(1, std::min(paper.height, source_h - paper.top));
    const std::optional<Box> stored = stored_box(paper, orientation, source_w, source_h);
    Image part;
    if (stored) {
      VipsImage* out = nullptr;
      part = checked(vips_extract_area(source.get(), &out, stored->left, stored->top, stored->width,
                                       stored->height, nullptr),
                     out);
    } else {
      part = std::move(source);
    }
    Image grey_part = eight_bit_opaque(part.get(), true);
    VipsImage* band = nullptr;
    Image one = checked(vips_extract_band(grey_part.get(), &band, 0, nullptr), band);
    Image sized = resized_by(one.get(), plan.scale / f);
    if (stored) {
      copy = turned_upright(rows_of(sized.get()), orientation);
    } else {
      copy = grey_of(upright(in_memory(sized.get()).get()).get());
    }
    if (!stored) {
      const int w = static_cast<int>(paper.width * plan.scale / f);
      const int h = static_cast<int>(paper.height * plan.scale / f);
      copy = cut(copy, static_cast<int>(paper.left * plan.scale / f),
                 static_cast<int>(paper.top * plan.scale / f), std::min(w, copy.width),
                 std::min(h, copy.height));
    }
  }
  even_out_for_ocr(copy, plan.dark);
  return copy;
}

// Should the upload fail to decode a second time (memory short, say), OCR reads the model's
// copy evened out, as the picture did decode.
GreyPicture ocr_copy_or_grey(PictureFormat format, std::string_view upload, const GreyPicture& grey,
                             int stored_w, int stored_h, int orientation) {
  try {
    return ocr_copy_of(format, upload, grey, stored_w, stored_h, orientation);
  } catch (const std::exception&) {
    vips_error_clear();
    GreyPicture copy = grey;
    even_out_for_ocr(copy, false);
    return copy;
  }
}

bool travels_as_is(PictureFormat format, const PictureRules& rules) {
  switch (format) {
    case PictureFormat::jpeg:
    case PictureFormat::png:
    case PictureFormat::webp:
      return true;
    case PictureFormat::gif:
      return rules.gif_readable;
    default:
      return false;
  }
}

PreparedPicture prepare(PictureFormat format, std::string_view upload, const PictureRules& rules) {
  Image opened = open_picture(format, upload, 1);
  const int side = long_side(opened.get());
  if (static_cast<double>(opened->Xsize) * opened->Ysize > kMaxPixels) {
    throw std::runtime_error("picture too large");
  }
  const int orientation = vips_image_get_orientation(opened.get());
  const int stored_w = opened->Xsize, stored_h = opened->Ysize;
  const bool shrink = rules.max_side > 0 && side > rules.max_side;
  const bool rotate = orientation >= 2 && orientation <= 8;

  PreparedPicture picture;
  picture.decoded = true;
  if (format == PictureFormat::pdf)
    picture.pages = std::max(1, vips_image_get_n_pages(opened.get()));

  // Decoded once into memory here, shrunk on the way where it has to be: the grey copy and the
  // encoding both read this one copy, upright, since the text is read from the grey copy too.
  if (!shrink && !rotate && travels_as_is(format, rules)) {
    picture.mime_type = mime_type_of(format);
    picture.grey = grey_of(in_memory(opened.get()).get());
    if (rules.ocr_copy) {
      picture.ocr = ocr_copy_or_grey(format, upload, picture.grey, stored_w, stored_h, 1);
    }
    return picture;
  }

  Image image = std::move(opened);
  if (shrink) {
    if (format == PictureFormat::jpeg) {
      const int jpeg_shrink = jpeg_shrink_for(side, rules.max_side);
      if (jpeg_shrink > 1) image = open_picture(format, upload, jpeg_shrink);
    }
    if (long_side(image.get()) > rules.max_side) image = resized(image.get(), rules.max_side);
  }
  image = in_memory(image.get());
  if (rotate) image = upright(image.get());
  picture.grey = grey_of(image.get());

  picture.reencoded = true;
  if (format == PictureFormat::png) {
    picture.bytes = png_of(image.get());
    picture.mime_type = "image/png";
  } else {
    picture.bytes = jpeg_of(image.get());
    picture.mime_type = "image/jpeg";
  }
  image.reset();
  if (rules.ocr_copy) {
    picture.ocr = ocr_copy_or_grey(format, upload, picture.grey, stored_w, stored_h,
                                   rotate ? orientation : 1);
  }
  return picture;
}

}  // namespace

PreparedPicture prepare_receipt_picture(std::string_view upload, const PictureRules& rules) {
  const PictureFormat format = sniff_picture_format(upload);
  if (format == PictureFormat::unknown) return {};
  try {
    ensure_vips_started();
    return prepare(format, upload, rules);
  } catch (const std::exception&) {
    // A file that looked like a picture but does not decode, or one beyond the limit, goes to
    // the model as it came, like any other file.
    return {};
  }
}

}  // namespace avans::images
