#include "xlsx/zip_archive.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <cstdlib>
#include <functional>
#include <vector>

#include "common/utf8_path.h"
#include "testing/scratch_folder.h"
#include "xlsx/xlsx_errors.h"
#include "xlsx/xlsx_test_fixture.h"

namespace avans::xlsx {
namespace {

namespace fs = std::filesystem;
using avans::testing::ScratchFolder;

TEST(ZipArchive, RefusesEntryNamesThatLeadOutOfTheFolder) {
  const std::string with_nul("xl/a\0b.xml", 10);
  for (const std::string& name : std::vector<std::string>{
           "../../x", "/abs/y", "..\\..\\z", "xl/../../x", "xl\\..\\x", "..",
           "\\\\server\\share\\x", "C:/Windows/x", "c:x", "xl/.../x", "xl/.. /x", with_nul}) {
    EXPECT_TRUE(entry_name_problem(name)) << name;
  }
  // Excel's own part names, backslash separators (some producers write them) and dots that
  // are no parent folder.
  for (const std::string name :
       {"xl/workbook.xml", "[Content_Types].xml", "xl\\styles.xml", "xl/media/a..b.png", "..x/y",
        "x../y", "xl/./x.xml", "docProps/", "xl/C:x"}) {
    EXPECT_FALSE(entry_name_problem(name)) << name << ": " << *entry_name_problem(name);
  }
}

// Small limits so that a few MiB show every one; the program's own figures are ZipLimits'
// defaults, which the workbook tests exercise.
constexpr zip_uint64_t kMiB = 1 << 20;
const ZipLimits kSmall{2 * kMiB, 3 * kMiB, 200, kMiB};

// Stored data: a ratio of 1:1 whatever the size.
void add_stored(const fs::path& path, const std::string& name, size_t size) {
  int error = 0;
  zip_t* z = zip_open(path_to_utf8(path).c_str(), 0, &error);
  ASSERT_TRUE(z);
  auto* data = static_cast<char*>(std::calloc(size, 1));
  zip_source_t* src = zip_source_buffer(z, data, size, 1);  // freed by libzip
  const zip_int64_t index = zip_file_add(z, name.c_str(), src, 0);
  ASSERT_GE(index, 0);
  zip_set_file_compression(z, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0);
  ASSERT_EQ(zip_close(z), 0);
}

TEST(ZipArchive, RefusesWhatInflatesBeyondTheLimitsDeclaredOrReal) {
  ScratchFolder dir{"xlsx"};
  const struct {
    const char* file;
    std::function<void(const fs::path&)> make;
    const char* reason;  // empty: the archive passes
  } cases[] = {
      // Exactly at each limit passes: an entry of the full size, all of the total, and an
      // entry of the ratio's threshold however well it compresses.
      {"at_limits.zip",
       [](const fs::path& p) {
         add_stored(p, "a.bin", 2 * kMiB);
         add_stored(p, "b.bin", kMiB - 64 - 8);  // 8: the content types
         testing::add_zero_entry(p, "zeros.bin", 64);
       },
       ""},
      {"ratio_threshold.zip", [](const fs::path& p) { testing::add_zero_entry(p, "z", kMiB); }, ""},
      {"big_entry.zip", [](const fs::path& p) { add_stored(p, "xl/media/big.bin", 2 * kMiB + 1); },
       "часть «xl/media/big.bin» в распакованном виде больше 2 МиБ"},
      {"big_total.zip",
       [](const fs::path& p) {
         add_stored(p, "a.bin", 2 * kMiB);
         add_stored(p, "b.bin", kMiB + 1);
       },
       "все части вместе в распакованном виде больше 3 МиБ"},
      {"bomb.zip", [](const fs::path& p) { testing::add_zero_entry(p, "z.bin", kMiB + 1); },
       "часть «z.bin» сжата более чем в 200 раз"},
      // Declared small, it would pass every limit on its word; 1.5 MiB are really inside.
      {"lying_size.zip",
       [](const fs::path& p) {
         testing::add_zero_entry(p, "xl/styles.xml", 3 * kMiB / 2);
         testing::patch_declared(p, "xl/styles.xml", 1000, std::nullopt);
       },
       "часть «xl/styles.xml» длиннее, чем указано в архиве"},
  };
  for (const auto& c : cases) {
    const fs::path path = dir / c.file;
    testing::write_zip(path, {{"[Content_Types].xml", "<Types/>"}});
    c.make(path);
    try {
      ZipReader zip(path, kSmall);
      zip.verify_unread();
      EXPECT_STREQ(c.reason, "") << c.file << " passed";
    } catch (const UnsafeWorkbookError& e) {
      EXPECT_NE(std::string(c.reason), "") << c.file << ": " << e.what();
      EXPECT_EQ(e.reason().rfind(c.reason, 0), 0u) << c.file << ": " << e.reason();
      EXPECT_NE(std::string(e.what()).find("«" + std::string(c.file) + "» повреждена или"),
                std::string::npos)
          << e.what();
    }
  }
}

TEST(ZipArchive, ChecksTheCrcOfEntriesOnlyVerifiedAndReadsParsedOnesWhole) {
  ScratchFolder dir{"xlsx"};
  const fs::path path = dir / "in.zip";
  const std::string styles(100000, 's');
  testing::write_zip(path, {{"[Content_Types].xml", "<Types/>"}, {"xl/styles.xml", styles}});
  {
    ZipReader zip(path);
    EXPECT_EQ(zip.read(*zip.find("/XL/Styles.xml")), styles);
    EXPECT_NO_THROW(zip.verify_unread());
  }
  testing::patch_declared(path, "xl/styles.xml", std::nullopt, 0x12345678);
  ZipReader zip(path);
  try {
    zip.verify_unread();
    ADD_FAILURE() << "a bad CRC passed";
  } catch (const XlsxError& e) {
    EXPECT_NE(std::string(e.what()).find("«xl/styles.xml» не читается (CRC error)"),
              std::string::npos)
        << e.what();
  }
}

// A failed save names the target and the system's cause; only a refusal for lack of permission
// is a SaveRefusedError, and no temporary file stays behind.
TEST(ZipArchive, SaveFailuresNameTheTargetAndLeaveNothing) {
  ScratchFolder dir{"xlsx"};
  fs::create_directories(dir / "taken.xlsx" / "inside");  // a folder where the file should go
  struct Case {
    fs::path target;
    const char* cause;
  } cases[] = {
      {dir / "no-such-folder" / "out.xlsx", "No such file or directory"},
      {dir / "taken.xlsx", "Is a directory"},
  };
  for (const Case& c : cases) {
    try {
      write_file_replacing(c.target, "bytes");
      ADD_FAILURE() << "saved " << c.target;
    } catch (const SaveRefusedError& e) {
      ADD_FAILURE() << "taken for a permission refusal: " << e.what();
    } catch (const XlsxError& e) {
      EXPECT_EQ(std::string(e.what()),
                "Не удалось сохранить файл «" + path_to_utf8(c.target) + "»: " + c.cause);
    }
  }
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir.path())) {
    names.push_back(path_to_utf8(entry.path().filename()));
  }
  EXPECT_EQ(names, std::vector<std::string>{"taken.xlsx"});
}

}  // namespace
}  // namespace avans::xlsx
