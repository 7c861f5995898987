// The reverse sheet writer's refusals that need Linux: the file system's longest name, and
// saves by a user without the permission to write (root runs them as nobody).
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>

#include "common/utf8_path.h"
#include "exports/reverse_sheet_writer.h"
#include "exports/reverse_sheet_writer_test_fixture.h"
#include "xlsx/xlsx_errors.h"
#include "xlsx/zip_archive.h"

namespace avans::exports {
namespace {
namespace fs = std::filesystem;

// A name the folder can hold is saved, one it cannot is refused with the cause named (the
// exports shorten a long report number before they get here).
TEST_F(ReverseSheetWriterTest, SavesUnderTheLongestNameTheFolderTakes) {
  const long name_max = pathconf(folder_.c_str(), _PC_NAME_MAX);
  if (name_max <= 0) GTEST_SKIP() << "the file system names no limit";
  const std::string longest = std::string(static_cast<size_t>(name_max) - 5, 'x') + ".xlsx";
  EXPECT_EQ(save_reverse_sheet(ReverseSheet{}, folder_, longest), folder_ / longest);
  EXPECT_EQ(files_in_folder(), 1u);

  const std::string too_long = "y" + longest;
  try {
    save_reverse_sheet(ReverseSheet{}, folder_, too_long);
    ADD_FAILURE() << "saved a name longer than the folder takes";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()), "Не удалось сохранить файл " +
                                         path_to_utf8(folder_ / too_long) +
                                         ": имя файла слишком длинное");
  }
  EXPECT_EQ(files_in_folder(), 1u);
}

// Runs `save` as an unprivileged user when the tests run as root (root writes anywhere), and
// returns the message of the failure it raised, or "" when it succeeded.
std::string failure_of_unprivileged(const std::function<void()>& save) {
  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) return "pipe failed";
  pid_t child = fork();
  if (child == 0) {
    close(pipe_fds[0]);
    std::string message;
    if (geteuid() == 0) {
      const passwd* nobody = getpwnam("nobody");
      if (nobody == nullptr || setgid(nobody->pw_gid) != 0 || setuid(nobody->pw_uid) != 0) {
        message = "cannot drop privileges";
      }
    }
    if (message.empty()) {
      try {
        save();
      } catch (const std::exception& e) {
        message = e.what();
      }
    }
    ssize_t written = write(pipe_fds[1], message.data(), message.size());
    _exit(written == static_cast<ssize_t>(message.size()) ? 0 : 1);
  }
  close(pipe_fds[1]);
  std::string message;
  char buffer[1024];
  for (ssize_t n; (n = read(pipe_fds[0], buffer, sizeof buffer)) > 0;) message.append(buffer, n);
  close(pipe_fds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  return message;
}

TEST_F(ReverseSheetWriterTest, ARefusedSaveNamesItsCauseAndLeavesNoFile) {
  // Reachable by anyone, writable by no one but root.
  fs::permissions(folder_, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                               fs::perms::group_exec | fs::perms::others_read |
                               fs::perms::others_exec);
  for (fs::path up = folder_.parent_path(); up != up.root_path(); up = up.parent_path()) {
    if (access(up.c_str(), X_OK) != 0) GTEST_SKIP() << "scratch folder not reachable";
  }
  const std::string message =
      failure_of_unprivileged([&] { save_reverse_sheet(ReverseSheet{}, folder_, "out.xlsx"); });
  EXPECT_EQ(message, "Не удалось сохранить файл " + path_to_utf8(folder_ / "out.xlsx") +
                         ": нет прав на запись в папку " + path_to_utf8(folder_));
  EXPECT_EQ(files_in_folder(), 0u);
}

// A rename needs only the folder's permission; a file the user made read-only must still
// refuse the save, as an ordinary write into it would, in both exports' savers.
TEST_F(ReverseSheetWriterTest, AReadOnlyFileOfThatNameIsNotReplaced) {
  for (fs::path up = folder_.parent_path(); up != up.root_path(); up = up.parent_path()) {
    if (access(up.c_str(), X_OK) != 0) GTEST_SKIP() << "scratch folder not reachable";
  }
  fs::permissions(folder_, fs::perms::all);  // anyone may create files here
  const fs::path kept = folder_ / "out.xlsx";
  std::ofstream(kept) << "the user's own file";
  fs::permissions(kept, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);

  EXPECT_EQ(
      failure_of_unprivileged([&] { save_reverse_sheet(ReverseSheet{}, folder_, "out.xlsx"); }),
      "Не удалось сохранить файл " + path_to_utf8(kept) + ": файл защищен от записи");
  const std::string refused = failure_of_unprivileged([&] {
    try {
      xlsx::write_file_replacing(kept, "new bytes");
    } catch (const xlsx::SaveRefusedError& e) {
      throw std::runtime_error(std::string("refused for lack of permission: ") + e.what());
    }
  });
  EXPECT_EQ(refused, "refused for lack of permission: Не удалось сохранить файл «" +
                         path_to_utf8(kept) + "»: Permission denied");

  std::ifstream in(kept);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "the user's own file");
  EXPECT_EQ(files_in_folder(), 1u);
}

}  // namespace
}  // namespace avans::exports
