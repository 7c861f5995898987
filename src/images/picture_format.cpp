#include "images/picture_format.h"

#include <cstdint>
#include <string>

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
// the same loader reads it). Its first box, "ftyp", is a few dozen bytes long: a size of 64 KiB
// or more in its first four bytes is some other file (a ZIP entry's "PK" header, say).
bool is_heif(std::string_view bytes) {
  if (bytes.size() < 12 || bytes.substr(4, 4) != "ftyp") return false;
  if (bytes[0] != '\0' || bytes[1] != '\0') return false;
  const std::string_view brand = bytes.substr(8, 4);
  for (std::string_view known :
       {"heic", "heix", "hevc", "hevx", "heim", "heis", "mif1", "msf1", "avif", "avis"}) {
    if (brand == known) return true;
  }
  return false;
}

// The first characters of a text for telling markup apart: a byte order mark dropped, UTF-16
// taken a character for two bytes (markup starts in ASCII), letters in lower case. Enough of
// them to pass a few comments before the first element.
std::string markup_head(std::string_view bytes) {
  constexpr std::size_t kHead = 1024;
  std::string head;
  std::size_t step = 1, low = 0;
  if (starts_with(bytes, "\xEF\xBB\xBF")) {
    bytes.remove_prefix(3);
  } else if (starts_with(bytes, "\xFF\xFE")) {
    bytes.remove_prefix(2);
    step = 2;
  } else if (starts_with(bytes, "\xFE\xFF")) {
    bytes.remove_prefix(2);
    step = 2;
    low = 1;
  }
  for (std::size_t at = 0; at + step <= bytes.size() && head.size() < kHead; at += step) {
    if (step == 2 && bytes[at + 1 - low] != '\0') break;  // beyond ASCII: no markup we tell
    char c = bytes[at + low];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    head += c;
  }
  return head;
}

bool markup_name_ends(std::string_view text, std::size_t at) {
  return at >= text.size() || text[at] == '>' || text[at] == '/' || text[at] == ' ' ||
         text[at] == '\t' || text[at] == '\r' || text[at] == '\n';
}

DocumentFormat markup_format(std::string_view bytes) {
  const std::string head = markup_head(bytes);
  std::string_view text = head;
  for (;;) {
    const std::size_t start = text.find_first_not_of(" \t\r\n");
    if (start == std::string_view::npos) return DocumentFormat::none;
    text.remove_prefix(start);
    if (!starts_with(text, "<!--")) break;
    const std::size_t end = text.find("-->");
    if (end == std::string_view::npos) return DocumentFormat::none;
    text.remove_prefix(end + 3);
  }
  if (starts_with(text, "<?xml") && markup_name_ends(text, 5)) return DocumentFormat::xml;
  for (std::string_view tag : {"<!doctype html", "<html", "<head", "<body"}) {
    if (starts_with(text, tag) && markup_name_ends(text, tag.size())) return DocumentFormat::html;
  }
  for (std::string_view tag : {"<!doctype", "<svg"}) {
    if (starts_with(text, tag) && markup_name_ends(text, tag.size())) return DocumentFormat::xml;
  }
  return DocumentFormat::none;
}

}  // namespace

DocumentFormat sniff_document_format(std::string_view bytes) {
  if (starts_with(bytes, "PK\x03\x04") || starts_with(bytes, "PK\x05\x06") ||
      starts_with(bytes, "PK\x07\x08")) {
    return DocumentFormat::zip;
  }
  if (starts_with(bytes, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1")) return DocumentFormat::ole2;
  if (starts_with(bytes, "{\\rtf")) return DocumentFormat::rtf;
  return markup_format(bytes);
}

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
