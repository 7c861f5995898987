// Test support for the XLSX layer: small workbooks written part by part into a zip, hostile
// zips made from them, and views of what a saved zip holds. Scratch folders and the bridge to
// openpyxl come from src/testing.
#pragma once

#include <zip.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "common/utf8_path.h"
#include "testing/scratch_folder.h"

namespace avans::xlsx::testing {

namespace fs = std::filesystem;

using Parts = std::vector<std::pair<std::string, std::string>>;

// Writes the parts in the order given, replacing an archive already at `path`. Names must differ:
// zip_file_add is called without an overwrite flag, so a repeated name fails and throws.
inline void write_zip(const fs::path& path, const Parts& parts) {
  int error = 0;
  zip_t* z = zip_open(path_to_utf8(path).c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  if (!z) throw std::runtime_error("zip_open failed");
  for (const auto& [name, data] : parts) {
    // The last argument 0 leaves the buffer with its owner, and libzip reads it only in zip_close.
    // The strings in `parts` must therefore live, unchanged, until the close below.
    zip_source_t* src = zip_source_buffer(z, data.data(), data.size(), 0);
    if (zip_file_add(z, name.c_str(), src, ZIP_FL_ENC_UTF_8) < 0) {
      throw std::runtime_error("zip_file_add failed");
    }
  }
  // The compressing and writing happen here, so a full disk or an unwritable folder shows up at
  // this call and not at the adds.
  if (zip_close(z) != 0) throw std::runtime_error("zip_close failed");
}

// Adds to the zip at `path` an entry of `size` zero bytes, deflated, made as libzip reads it:
// a bomb's worth of zeros without holding them.
inline void add_zero_entry(const fs::path& path, const std::string& name, zip_uint64_t size) {
  // Reading state of the generated entry. It reaches the callback through a void pointer because a
  // lambda that captures nothing is what converts to libzip's plain function pointer.
  struct Zeros {
    zip_uint64_t size, at = 0;
  } zeros{size};
  const auto callback = [](void* state, void* data, zip_uint64_t len,
                           zip_source_cmd_t cmd) -> zip_int64_t {
    auto* z = static_cast<Zeros*>(state);
    switch (cmd) {
      case ZIP_SOURCE_OPEN:
        // Starting over on each open lets libzip open the source more than once and still get the
        // full length.
        z->at = 0;
        return 0;
      case ZIP_SOURCE_READ: {
        // The last chunk is cut to what is left: with a size of 10000 and a buffer of 8192 the
        // reads give 8192, then 1808, then 0, which tells libzip that the data has ended.
        const zip_uint64_t n = std::min(len, z->size - z->at);
        std::memset(data, 0, n);
        z->at += n;
        return static_cast<zip_int64_t>(n);
      }
      case ZIP_SOURCE_STAT: {
        auto* st = static_cast<zip_stat_t*>(data);
        zip_stat_init(st);
        st->size = z->size;
        // Just the size is declared. The checksum and the compressed size are left for libzip to
        // work out while it writes.
        st->valid |= ZIP_STAT_SIZE;
        return sizeof(*st);
      }
      case ZIP_SOURCE_CLOSE:
        return 0;
      case ZIP_SOURCE_ERROR:
        return 2 * sizeof(int);
      case ZIP_SOURCE_SUPPORTS:
        // The list must end with -1. Seeking is not offered, so libzip reads the zeros once from
        // front to back.
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE,
                                              ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR, -1);
      default:
        return -1;
    }
  };
  int error = 0;
  // With flags 0 the archive must already exist; nothing is created or emptied, and the entries
  // already there stay.
  zip_t* z = zip_open(path_to_utf8(path).c_str(), 0, &error);
  if (!z) throw std::runtime_error("zip_open failed");
  // `zeros` is a local passed by address, and the callback first needs it for data during
  // zip_close. The close must stay in this function, before `zeros` goes out of scope.
  zip_source_t* src = zip_source_function(z, callback, &zeros);
  if (zip_file_add(z, name.c_str(), src, ZIP_FL_ENC_UTF_8) < 0) {
    throw std::runtime_error("zip_file_add failed");
  }
  if (zip_close(z) != 0) throw std::runtime_error("zip_close failed");
}

// Rewrites what the zip at `path` declares of entry `name`, in its local header and in the
// central directory alike: libzip always writes the truth, a hostile file need not.
inline void patch_declared(const fs::path& path, const std::string& name,
                           std::optional<std::uint32_t> size, std::optional<std::uint32_t> crc) {
  // The whole archive is patched in memory and written back. Each change overwrites four bytes
  // with four others, so the length and the offsets stored in the archive stay right.
  std::string bytes = avans::testing::read_file(path);
  const auto u16 = [&](size_t at) {
    // Zip fields are little-endian: bytes 2C 01 give 0x2C + 0x01 * 256 = 300. Without the cast to
    // unsigned char a byte from 0x80 up could be sign-extended and spoil the sum.
    return static_cast<size_t>(static_cast<unsigned char>(bytes[at])) |
           static_cast<size_t>(static_cast<unsigned char>(bytes[at + 1])) << 8;
  };
  const auto u32 = [&](size_t at) { return u16(at) | u16(at + 2) << 16; };
  const auto put32 = [&](size_t at, std::uint32_t v) {
    // Lowest byte first: 0x01020304 is stored as 04 03 02 01.
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(v >> (8 * i));
  };
  const std::string central("PK\x01\x02", 4);
  bool found = false;
  // The signature's four bytes may also turn up by chance inside compressed data, so a hit counts
  // only when the name matches too, and the search goes on one byte further.
  for (size_t at = bytes.find(central); at != std::string::npos; at = bytes.find(central, at + 1)) {
    // A central directory header has 46 fixed bytes, with the name's length at 28 and the name
    // right after them. The bounds test comes first so that the length is not read past the end of
    // the file.
    if (at + 46 > bytes.size() || bytes.compare(at + 46, u16(at + 28), name) != 0 ||
        u16(at + 28) != name.size()) {
      continue;
    }
    // The central header holds, at 42, the offset of the entry's local header, counted from the
    // start of the archive.
    const size_t local = u32(at + 42);
    // The uncompressed size sits at 24 in the central header and at 22 in the local one. The comma
    // keeps both writes under the one condition, so the two headers agree.
    if (size) put32(at + 24, *size), put32(local + 22, *size);
    // The checksum sits at 16 in the central header and at 14 in the local one.
    if (crc) put32(at + 16, *crc), put32(local + 14, *crc);
    found = true;
  }
  if (!found) throw std::runtime_error("no entry " + name);
  // The temporary stream is closed at the end of this statement, so the file is complete when the
  // function returns.
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

inline const char* kMainNs = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";

// The parts of a one-sheet workbook around `sheet_data` (the inside of <sheetData>) and
// `after_data` (elements after it: mergeCells, pageSetup, ...). `shared` are shared strings,
// `defined_names` the inside of <definedNames>; with `calc_chain` a calculation chain is added
// in all three of its places.
struct WorkbookLayout {
  std::string sheet_data;
  std::string after_data;
  // Whole <si> elements, not bare texts: they are joined as they stand inside <sst>.
  std::vector<std::string> shared;
  std::string defined_names;
  bool calc_chain = false;
  // Goes into an attribute unescaped, so a name with & or a quote must be given already escaped.
  std::string sheet_name = "Sheet1";
  std::string before_data;  // <cols> and the like
};

// Joins the layout's strings into fixed templates, and the result is ready for write_zip. Nothing
// is escaped or checked, which lets a test pass in any markup, malformed XML included.
inline Parts workbook_parts(const WorkbookLayout& layout) {
  const std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
  std::string types =
      xml +
      "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
      "<Default Extension=\"rels\" "
      "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
      "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
      "<Override PartName=\"/xl/workbook.xml\" "
      "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
      "<Override PartName=\"/xl/worksheets/sheet1.xml\" "
      "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>"
      "<Override PartName=\"/xl/styles.xml\" "
      "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/>";
  // Shared strings need a content type, a relationship and a part. All three hang on the same
  // test, so a layout without strings has no trace of them.
  if (!layout.shared.empty()) {
    types +=
        "<Override PartName=\"/xl/sharedStrings.xml\" ContentType=\"application/"
        "vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml\"/>";
  }
  if (layout.calc_chain) {
    types +=
        "<Override PartName=\"/xl/calcChain.xml\" ContentType=\"application/"
        "vnd.openxmlformats-officedocument.spreadsheetml.calcChain+xml\"/>";
  }
  types += "</Types>";
  const std::string root_rels =
      xml +
      "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
      "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
      "relationships/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>";
  std::string workbook =
      xml + "<workbook xmlns=\"" + kMainNs +
      "\" xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
      "<bookViews><workbookView activeTab=\"0\"/></bookViews><sheets><sheet name=\"" +
      layout.sheet_name + "\" sheetId=\"1\" r:id=\"rId1\"/></sheets>";
  if (!layout.defined_names.empty()) {
    workbook += "<definedNames>" + layout.defined_names + "</definedNames>";
  }
  workbook += "<calcPr calcId=\"124519\"/></workbook>";
  // The ids are fixed: 1 for the sheet, 2 for the styles, 3 for the strings, 4 for the chain. A
  // missing optional part leaves a gap, which is harmless since ids only have to be unique.
  const std::string rel = "<Relationship Id=\"rId";
  const std::string type =
      "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
      "relationships/";
  std::string wb_rels =
      xml +
      "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">" +
      rel + "1" + type + "worksheet\" Target=\"worksheets/sheet1.xml\"/>" + rel + "2" + type +
      "styles\" Target=\"styles.xml\"/>";
  if (!layout.shared.empty())
    wb_rels += rel + "3" + type + "sharedStrings\" Target=\"sharedStrings.xml\"/>";
  if (layout.calc_chain) wb_rels += rel + "4" + type + "calcChain\" Target=\"calcChain.xml\"/>";
  wb_rels += "</Relationships>";
  // Two cell formats are defined: a cell in `sheet_data` with s="0" or no style is plain, one with
  // s="1" is bold.
  const std::string styles =
      xml + "<styleSheet xmlns=\"" + kMainNs +
      "\"><fonts count=\"2\"><font><sz val=\"11\"/><name val=\"Calibri\"/></font>"
      "<font><b/><sz val=\"11\"/><name val=\"Calibri\"/></font></fonts>"
      "<fills count=\"2\"><fill><patternFill patternType=\"none\"/></fill>"
      "<fill><patternFill patternType=\"gray125\"/></fill></fills>"
      "<borders count=\"1\"><border><left/><right/><top/><bottom/><diagonal/></border></borders>"
      "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/>"
      "</cellStyleXfs><cellXfs count=\"2\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" "
      "borderId=\"0\" xfId=\"0\"/><xf numFmtId=\"0\" fontId=\"1\" fillId=\"0\" borderId=\"0\" "
      "xfId=\"0\" applyFont=\"1\"/></cellXfs><cellStyles count=\"1\"><cellStyle name=\"Normal\" "
      "xfId=\"0\" builtinId=\"0\"/></cellStyles></styleSheet>";
  // The dimension stays A1 whatever cells `sheet_data` holds, so it says nothing about the real
  // used range.
  const std::string sheet =
      xml + "<worksheet xmlns=\"" + kMainNs +
      "\" xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
      "<dimension ref=\"A1\"/>" +
      layout.before_data + "<sheetData>" + layout.sheet_data + "</sheetData>" + layout.after_data +
      "</worksheet>";
  Parts parts = {{"[Content_Types].xml", types},      {"_rels/.rels", root_rels},
                 {"xl/workbook.xml", workbook},       {"xl/_rels/workbook.xml.rels", wb_rels},
                 {"xl/worksheets/sheet1.xml", sheet}, {"xl/styles.xml", styles}};
  if (!layout.shared.empty()) {
    std::string sst = xml + "<sst xmlns=\"" + kMainNs + "\">";
    for (const auto& s : layout.shared) sst += s;
    parts.emplace_back("xl/sharedStrings.xml", sst + "</sst>");
  }
  if (layout.calc_chain) {
    parts.emplace_back("xl/calcChain.xml", xml + "<calcChain xmlns=\"" + kMainNs +
                                               "\"><c r=\"A1\" i=\"1\"/></calcChain>");
  }
  return parts;
}

// The raw (still compressed) form of every entry, by stored name.
inline std::map<std::string, std::string> raw_entries(const fs::path& path) {
  int error = 0;
  zip_t* z = zip_open(path_to_utf8(path).c_str(), ZIP_RDONLY, &error);
  std::map<std::string, std::string> entries;
  // An archive that does not open gives an empty map, not an exception.
  if (!z) return entries;
  for (zip_int64_t i = 0; i < zip_get_num_entries(z, 0); ++i) {
    zip_stat_t st;
    zip_stat_index(z, i, 0, &st);
    // ZIP_FL_COMPRESSED hands over the stored bytes without inflating them, so an entry that was
    // packed again can differ here even if its content is the same. The digest is a std::hash, to
    // be compared only within one run of the program.
    zip_file_t* f = zip_fopen_index(z, i, ZIP_FL_COMPRESSED);
    std::string data(st.comp_size, '\0');
    if (st.comp_size) zip_fread(f, data.data(), st.comp_size);
    zip_fclose(f);
    // A digest keeps a failure's message short.
    entries[st.name] = "method " + std::to_string(st.comp_method) + ", crc " +
                       std::to_string(st.crc) + ", " + std::to_string(st.comp_size) +
                       " bytes, digest " + std::to_string(std::hash<std::string>()(data));
  }
  // Closes the archive without writing anything back.
  zip_discard(z);
  return entries;
}

// The inflated content of one entry. An archive that does not open and a missing entry both give
// an empty string, the same as an entry that is empty.
inline std::string entry_text(const fs::path& path, const std::string& name) {
  int error = 0;
  zip_t* z = zip_open(path_to_utf8(path).c_str(), ZIP_RDONLY, &error);
  zip_stat_t st;
  std::string data;
  if (z && zip_stat(z, name.c_str(), 0, &st) == 0) {
    zip_file_t* f = zip_fopen(z, name.c_str(), 0);
    data.resize(st.size);
    zip_fread(f, data.data(), st.size);
    zip_fclose(f);
  }
  if (z) zip_discard(z);
  return data;
}

}  // namespace avans::xlsx::testing
