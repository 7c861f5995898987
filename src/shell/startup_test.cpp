/*
 * Exercises the start-up steps on a scratch program folder and on string streams in place of the
 * console. The folder tests cover a missing, an existing, a too open and an impossible uploads
 * folder, checking that contents survive and nothing extra is made.
 */
#include "shell/startup.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <sstream>
#include <stdexcept>

#include "platform/environment.h"
#include "testing/scratch_user.h"

namespace avans::shell {
namespace {

namespace fs = std::filesystem;
using testing::mode_of;
using testing::read_file;
using testing::write_file;

class UploadFolder : public testing::ScratchUser {};

TEST_F(UploadFolder, CreatedWhenMissingAndLeftAloneWhenPresent) {
  const fs::path uploads = program_folder() / "uploads";
  // Under 022 an ordinary mkdir asking for 0777 gives 0755, so 0700 below has to come from the
  // function itself. The mask belongs to the whole process and is put back right after the call.
  const mode_t saved_umask = ::umask(022);
  create_upload_folder();
  ::umask(saved_umask);
  ASSERT_TRUE(fs::is_directory(uploads));
  EXPECT_EQ(mode_of(uploads), 0700u);  // receipt images are the user's alone
  write_file(uploads / "left.jpg", "x");
  create_upload_folder();
  EXPECT_EQ(read_file(uploads / "left.jpg"), "x");
}

TEST_F(UploadFolder, AnOpenFolderOfAnEarlierVersionIsClosedToOthers) {
  const fs::path uploads = program_folder() / "uploads";
  fs::create_directory(uploads);
  write_file(uploads / "left.jpg", "x");
  fs::permissions(uploads, fs::perms(0755));
  create_upload_folder();
  EXPECT_EQ(mode_of(uploads), 0700u);
  EXPECT_EQ(read_file(uploads / "left.jpg"), "x");
}

TEST_F(UploadFolder, FileOfThatNameOrMissingProgramFolderFails) {
  write_file(program_folder() / "uploads", "");
  EXPECT_THROW(create_upload_folder(), std::runtime_error);
  platform::set_program_folder(program_folder() / "not" /
                               "there");  // only one level is ever created
  EXPECT_THROW(create_upload_folder(), std::runtime_error);
  // Making uploads here would first need "not" and "not/there"; neither may appear as a side
  // effect of the failure.
  EXPECT_FALSE(fs::exists(program_folder() / "not"));
}

TEST(PromptForExit, WritesThePromptWithoutLineBreakAndWaitsForOneLine) {
  // The empty first line ends the wait, and the second must stay in the stream.
  std::istringstream in("\nnot read\n");
  std::ostringstream out;
  prompt_for_exit(in, out);
  EXPECT_EQ(out.str(), "Нажмите Enter для выхода...");
  std::string rest;
  std::getline(in, rest);
  EXPECT_EQ(rest, "not read");

  std::istringstream empty;
  std::ostringstream out2;
  prompt_for_exit(empty, out2);  // end of input ends the wait too
  EXPECT_EQ(out2.str(), "Нажмите Enter для выхода...");
}

}  // namespace
}  // namespace avans::shell
