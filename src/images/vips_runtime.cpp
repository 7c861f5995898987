#include "images/vips_runtime.h"

#include <vips/vips.h>

#include <mutex>
#include <stdexcept>
#include <string>

namespace avans::images {
namespace {

// Every loader this program calls itself; all others stay blocked, so nothing reaches a loader
// that reads other file kinds (some of them start outside programs or parse vector graphics)
// even by way of libvips' own format detection. ImageMagick serves BMP only, which libvips does
// not read itself; the caller hands it nothing that does not look like a BMP.
constexpr const char* kAllowedLoaders[] = {"jpegload_buffer", "pngload_buffer",   "webpload_buffer",
                                           "gifload_buffer",  "tiffload_buffer",  "heifload_buffer",
                                           "pdfload_buffer",  "magickload_buffer"};

void start() {
  if (VIPS_INIT("avans") != 0) {
    throw std::runtime_error(std::string("Не удалось запустить libvips: ") + vips_error_buffer());
  }
  // One thread a picture: decoding a JPEG runs in sequence whatever the count, and measured
  // on a 12- and a 24-megapixel photo the default of a thread a core saved under 5% of the
  // time, while several pictures prepared at once each took a team of threads beside their
  // caller's.
  vips_concurrency_set(1);
  vips_cache_set_max(0);
  vips_cache_set_max_mem(0);
  vips_block_untrusted_set(TRUE);
  vips_operation_block_set("VipsForeignLoad", TRUE);
  // Blocking goes by class name, not by the short name the loaders are called by.
  for (const char* loader : kAllowedLoaders) {
    const GType type = vips_type_find("VipsOperation", loader);
    if (type == 0) continue;  // a loader this libvips was built without
    vips_operation_block_set(g_type_name(type), FALSE);
  }
}

}  // namespace

void ensure_vips_started() {
  static std::once_flag once;
  std::call_once(once, start);
}

}  // namespace avans::images
