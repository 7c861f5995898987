#include "xlsx/zip_writer.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <fstream>
#include <thread>
#include <vector>

#include "common/utf8_path.h"
#include "testing/python_run.h"
#include "testing/scratch_folder.h"
#include "xlsx/zip_archive.h"

namespace avans::xlsx {
namespace {

namespace fs = std::filesystem;
using avans::testing::ScratchFolder;

// The unnamed stream is destroyed at the end of the statement, which flushes and closes the file
// before a reader opens it.
void write_bytes(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// Python's zipfile as the independent reader: every entry's CRC, and the names as listed.
const char kZipCheck[] = R"(
import sys, zipfile
z = zipfile.ZipFile(sys.argv[1])
bad = z.testzip()
print("bad", bad)
print("count", len(z.infolist()))
for i in z.infolist()[:4]:
    print(i.filename, i.is_dir(), len(z.read(i)))
)";

TEST(ZipWriter, CopiesEntriesAsTheyAreAndDeflatesNewOnes) {
  ScratchFolder dir{"zipwriter"};
  const fs::path source = dir / "source.zip";
  {
    int error = 0;
    zip_t* z = zip_open(path_to_utf8(source).c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_TRUE(z);
    static const std::string styles(5000, 's');
    static const std::string picture = "\x89PNG not compressed";
    zip_file_add(z, "xl/styles.xml", zip_source_buffer(z, styles.data(), styles.size(), 0), 0);
    const auto png = zip_file_add(z, "xl/media/Рисунок.png",
                                  zip_source_buffer(z, picture.data(), picture.size(), 0), 0);
    zip_set_file_compression(z, static_cast<zip_uint64_t>(png), ZIP_CM_STORE, 0);
    zip_dir_add(z, "docProps/", 0);
    ASSERT_EQ(zip_close(z), 0);
  }
  const ZipReader reader(source);
  ZipWriter writer;
  for (size_t i = 0; i < reader.size(); ++i) writer.add_copy(reader.raw(i));
  const std::string sheet = "<worksheet>" + std::string(20000, 'x') + "Лист</worksheet>";
  writer.add_new("xl/worksheets/лист1.xml", sheet);
  writer.add_new("empty.xml", "");
  const fs::path out = dir / "out.zip";
  write_bytes(out, writer.finish());

  // The copies are the same compressed bytes, CRC and method; the new entries read back whole.
  const ZipReader back(out);
  ASSERT_EQ(back.size(), 5u);
  for (size_t i = 0; i < reader.size(); ++i) {
    const ZipRawEntry was = reader.raw(i), now = back.raw(i);
    EXPECT_EQ(now.name, was.name);
    EXPECT_EQ(now.method, was.method) << was.name;
    EXPECT_EQ(now.crc, was.crc) << was.name;
    EXPECT_EQ(now.compressed, was.compressed) << was.name;
    EXPECT_EQ(now.dos_date, was.dos_date) << was.name;
  }
  EXPECT_EQ(back.read(*back.find("xl/media/Рисунок.png")), "\x89PNG not compressed");
  EXPECT_EQ(back.raw(3).method, ZIP_CM_DEFLATE);
  EXPECT_LT(back.raw(3).compressed.size(), sheet.size() / 10);
  EXPECT_EQ(back.read(3), sheet);
  EXPECT_EQ(back.read(4), "");
  EXPECT_NO_THROW(back.verify_unread());

  const auto py = avans::testing::run_python(kZipCheck, {path_to_utf8(out)});
  EXPECT_EQ(py.output,
            "bad None\ncount 5\nxl/styles.xml False 5000\nxl/media/Рисунок.png False 19\n"
            "docProps/ True 0\nxl/worksheets/лист1.xml False " +
                std::to_string(sheet.size()) + "\n")
      << py.output;
}

// The language flag (bit 11 of the general flags) says a name is UTF-8: set for UTF-8 beyond
// ASCII, by the same rule the rest of the program reads UTF-8 with, and never for other bytes.
TEST(ZipWriter, MarksANameUtf8OnlyWhenItIsWellFormed) {
  struct Case {
    std::string name;
    bool marked;
  };
  const Case cases[] = {
      {"xl/styles.xml", false},
      {"xl/media/Рисунок.png", true},
      {"😀.xml", true},
      {"\x8F\xE0.xml", false},           // a code page's bytes
      {"a\xC0\xAF.xml", false},          // overlong "/"
      {"a\xE0\x80\xAF.xml", false},      // overlong "/", three bytes
      {"a\xED\xA0\x80.xml", false},      // a surrogate
      {"a\xF4\x90\x80\x80.xml", false},  // past U+10FFFF
      {"a\xD0", false},                  // truncated
  };
  for (const Case& c : cases) {
    ZipWriter writer;
    writer.add_new(c.name, "x");
    const std::string zip = writer.finish();
    const auto flags = [&](size_t at) {
      return static_cast<unsigned char>(zip[at]) | static_cast<unsigned char>(zip[at + 1]) << 8;
    };
    const size_t central = zip.find("PK\x01\x02");
    ASSERT_NE(central, std::string::npos);
    EXPECT_EQ((flags(6) & 0x800) != 0, c.marked) << ::testing::PrintToString(c.name);
    EXPECT_EQ(flags(central + 8), flags(6)) << ::testing::PrintToString(c.name);
  }
}

// Saves run on short threads one after another and at once: each writer deflates exactly as
// one on the main thread does, whichever compressor it was given, and a thread that wrote one
// ends cleanly (a compressor kept by the thread itself would be freed at its exit, which
// crashes where thread-local storage is emulated).
TEST(ZipWriter, WritersOnManyShortThreadsWriteTheSameArchive) {
  const std::string data(100000, 'a');
  const auto archive = [&data] {
    ZipWriter writer;
    writer.add_new("xl/worksheets/sheet1.xml", data, 0, 0x21);
    writer.add_new("xl/styles.xml", "<styleSheet/>", 0, 0x21);
    return writer.finish();
  };
  const std::string expected = archive();
  for (int round = 0; round < 10; ++round) {
    std::vector<std::string> written(8);
    std::vector<std::thread> threads;
    for (std::string& out : written) threads.emplace_back([&out, &archive] { out = archive(); });
    for (std::thread& t : threads) t.join();
    for (const std::string& out : written) ASSERT_EQ(out, expected) << "round " << round;
  }
}

// Past 65,535 entries the count no longer fits the end record: the zip64 records hold it.
TEST(ZipWriter, ManyEntriesTakeTheZip64EndRecords) {
  ScratchFolder dir{"zipwriter"};
  for (const int count : {65535, 65536, 70000}) {
    ZipWriter writer;
    for (int i = 0; i < count; ++i) writer.add_new("f" + std::to_string(i), "x");
    const fs::path out = dir / ("many" + std::to_string(count) + ".zip");
    write_bytes(out, writer.finish());
    const ZipReader back(out);
    ASSERT_EQ(back.size(), static_cast<size_t>(count));
    EXPECT_EQ(back.name(static_cast<size_t>(count) - 1), "f" + std::to_string(count - 1));
    EXPECT_EQ(back.read(static_cast<size_t>(count) - 1), "x");
    const auto py = avans::testing::run_python(kZipCheck, {path_to_utf8(out)});
    EXPECT_NE(py.output.find("bad None\ncount " + std::to_string(count) + "\n"), std::string::npos)
        << py.output;
  }
}

}  // namespace
}  // namespace avans::xlsx
