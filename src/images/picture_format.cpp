#include "images/picture_format.h"

#include <cstdint>

namespace avans::images {
namespace {

bool starts_with(std::string_view bytes, std::string_view magic) {
  return bytes.substr(0, magic.size()) == magic;
}

std::uint32_t little_endian_32(std::string_view bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

// "BM" alone starts too many texts; the size of the header that follows must be one of the
// versions the format has.
bool is_bmp(std::string_view bytes) {
  if (bytes.size() < 26 || !starts_with(bytes, "BM")) return false;
  switch (little_endian_32(bytes, 14)) {
    case 12:
    case 40:
    case 52:
    case 56:
    case 64:
    case 108:
    case 124:
      return true;
    default:
      return false;
  }
}

// An ISO media file whose major brand is one of the HEIF still-image brands (AVIF included:
// the same loader reads it).
bool is_heif(std::string_view bytes) {
  if (bytes.size() < 12 || bytes.substr(4, 4) != "ftyp") return false;
  const std::string_view brand = bytes.substr(8, 4);
  for (std::string_view known :
       {"heic", "heix", "hevc", "hevx", "heim", "heis", "mif1", "msf1", "avif", "avis"}) {
    if (brand == known) return true;
  }
  return false;
}

}  // namespace

PictureFormat sniff_picture_format(std::string_view bytes) {
  if (starts_with(bytes, "\xFF\xD8\xFF")) return PictureFormat::jpeg;
  if (starts_with(bytes, "\x89PNG\r\n\x1A\n")) return PictureFormat::png;
  if (bytes.size() >= 12 && starts_with(bytes, "RIFF") && bytes.substr(8, 4) == "WEBP") {
    return PictureFormat::webp;
  }
  if (starts_with(bytes, "GIF87a") || starts_with(bytes, "GIF89a")) return PictureFormat::gif;
  if (starts_with(bytes, std::string_view("II*\0", 4)) ||
      starts_with(bytes, std::string_view("MM\0*", 4)) ||
      starts_with(bytes, std::string_view("II+\0", 4)) ||
      starts_with(bytes, std::string_view("MM\0+", 4))) {
    return PictureFormat::tiff;
  }
  if (is_bmp(bytes)) return PictureFormat::bmp;
  if (is_heif(bytes)) return PictureFormat::heif;
  if (starts_with(bytes, "%PDF-")) return PictureFormat::pdf;
  return PictureFormat::unknown;
}

std::string_view mime_type_of(PictureFormat format) {
  switch (format) {
    case PictureFormat::jpeg:
      return "image/jpeg";
    case PictureFormat::png:
      return "image/png";
    case PictureFormat::webp:
      return "image/webp";
    case PictureFormat::gif:
      return "image/gif";
    default:
      return {};
  }
}

}  // namespace avans::images
