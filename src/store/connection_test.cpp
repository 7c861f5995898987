#include "store/connection.h"

#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <vector>

#include "common/utf8_path.h"
#include "platform/environment.h"
#include "store/database.h"
#include "store/database_fixture.h"
#include "store/reports.h"

namespace avans::store {
namespace {

class KeptConnection : public DatabaseFixture {
 protected:
  void SetUp() override {
    DatabaseFixture::SetUp();
    init_db();
  }

  // Whether the connection an operation gets now has the temporary table `name`, which only
  // the connection that made it can see.
  static bool sees_temp_table(const char* name) {
    Connection db;
    Statement select(db, "SELECT count(*) FROM temp.sqlite_master WHERE name = ?");
    select.bind(1, name);
    select.step();
    return select.column(0) == 1;
  }

  static void make_temp_table(Connection& db, const std::string& name) {
    db.exec(("CREATE TEMP TABLE " + name + " (x)").c_str());
  }
};

TEST_F(KeptConnection, ACleanOperationsConnectionServesTheNextOne) {
  {
    Connection db;
    make_temp_table(db, "marker");
  }
  EXPECT_TRUE(sees_temp_table("marker"));
}

// A statement fails half-way through a writing operation: nothing of it is committed, and the
// connection it failed on, with whatever it held, is never handed out again.
TEST_F(KeptConnection, AFailedOperationCommitsNothingAndItsConnectionIsClosed) {
  const std::string id = db_create_report("1", "d");
  EXPECT_THROW(
      {
        Connection db;
        make_temp_table(db, "failed_marker");
        Transaction tx(db);
        Statement(db, "UPDATE reports SET notes = 'changed' WHERE id = ?").bind(1, id).run();
        // The primary key is taken: the engine refuses the row.
        Statement(db, "INSERT INTO reports (id) VALUES (?)").bind(1, id).run();
        tx.commit();
      },
      StoreError);
  EXPECT_TRUE(db_get_report(RecordId(id))["notes"].is_null());
  EXPECT_FALSE(sees_temp_table("failed_marker"));

  // A failure of the operation's own after the engine's work is just as final.
  EXPECT_THROW(
      {
        Connection db;
        make_temp_table(db, "own_failure_marker");
        Transaction tx(db);
        Statement(db, "UPDATE reports SET notes = 'changed' WHERE id = ?").bind(1, id).run();
        throw std::runtime_error("refused");
      },
      std::runtime_error);
  EXPECT_TRUE(db_get_report(RecordId(id))["notes"].is_null());
  EXPECT_FALSE(sees_temp_table("own_failure_marker"));
}

// An operation that ends with its transaction still open (no commit, no failure) leaves
// nothing committed and no lock behind: its connection is closed, not kept holding the lock.
TEST_F(KeptConnection, ATransactionLeftOpenIsRolledBackAndReleased) {
  const std::string id = db_create_report("1", "d");
  {
    Connection db;
    make_temp_table(db, "open_marker");
    db.exec("BEGIN IMMEDIATE");
    Statement(db, "UPDATE reports SET notes = 'changed' WHERE id = ?").bind(1, id).run();
  }
  EXPECT_FALSE(sees_temp_table("open_marker"));
  EXPECT_TRUE(db_get_report(RecordId(id))["notes"].is_null());
  // The write lock is free again: another connection writes without waiting on it.
  Connection other(platform::program_paths().db_path);
  sqlite3_busy_timeout(other.handle(), 0);
  EXPECT_NO_THROW(other.exec("BEGIN IMMEDIATE; ROLLBACK"));
}

// A receipts.db replaced under the program, or deleted, is opened afresh, as at a start: the
// kept connection still has the old file open and must not answer from it.
TEST_F(KeptConnection, AReplacedOrDeletedFileIsOpenedAfresh) {
  const std::filesystem::path db_path = platform::program_paths().db_path;
  const std::string old_report = db_create_report("old", "d");
  {
    Connection db;
    make_temp_table(db, "old_file_marker");
  }
  const std::filesystem::path other = folder() / "other.db";
  {
    Connection db(other);
    db.exec(
        "CREATE TABLE reports (id TEXT, created_at TEXT); "
        "INSERT INTO reports VALUES ('new', '2024')");
  }
  std::error_code refused;
  std::filesystem::rename(other, db_path, refused);
  if (refused) {
    // Windows keeps a file that is held open from being replaced or deleted: a kept
    // connection cannot be left on a file that lost its name.
    GTEST_SKIP() << "the system refuses to replace a file held open: " << refused.message();
  }
  EXPECT_FALSE(sees_temp_table("old_file_marker"));
  EXPECT_EQ(db_get_all_reports(), Json::parse(R"([{"id": "new", "created_at": "2024"}])"));

  std::filesystem::remove(db_path);
  EXPECT_THROW(db_get_all_reports(), StoreError);  // an empty new file: no such table
  EXPECT_TRUE(std::filesystem::exists(db_path));
}

// The engine is handed the file's name as UTF-8, which it reads as such on every system: the
// database is the file of that very name, and opens again by it.
TEST_F(KeptConnection, ADatabaseUnderACyrillicNameIsThatFile) {
  const std::filesystem::path dir = folder() / path_from_utf8("Отчёты Иванова");
  std::filesystem::create_directory(dir);
  const std::filesystem::path path = dir / path_from_utf8("чеки.db");
  {
    Connection db(path);
    db.exec("CREATE TABLE t (x); INSERT INTO t VALUES ('есть')");
  }
  std::vector<std::u16string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    names.push_back(entry.path().filename().u16string());
  }
  EXPECT_EQ(names, std::vector<std::u16string>{u"чеки.db"});
  Connection db(path);
  Statement select(db, "SELECT x FROM t");
  ASSERT_TRUE(select.step());
  EXPECT_EQ(select.column(0), "есть");
}

// A long reading (the review of a big report, an export) holds no writer back: the write goes
// at once, and the reading goes on seeing the receipts as they were when it began.
TEST_F(KeptConnection, AWriteGoesOnWhileALongReadIsOpen) {
  Connection reader(platform::program_paths().db_path);
  reader.exec("BEGIN");
  const auto reports = [&] {
    Statement count(reader, "SELECT count(*) FROM reports");
    count.step();
    return count.column(0);
  };
  EXPECT_EQ(reports(), 0);
  EXPECT_NO_THROW(db_create_report("1", "d"));
  EXPECT_EQ(reports(), 0);
  reader.exec("COMMIT");
  EXPECT_EQ(reports(), 1);
}

// A writer waits for another one to finish; one that still finds the lock taken when its wait
// is over says so in Russian.
TEST_F(KeptConnection, AWriterWaitsForTheLockAndAFailedWaitIsToldInRussian) {
  Connection holder(platform::program_paths().db_path);
  holder.exec("BEGIN IMMEDIATE");
  std::thread release([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    holder.exec("COMMIT");
  });
  EXPECT_NO_THROW(db_create_report("1", "d"));
  release.join();

  holder.exec("BEGIN IMMEDIATE");
  Connection waiting(platform::program_paths().db_path);
  sqlite3_busy_timeout(waiting.handle(), 50);
  try {
    waiting.exec("BEGIN IMMEDIATE");
    ADD_FAILURE() << "the lock was taken";
  } catch (const StoreError& e) {
    EXPECT_EQ(e.code(), SQLITE_BUSY);
    EXPECT_STREQ(e.what(),
                 "База данных занята другой операцией дольше 5 секунд: повторите действие");
  }
  holder.exec("ROLLBACK");
}

// At the end the log goes back into receipts.db and its files are removed, so the file alone
// holds every row, as a copy of it would.
TEST_F(KeptConnection, TheLastCloseWritesTheLogBackAndRemovesItsFiles) {
  const std::string id = db_create_report("1", "d");
  const std::string db_path = path_to_utf8(platform::program_paths().db_path);
  ASSERT_TRUE(std::filesystem::exists(db_path + "-wal"));
  close_kept_connections();
  EXPECT_FALSE(std::filesystem::exists(db_path + "-wal"));
  EXPECT_FALSE(std::filesystem::exists(db_path + "-shm"));
  const std::filesystem::path copy = folder() / "copy.db";
  std::filesystem::copy_file(db_path, copy);
  Connection db(copy);
  Statement select(db, "SELECT id FROM reports");
  ASSERT_TRUE(select.step());
  EXPECT_EQ(select.column(0), id);
}

// Sixteen threads take connections at once, some of their operations failing in the engine;
// every clean one is counted, no failed one leaves a trace, and no thread meets another's
// connection in use (the sanitizers watch that).
TEST_F(KeptConnection, ManyThreadsAtOnceWithFailuresAmongThem) {
  const std::string id = db_create_report("1", "d");
  constexpr int kThreads = 16;
  constexpr int kEach = 20;
  std::vector<int> added(kThreads, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int j = 0; j < kEach; ++j) {
        try {
          if (j % 3 == 2) {
            Connection db;
            Transaction tx(db);
            Statement(db, "UPDATE reports SET total_count = total_count + 1000 WHERE id = ?")
                .bind(1, id)
                .run();
            Statement(db, "INSERT INTO reports (id) VALUES (?)").bind(1, id).run();  // taken
            tx.commit();
          } else {
            db_add_receipt(RecordId(id), {{"total_amount", 1}});
            ++added[t];
            db_get_receipts(RecordId(id));
          }
        } catch (const StoreError&) {
          // the refused insert, or the busy error on a loaded machine
        }
      }
    });
  }
  for (auto& th : threads) th.join();
  int total = 0;
  for (int n : added) total += n;
  EXPECT_GT(total, 0);
  EXPECT_EQ(db_get_receipts(RecordId(id)).size(), static_cast<std::size_t>(total));
  EXPECT_EQ(db_get_report(RecordId(id))["total_count"], total);
}

// The file may be replaced only once no other thread uses a connection to it, and none takes
// one until the replacement ends; the replacing thread's own go on, and a connection held past
// the wait makes the replacement fail with nothing held back after it.
TEST_F(KeptConnection, AReplacementWaitsForConnectionsInUseAndHoldsNewOnesBack) {
  std::atomic<bool> released{false};
  std::atomic<bool> holding{false};
  std::thread user([&] {
    Connection db;
    holding = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    released = true;
  });
  while (!holding) std::this_thread::yield();
  std::optional<FileReplacement> replacement(std::in_place, std::chrono::seconds(30));
  EXPECT_TRUE(released);
  { Connection own; }  // the replacing thread's own

  std::atomic<bool> taken{false};
  std::thread later([&] {
    Connection db;
    taken = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_FALSE(taken);
  replacement.reset();
  later.join();
  user.join();
  EXPECT_TRUE(taken);

  std::atomic<bool> go{false};
  holding = false;
  std::thread slow([&] {
    Connection db;
    holding = true;
    while (!go) std::this_thread::yield();
  });
  while (!holding) std::this_thread::yield();
  EXPECT_THROW(FileReplacement(std::chrono::milliseconds(100)), StoreError);
  go = true;
  slow.join();
  Connection after;  // nothing waits for a replacement that gave up
  Statement(after, "SELECT 1").run();
}

}  // namespace
}  // namespace avans::store
