/*
 * Exercises the key file through the shared user_key_protection object, with HOME pointed into a
 * scratch folder so that the real key of whoever runs the tests is left alone. The tests follow a
 * key from first keeping to replacement, then try files of the wrong length and an account without
 * a home.
 */
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <stdexcept>

#include "common/utf8_path.h"
#include "platform/key_protection.h"
#include "testing/fake_environment.h"
#include "testing/scratch_folder.h"

namespace avans::platform {
namespace {

namespace fs = std::filesystem;
using avans::testing::mode_of;
using avans::testing::write_file;

class KeyFile : public ::testing::Test {
 protected:
  KeyFile() { environment_.set("HOME", path_to_utf8(root_ / "home")); }

  avans::testing::ScratchFolder root_{"key-protection"};
  avans::testing::FakeEnvironment environment_;
  // Bound before the constructor body sets HOME, which does no harm because the object works out
  // its path in each operation.
  KeyProtection& kept_ = user_key_protection();
};

TEST_F(KeyFile, KeepsTheFirstKeyOnlyInAPrivateFile) {
  std::array<unsigned char, 4> key{}, other{}, read{};
  key = {1, 2, 3, 4};
  other = {9, 9, 9, 9};
  EXPECT_FALSE(kept_.read(read));
  ASSERT_TRUE(kept_.keep_once(key));
  EXPECT_FALSE(kept_.keep_once(other));  // the first one stays
  ASSERT_TRUE(kept_.read(read));
  EXPECT_EQ(read, key);
  EXPECT_EQ(key_file_path(), root_ / "home" / ".config" / "avans" / "key");
  EXPECT_EQ(mode_of(key_file_path()), 0600u);
  EXPECT_EQ(mode_of(key_file_path().parent_path()), 0700u);

  kept_.replace(other);
  ASSERT_TRUE(kept_.read(read));
  EXPECT_EQ(read, other);
}

TEST_F(KeyFile, AKeyOfAnotherLengthIsNoKey) {
  std::array<unsigned char, 4> read{};
  // The file is written directly here, so the folder that keep_once would have made must be made
  // first.
  fs::create_directories(key_file_path().parent_path());
  // Against a four-byte buffer, three bytes are too few, five leave one over and an empty file
  // gives none.
  for (const char* text : {"abc", "abcde", ""}) {
    write_file(key_file_path(), text);
    EXPECT_FALSE(kept_.read(read)) << text;
  }
}

TEST_F(KeyFile, WithoutAHomeThereIsNoPlaceForAKey) {
  environment_.set("HOME", std::nullopt);  // and the fake account has no home either
  std::array<unsigned char, 4> key{};
  // The exception comes from working out the path, before a file is opened.
  EXPECT_THROW(kept_.read(key), std::runtime_error);
  EXPECT_THROW(kept_.keep_once(key), std::runtime_error);
}

}  // namespace
}  // namespace avans::platform
