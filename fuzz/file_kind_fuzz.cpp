// What kind of file an upload is, told from its first bytes: the document sniffer (the formats
// refused before anything is sent) and the picture sniffer must never both claim the same bytes,
// and the sniffers must never read past the input (UTF-16 text, a byte order mark alone, a
// comment never closed). The document sniffer reads at most its head: the same bytes with
// anything appended after 4 KiB are the same kind.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "images/picture_format.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  using avans::images::DocumentFormat;
  using avans::images::PictureFormat;
  const DocumentFormat document = avans::images::sniff_document_format(bytes);
  const PictureFormat picture = avans::images::sniff_picture_format(bytes);
  FUZZ_CHECK(document == DocumentFormat::none || picture == PictureFormat::unknown);
  if (size >= 4096) {
    std::string longer(bytes);
    longer += "<html>";
    FUZZ_CHECK(avans::images::sniff_document_format(longer) == document);
  }
  return 0;
}
