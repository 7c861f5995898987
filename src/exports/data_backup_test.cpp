/*
 * Runs backup, restore and the finishing of a cut restore against a real database and photo folder
 * set up by the fixture. The tests change the data after a backup, or hand over a damaged zip or a
 * half-done staging folder, and then compare report numbers and photo counts with what should have
 * survived. They also check that the staging folder is gone afterwards, whichever way the restore
 * ended.
 */
#include "exports/data_backup.h"

#include <zip.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "common/record_id.h"
#include "common/utf8_path.h"
#include "store/database.h"
#include "store/database_fixture.h"
#include "store/receipt_images.h"
#include "store/receipt_search.h"
#include "store/reports.h"

namespace avans::exports {
namespace {
namespace fs = std::filesystem;

// Binary mode keeps the zip's bytes as they are on platforms that translate line ends.
std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// A zip of these entries, written by libzip.
void write_zip(const fs::path& path,
               const std::vector<std::pair<std::string, std::string>>& entries) {
  int code = 0;
  zip_t* z = zip_open(path_to_utf8(path).c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
  ASSERT_NE(z, nullptr);
  for (const auto& [name, bytes] : entries) {
    // The last argument 0 leaves the buffer with the caller, and libzip reads it only in
    // zip_close, so the entries must stay alive until then. The ASSERT macros here leave just this
    // helper, not the test that called it.
    zip_source_t* s = zip_source_buffer(z, bytes.data(), bytes.size(), 0);
    ASSERT_GE(zip_file_add(z, name.c_str(), s, ZIP_FL_ENC_UTF_8), 0);
  }
  ASSERT_EQ(zip_close(z), 0);
}

// Gives each test an initialised database and an empty backups folder inside the fixture's own
// folder, so the zips lie apart from the data being replaced.
class DataBackup : public store::DatabaseFixture {
 protected:
  void SetUp() override {
    DatabaseFixture::SetUp();
    store::init_db();
    backups_ = folder() / "backups";
    fs::create_directories(backups_);
  }

  // A report with one receipt and its photo.
  std::string add_report(const std::string& number, const std::string& supplier) {
    const std::string report = store::db_create_report(number, "05.03.2024");
    // The photo's bytes end with the supplier's name, so a test can tell which receipt a restored
    // picture belongs to.
    store::db_add_receipt(RecordId(report), {{"supplier_name", supplier}, {"total_amount", 640}},
                          {std::string("\xFF\xD8\xFF photo of ") + supplier, "image/jpeg"});
    return report;
  }

  static std::vector<std::string> report_numbers() {
    std::vector<std::string> numbers;
    for (const Json& r : store::db_get_all_reports()) numbers.push_back(r["report_number"]);
    // Sorted so that the comparisons do not depend on the order in which the store returns
    // reports.
    std::sort(numbers.begin(), numbers.end());
    return numbers;
  }

  // Counts whatever lies in the photo folder, whatever its name, so a stray file would show too. A
  // missing folder sets ec and counts as 0.
  static std::size_t photos() {
    std::size_t n = 0;
    std::error_code ec;
    for (fs::directory_iterator it(platform::program_paths().image_dir, ec), end; !ec && it != end;
         it.increment(ec)) {
      ++n;
    }
    return n;
  }

  fs::path backups_;
};

TEST_F(DataBackup, ARestoreBringsBackTheDataAndKeepsWhatItReplaced) {
  add_report("АО-1", "ООО Прежнее");
  const fs::path backup = save_backup(backups_);
  EXPECT_EQ(path_to_utf8(backup.filename()).rfind("Резервная_копия_", 0), 0u);

  // Changed after the backup, with a connection kept open on the file.
  store::db_delete_report(RecordId(store::db_get_all_reports()[0]["id"]));
  // Two reports now stand against the one in the backup, so both the numbers and the photo count
  // must change for the restore to pass.
  add_report("АО-2", "ООО Позднее");
  add_report("АО-3", "ООО Позднее");
  ASSERT_EQ(photos(), 2u);

  const RestoreDone done = restore_backup(backup, backups_);
  EXPECT_EQ(report_numbers(), std::vector<std::string>{"АО-1"});
  EXPECT_EQ(done.photos, 1);
  EXPECT_EQ(photos(), 1u);
  const Json receipts = store::db_get_receipts(RecordId(store::db_get_all_reports()[0]["id"]));
  ASSERT_EQ(receipts.size(), 1u);
  EXPECT_EQ(store::find_receipt_image(RecordId(receipts[0]["id"]))->bytes,
            std::string("\xFF\xD8\xFF photo of ООО Прежнее"));
  // The restored file works as the program's: its search table is in place.
  EXPECT_EQ(store::search_receipts("прежнее")["receipts"].size(), 1u);
  EXPECT_FALSE(fs::exists(folder() / "restore-staging"));

  // The data replaced is a backup of its own, which restores in turn.
  EXPECT_EQ(path_to_utf8(done.replaced_copy.filename()).rfind(kReplacedStem, 0), 0u);
  // Works in the opposite direction: the copy was taken just before the replacement, so it must
  // hold АО-2 and АО-3 with both their photos.
  restore_backup(done.replaced_copy, backups_);
  EXPECT_EQ(report_numbers(), (std::vector<std::string>{"АО-2", "АО-3"}));
  EXPECT_EQ(photos(), 2u);
}

TEST_F(DataBackup, AFileThatIsNoSoundBackupChangesNothing) {
  add_report("АО-1", "ООО Прежнее");
  const fs::path good = save_backup(backups_);
  const std::string good_bytes = read_file(good);
  std::string db_in_zip;
  {
    // The database of the good backup, to build damaged ones from.
    int code = 0;
    zip_t* z = zip_open(path_to_utf8(good).c_str(), ZIP_RDONLY, &code);
    zip_file_t* f = zip_fopen(z, "receipts.db", 0);
    char buffer[4096];
    // zip_fread gives 0 at the end and a negative value on failure; either one ends the loop.
    for (zip_int64_t n; (n = zip_fread(f, buffer, sizeof buffer)) > 0;) db_in_zip.append(buffer, n);
    zip_fclose(f);
    zip_discard(z);
  }
  std::string torn_db = db_in_zip;
  // The first 4096 bytes stay intact, so the file still begins like a database. After that one
  // byte in every 512 is overwritten (4096, 4608, 5120 and so on), damage that shows only when the
  // contents are checked.
  for (std::size_t i = 4096; i < torn_db.size(); i += 512) torn_db[i] = '\x5A';  // pages garbled

  // 32 hex digits and a short extension, the shape is_photo_name accepts. Any other name would be
  // refused as a foreign entry before the "no database" case reached its own message.
  const std::string photo = "0123456789abcdef0123456789abcdef.jpg";
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> entries;  // empty: the bytes below
    std::string bytes;
    const char* message;
  };
  // The cases stop at different stages: opening the zip, checking the entry names, and checking
  // the unpacked database. The message fragment shows which refusal was reached.
  const Case cases[] = {
      {"cut short", {}, good_bytes.substr(0, good_bytes.size() / 2), "не резервная копия"},
      {"not a zip", {}, "just text", "не является архивом ZIP"},
      {"a workbook",
       {{"[Content_Types].xml", "<Types/>"}, {"xl/workbook.xml", "<w/>"}},
       {},
       "не резервная копия"},
      {"no database", {{"receipt_images/" + photo, "x"}}, {}, "нет базы данных"},
      {"an entry leading out",
       {{"receipts.db", db_in_zip}, {"../receipts.db", "x"}},
       {},
       "../receipts.db"},
      {"a photo leading out",
       {{"receipts.db", db_in_zip}, {"receipt_images/../../evil.jpg", "x"}},
       {},
       "evil"},
      {"an absolute name", {{"receipts.db", db_in_zip}, {"/tmp/evil", "x"}}, {}, "evil"},
      {"text as the database", {{"receipts.db", std::string(8192, 'x')}}, {}, "повреждена"},
      {"garbled pages", {{"receipts.db", torn_db}}, {}, "повреждена"},
      {"a foreign database", {{"receipts.db", std::string()}}, {}, "повреждена"},
  };
  for (const Case& c : cases) {
    // The same file is overwritten in each round, so the folder ends up with two files however
    // many cases there are.
    const fs::path file = backups_ / "candidate.zip";
    if (c.entries.empty()) {
      std::ofstream(file, std::ios::binary | std::ios::trunc) << c.bytes;
    } else {
      write_zip(file, c.entries);
    }
    try {
      restore_backup(file, backups_);
      // Records the failure without leaving the test, so the state checks below still run for this
      // case.
      ADD_FAILURE() << c.name << ": restored";
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos)
          << c.name << ": " << e.what();
    }
    // Checked after every case, so damage is pinned to the zip that caused it and not carried
    // unseen into the next.
    EXPECT_EQ(report_numbers(), std::vector<std::string>{"АО-1"}) << c.name;
    EXPECT_EQ(photos(), 1u) << c.name;
    EXPECT_FALSE(fs::exists(folder() / "restore-staging")) << c.name;
    EXPECT_FALSE(fs::exists(folder().parent_path() / "evil.jpg")) << c.name;
    EXPECT_FALSE(fs::exists(folder() / "evil.jpg")) << c.name;
  }
  // No copy of the data was made for a restore that never began: only the good backup and
  // the candidate are there.
  EXPECT_EQ(std::distance(fs::directory_iterator(backups_), fs::directory_iterator()), 2);
}

TEST_F(DataBackup, AStartFinishesARestoreMarkedReadyAndDropsOneThatWasNot) {
  add_report("АО-1", "ООО Прежнее");
  const fs::path backup = save_backup(backups_);
  add_report("АО-2", "ООО Позднее");

  // Unpacked but not marked: dropped, the data stays.
  const fs::path staging = folder() / "restore-staging";
  // The folder has a database and a photo folder but no "ready" file, which is what a cut during
  // unpacking leaves behind.
  fs::create_directories(staging / "receipt_images");
  std::ofstream(staging / "receipts.db") << "half";
  finish_interrupted_restore();
  EXPECT_FALSE(fs::exists(staging));
  EXPECT_EQ(report_numbers(), (std::vector<std::string>{"АО-1", "АО-2"}));

  // Marked ready and cut after the photos moved: the start puts the database in place too.
  int code = 0;
  zip_t* z = zip_open(path_to_utf8(backup).c_str(), ZIP_RDONLY, &code);
  fs::create_directories(staging);
  std::string db;
  {
    zip_file_t* f = zip_fopen(z, "receipts.db", 0);
    char buffer[4096];
    for (zip_int64_t n; (n = zip_fread(f, buffer, sizeof buffer)) > 0;) db.append(buffer, n);
    zip_fclose(f);
  }
  zip_discard(z);
  std::ofstream(staging / "receipts.db", std::ios::binary) << db;
  std::ofstream(staging / "ready") << "ready";
  // Rebuilds the state after the photo step: the old folder is set aside as replaced_images, and
  // staging has no receipt_images left. finish_restore therefore skips the photos and goes
  // straight to the database.
  fs::rename(platform::program_paths().image_dir, staging / "replaced_images");
  fs::create_directories(platform::program_paths().image_dir);
  // finish_interrupted_restore is meant to run before the database is opened, so connections kept
  // from the steps above are closed to match a real start.
  store::close_kept_connections();
  finish_interrupted_restore();
  EXPECT_FALSE(fs::exists(staging));
  // АО-2 was added after the backup, so its absence shows that the staged database really took the
  // old one's place.
  EXPECT_EQ(report_numbers(), std::vector<std::string>{"АО-1"});
}

}  // namespace
}  // namespace avans::exports
