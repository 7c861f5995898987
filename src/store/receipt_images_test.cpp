#include "store/receipt_images.h"

#include <chrono>
#include <fstream>
#include <set>

#include "common/base64.h"
#include "common/record_id.h"
#include "common/utf8_path.h"
#include "platform/environment.h"
#include "store/database.h"
#include "store/database_fixture.h"
#include "store/reports.h"

namespace avans::store {
namespace {

namespace fs = std::filesystem;

// The photo kept for `id` as bytes and type, or null when there is none.
Json photo_of(const Json& id) {
  const std::optional<ReceiptPhoto> photo = find_receipt_image(RecordId(id));
  if (!photo) return nullptr;
  return Json::array({photo->bytes, photo->mime_type});
}

class ReceiptImages : public DatabaseFixture {
 protected:
  void SetUp() override {
    DatabaseFixture::SetUp();
    init_db();
  }
  static fs::path dir() { return platform::program_paths().image_dir; }
  static std::set<std::string> files() {
    std::set<std::string> names;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir(), ec)) {
      names.insert(path_to_utf8(e.path().filename()));
    }
    return names;
  }
  static unsigned mode_of(const fs::path& p) {
    return static_cast<unsigned>(fs::status(p).permissions()) & 07777;
  }
  // A file in the photos' folder last changed `age_seconds` ago.
  static void plant(const std::string& name, int age_seconds) {
    fs::create_directories(dir());
    std::ofstream(dir() / name) << "x";
    fs::last_write_time(dir() / name,
                        fs::file_time_type::clock::now() - std::chrono::seconds(age_seconds));
  }
};

TEST_F(ReceiptImages, KeptWithTheReceiptServedAsStoredAndClosedToOthers) {
  const std::string report = db_create_report("1", "d");
  const std::string bytes("\x89PNG\r\n\x1a\n\0\xff", 10);
  const std::string id =
      db_add_receipt(RecordId(report), {{"total_amount", 5}}, {bytes, "image/png"});
  EXPECT_EQ(files(), std::set<std::string>{id + ".png"});
  EXPECT_EQ(mode_of(dir()), 0700u);
  EXPECT_EQ(mode_of(dir() / (id + ".png")), 0600u);
  EXPECT_EQ(photo_of(id), Json::array({bytes, "image/png"}));

  // A type the intake never sends is kept as what the model was told by default.
  const std::string other =
      db_add_receipt(RecordId(report), Json::object(), {"b", "application/pdf"});
  EXPECT_EQ(photo_of(other)[1], "image/jpeg");
  // No bytes, no photo.
  const std::string bare = db_add_receipt(RecordId(report), Json::object(), {"", "image/png"});
  EXPECT_TRUE(photo_of(bare).is_null());
  EXPECT_EQ(files().size(), 2u);
}

TEST_F(ReceiptImages, OnlyRecordIdentifiersNameAPhoto) {
  // A file beside the folder that a crafted identifier would reach.
  std::ofstream(program_folder() / "secret.jpg") << "secret";
  fs::create_directories(dir());
  std::ofstream(dir() / (std::string(32, 'A') + ".jpg")) << "upper";
  for (const Json& id :
       {Json("../secret"), Json(std::string(32, 'A')), Json("x/../../secret"), Json(nullptr),
        Json(7), Json::array({new_record_id()}), Json(new_record_id())}) {
    EXPECT_TRUE(photo_of(id).is_null()) << id.dump();
  }
  EXPECT_THROW(keep_receipt_image("../secret", {"x", "image/jpeg"}), std::runtime_error);
  EXPECT_FALSE(fs::exists(program_folder() / "secret.jpg.jpg"));
}

TEST_F(ReceiptImages, GoWithTheirReceiptAndWithTheirReportOnlyOnceCommitted) {
  const std::string gone = db_create_report("1", "d");
  const std::string kept = db_create_report("2", "d");
  const std::string a = db_add_receipt(RecordId(gone), {{"total_amount", 1}}, {"a", "image/jpeg"});
  const std::string b = db_add_receipt(RecordId(gone), {{"total_amount", 2}}, {"b", "image/gif"});
  const std::string c = db_add_receipt(RecordId(gone), {{"total_amount", 3}}, {"c", "image/webp"});
  const std::string d = db_add_receipt(RecordId(kept), {{"total_amount", 4}}, {"d", "image/tiff"});

  db_delete_receipt(RecordId(a));
  EXPECT_EQ(files(), (std::set<std::string>{b + ".gif", c + ".webp", d + ".tiff"}));
  EXPECT_TRUE(photo_of(a).is_null());

  // Deletions that fail keep their photos.
  execute("CREATE TRIGGER refuse BEFORE DELETE ON receipts BEGIN SELECT RAISE(ABORT, 'no'); END");
  EXPECT_THROW(db_delete_receipt(RecordId(b)), StoreError);
  EXPECT_THROW(db_delete_report(RecordId(gone)), StoreError);
  EXPECT_EQ(files().size(), 3u);
  execute("DROP TRIGGER refuse");

  db_delete_report(RecordId(gone));
  EXPECT_EQ(files(), std::set<std::string>{d + ".tiff"});
  EXPECT_EQ(photo_of(d), Json::array({"d", "image/tiff"}));
}

TEST_F(ReceiptImages, AReceiptThatCannotBeStoredLeavesNoPhotoAndOneWithoutItsPhotoStillWorks) {
  const std::string report = db_create_report("1", "d");
  EXPECT_THROW(db_add_receipt(RecordId(report), {{"inn", Json::array({1})}}, {"x", "image/jpeg"}),
               std::runtime_error);
  EXPECT_TRUE(files().empty());
  EXPECT_TRUE(query("SELECT id FROM receipts").empty());

  // The folder cannot be made: the receipt is not stored without the photo it came with.
  fs::remove(dir());
  std::ofstream(dir()) << "a file in the folder's place";
  EXPECT_THROW(db_add_receipt(RecordId(report), {{"total_amount", 1}}, {"x", "image/jpeg"}),
               std::runtime_error);
  EXPECT_TRUE(query("SELECT id FROM receipts").empty());
  fs::remove(dir());

  const std::string id =
      db_add_receipt(RecordId(report), {{"total_amount", 7}}, {"x", "image/jpeg"});
  fs::remove(dir() / (id + ".jpg"));
  EXPECT_TRUE(photo_of(id).is_null());
  EXPECT_EQ(db_get_receipts(RecordId(report)).size(), 1u);
  db_delete_receipt(RecordId(id));
  EXPECT_EQ(db_get_report(RecordId(report))["total_count"], 0);
}

// The intake saves the photo from the file it sent: linked where it can be, copied from another
// file system (a memory file system, where there is one), kept only by a commit, and closed to
// others as a photo saved from its bytes is. A photo linked to the sent file and dropped loses
// its name at once on Linux, and on Windows once the sent file's last handle closes.
TEST_F(ReceiptImages, ASaveFromTheSentFileKeepsItsBytesOnceCommitted) {
  const std::string report = db_create_report("1", "d");
  const std::string saved = db_add_receipt(RecordId(report), Json::object(), {"x", "image/png"});
  const unsigned photo_mode = mode_of(dir() / (saved + ".png"));
  db_delete_receipt(RecordId(saved));
  std::string bytes(300000, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 131 >> 5);
  std::vector<fs::path> sources = {program_folder() / "sent.png"};
  if (fs::is_directory("/dev/shm")) sources.push_back("/dev/shm/avans-test-" + new_record_id());
  for (const fs::path& source : sources) {
    SCOPED_TRACE(source);
    std::ofstream(source, std::ios::binary) << bytes;
    int error = 0;
    platform::OpenFile sent = platform::OpenFile::for_reading(source, true, error);
    ASSERT_TRUE(sent.is_open()) << error;
    std::string id;
    { ReceiptImageSave dropped(source, sent, "image/png"); }
    {
      ReceiptImageSave save(source, sent, "image/png");
      sent = platform::OpenFile{};
      fs::remove(source);  // the sent file goes before the photo is committed
      id = db_add_receipt(RecordId(report), {{"total_amount", 1}}, save);
      EXPECT_EQ(id, save.receipt_id());
    }
    EXPECT_EQ(files(), std::set<std::string>{id + ".png"});  // nothing of the dropped one
    EXPECT_EQ(mode_of(dir() / (id + ".png")), photo_mode);
    EXPECT_EQ(find_receipt_image(RecordId(id))->bytes, bytes);
    db_delete_receipt(RecordId(id));
  }

  // A receipt that is not stored takes its photo with it, and a photo that cannot be saved
  // keeps its receipt from being stored.
  const fs::path source = program_folder() / "sent.jpg";
  std::ofstream(source) << "jpeg";
  int error = 0;
  platform::OpenFile sent = platform::OpenFile::for_reading(source, true, error);
  ASSERT_TRUE(sent.is_open()) << error;
  {
    ReceiptImageSave save(source, sent, "image/jpeg");
    EXPECT_THROW(db_add_receipt(RecordId(report), {{"inn", Json::array({1})}}, save),
                 std::runtime_error);
  }
  sent = platform::OpenFile{};
  EXPECT_TRUE(files().empty());
  sent = platform::OpenFile::for_reading(source, true, error);
  ASSERT_TRUE(sent.is_open()) << error;
  fs::remove(dir());
  std::ofstream(dir()) << "a file in the folder's place";
  {
    ReceiptImageSave save(source, sent, "image/jpeg");
    EXPECT_THROW(db_add_receipt(RecordId(report), {{"total_amount", 1}}, save), std::runtime_error);
  }
  EXPECT_TRUE(query("SELECT id FROM receipts").empty());
  EXPECT_EQ(db_get_report(RecordId(report))["total_count"], 0);
}

TEST_F(ReceiptImages, OrphansOlderThanTheMarginGoAndNothingElse) {
  const std::string report = db_create_report("1", "d");
  const std::string owned = db_add_receipt(RecordId(report), Json::object(), {"x", "image/png"});
  fs::last_write_time(dir() / (owned + ".png"),
                      fs::file_time_type::clock::now() - std::chrono::seconds(600));

  const std::string orphan = new_record_id() + ".jpg";
  const std::string young = new_record_id() + ".png";
  const std::string upper = std::string(32, 'A') + ".jpg";
  const std::string other_type = new_record_id() + ".heic";
  plant(orphan, 120);
  plant(young, 5);
  plant(upper, 120);
  plant(other_type, 120);
  plant("notes.txt", 120);
  fs::create_directories(dir() / (new_record_id() + ".gif"));  // a folder, not a photo

  std::set<std::string> expected = files();
  ASSERT_EQ(expected.size(), 7u);
  expected.erase(orphan);
  remove_orphan_receipt_images();
  EXPECT_EQ(files(), expected);

  remove_orphan_receipt_images(std::chrono::seconds(0));
  EXPECT_FALSE(files().count(young));
  EXPECT_TRUE(files().count(owned + ".png"));
}

}  // namespace
}  // namespace avans::store
