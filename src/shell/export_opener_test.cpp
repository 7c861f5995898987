/*
 * Exercises the open call from its JSON entry point down to the started program, with a shell
 * script in place of xdg-open. SetUp makes a report, exports it and remembers the result, so
 * saved_ is exactly the text that the process-wide set holds. The tests then call py_open_export
 * and compare its answer, and where a start is expected they also compare the lines the script
 * recorded.
 */
#include "shell/export_opener.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>

#include "common/record_id.h"
#include "common/utf8_path.h"
#include "exports/reverse_sheet.h"
#include "platform/environment.h"
#include "shell/operations/export_operations.h"
#include "store/database.h"
#include "store/reports.h"
#include "testing/scoped_env.h"
#include "testing/scratch_folder.h"
#include "testing/scratch_user.h"

namespace avans::shell {
namespace {

namespace fs = std::filesystem;

// A user with one exported reverse sheet, and a fake xdg-open first on PATH that appends one
// line per run to a record: its arguments, each between "[" and "]".
class OpenExport : public testing::ScratchUser {
 protected:
  // The base SetUp goes first because bin() and record() are built on its home().
  void SetUp() override {
    ScratchUser::SetUp();
    fs::create_directories(bin());
    const fs::path fake = bin() / "xdg-open";
    // The temporary stream closes at the end of this statement, so the script is complete before
    // it is made executable. An argument "/a b.xlsx" is recorded as "[/a b.xlsx]"; had it been
    // split at the space, the line would read "[/a][b.xlsx]".
    std::ofstream(fake) << "#!/bin/sh\n"
                        << "line=''\n"
                        << "for a in \"$@\"; do line=\"$line[$a]\"; done\n"
                        << "printf '%s\\n' \"$line\" >> '" << path_to_utf8(record()) << "'\n";
    fs::permissions(fake, fs::perms::owner_all);
    path_ = std::make_unique<testing::ScopedEnv>(
        "PATH", path_to_utf8(bin()) + ":" + platform::process_variable("PATH").value_or(""));

    store::init_db();
    const std::string report = store::db_create_report("7", "2024-03-05");
    store::db_add_receipt(RecordId(report),
                          {{"supplier_name", "ООО «Ромашка»"}, {"total_amount", 100}});
    // As the export's adapter hands the saved path on.
    const fs::path exported = exports::export_reverse_sheet(RecordId(report));
    remember_export(exported);
    saved_ = path_to_utf8(exported);
  }
  void TearDown() override {
    // Undone before the base TearDown, in the reverse order of SetUp; left to the destructor, it
    // would happen only afterwards.
    path_.reset();
    ScratchUser::TearDown();
  }

  fs::path bin() const { return home() / "bin"; }
  fs::path record() const { return home() / "xdg-open.record"; }

  // The record's lines once the fake has written the first one. The fake runs detached, so
  // the test waits for its line; a minute is far beyond any machine's start of a shell.
  std::vector<std::string> recorded_runs() const {
    const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    std::string text;
    // Waits for the newline and not just for some text, so a line still being written is not taken
    // for a whole one. When the time runs out, whatever is there is returned and the caller's
    // comparison fails instead of hanging.
    while ((text = testing::read_file(record())).find('\n') == std::string::npos &&
           std::chrono::steady_clock::now() < until) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  std::string saved_;

 private:
  std::unique_ptr<testing::ScopedEnv> path_;
};

TEST_F(OpenExport, TheSavedFileOrItsFolderGoesToXdgOpenAsTheOnlyArgument) {
  struct Case {
    const char* what;
    std::string argument;
  } cases[] = {
      {"file", saved_},
      {"folder", path_to_utf8(path_from_utf8(saved_).parent_path())},
  };
  for (const Case& c : cases) {
    // The script appends, so without this the second case would find the first case's line at once
    // and compare against that.
    fs::remove(record());
    EXPECT_EQ(shell::py_open_export(saved_, c.what), Json({{"success", true}})) << c.what;
    EXPECT_EQ(recorded_runs(), std::vector<std::string>{"[" + c.argument + "]"}) << c.what;
  }
}

TEST_F(OpenExport, APathThisRunDidNotSaveIsRefusedAndNothingStarts) {
  const fs::path other = path_from_utf8(saved_).parent_path() / path_from_utf8("чужой.xlsx");
  // The file really exists, so its refusal comes from the set and not from the check on disk.
  testing::write_file(other, "not ours");
  const fs::path folder = path_from_utf8(saved_).parent_path();
  const std::string not_saved = "Этот файл не был сохранён программой";
  // Both fields are Json so that null and an array can be passed too. The spelling with "." leads
  // to the saved file, yet its text differs and it is refused. The last two cases use the saved
  // path itself, so they pass that check and fail on `what`, which is compared with case.
  struct Case {
    Json path, what;
    std::string error;
  } cases[] = {
      {path_to_utf8(other), "file", not_saved},
      {path_to_utf8(folder / "." / path_from_utf8(saved_).filename()), "file", not_saved},
      {path_to_utf8(folder), "folder", not_saved},
      {saved_ + "\n", "file", not_saved},
      {nullptr, "file", not_saved},
      {Json::array({saved_}), "file", not_saved},
      {saved_, "File", "Открыть можно папку (\"folder\") или файл (\"file\")"},
      {saved_, nullptr, "Открыть можно папку (\"folder\") или файл (\"file\")"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(shell::py_open_export(c.path, c.what), Json({{"success", false}, {"error", c.error}}))
        << c.path << " " << c.what;
  }
  // The fake appends a line per run: the one allowed call below must be the only one there.
  ASSERT_EQ(shell::py_open_export(saved_, "file")["success"], true);
  EXPECT_EQ(recorded_runs(), std::vector<std::string>{"[" + saved_ + "]"});
}

TEST_F(OpenExport, AFileGoneSinceTheExportOrAMissingXdgOpenIsTold) {
  // This PATH holds only a folder the fixture does not create, so not even the fake is found. It
  // is a local, so it is undone before TearDown resets path_, and the nested changes unwind in
  // order.
  const testing::ScopedEnv no_opener("PATH", path_to_utf8(home() / "empty"));
  // The saved file and its folder are still there, so this failure comes from the opener.
  const Json missing = shell::py_open_export(saved_, "folder");
  EXPECT_EQ(missing["success"], false);
  EXPECT_EQ(missing["error"],
            "Не удалось открыть: в системе нет программы xdg-open (пакет xdg-utils)");

  // The opener is still missing, but the check on disk comes before it, so the message is about
  // the file.
  fs::remove(saved_);
  EXPECT_EQ(shell::py_open_export(saved_, "file"),
            Json({{"success", false}, {"error", "Файл не найден: его переместили или удалили"}}));
}

}  // namespace
}  // namespace avans::shell
