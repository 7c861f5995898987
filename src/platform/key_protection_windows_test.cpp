// The Windows form of the key's tests: the key file under %APPDATA% holds the key sealed for
// this user, never its bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "platform/key_protection.h"
#include "testing/fake_environment.h"
#include "testing/scratch_folder.h"

namespace avans::platform {
namespace {

namespace fs = std::filesystem;
using avans::testing::read_file;
using avans::testing::write_file;

class KeyFile : public ::testing::Test {
 protected:
  KeyFile() {
    // u8string gives UTF-8 whatever the system's code page is; the bytes are then copied because a
    // char8_t string does not convert to std::string.
    const std::u8string home = (root_ / "home").u8string();
    environment_.set("USERPROFILE", std::string(home.begin(), home.end()));
  }

  avans::testing::ScratchFolder root_{"key-protection"};
  avans::testing::FakeEnvironment environment_;
  // Bound before the constructor body sets USERPROFILE, which does no harm because the path is
  // worked out in each operation.
  KeyProtection& kept_ = user_key_protection();
};

TEST_F(KeyFile, KeepsTheFirstKeyOnlyAndSealed) {
  std::array<unsigned char, 32> key{}, other{}, read{};
  // Fills the key with the letters a to z and then a to f, a run that is easy to search for in the
  // stored file.
  for (std::size_t i = 0; i < key.size(); ++i) key[i] = static_cast<unsigned char>('a' + i % 26);
  other.fill('z');
  EXPECT_FALSE(kept_.read(read));
  ASSERT_TRUE(kept_.keep_once(key));
  EXPECT_FALSE(kept_.keep_once(other));  // the first one stays
  ASSERT_TRUE(kept_.read(read));
  EXPECT_EQ(read, key);
  EXPECT_EQ(key_file_path(), root_ / "home" / "AppData" / "Roaming" / "avans" / "key");
  const std::string stored = read_file(key_file_path());
  // Sealing adds data of its own, so the file must be longer than the 32-byte key, and the key's
  // first eight bytes, "abcdefgh", must not appear in it.
  EXPECT_GT(stored.size(), key.size());
  EXPECT_EQ(stored.find(std::string(key.begin(), key.begin() + 8)), std::string::npos);

  kept_.replace(other);
  ASSERT_TRUE(kept_.read(read));
  EXPECT_EQ(read, other);
}

TEST_F(KeyFile, UnsealedBytesOrAKeyOfAnotherLengthAreNoKey) {
  std::array<unsigned char, 4> short_key{1, 2, 3, 4};
  std::array<unsigned char, 8> read{};
  ASSERT_TRUE(kept_.keep_once(short_key));
  // The four bytes unseal properly but the buffer asks for eight, so the length alone refuses
  // them.
  EXPECT_FALSE(kept_.read(read));
  // Eight bytes match the buffer, so here it is the unsealing that must fail, not the length
  // check.
  write_file(key_file_path(), "12345678");  // the bytes themselves, as a copied key file would be
  EXPECT_FALSE(kept_.read(read));
}

TEST_F(KeyFile, WithoutAHomeThereIsNoPlaceForAKey) {
  environment_.set("USERPROFILE", std::nullopt);
  std::array<unsigned char, 4> key{};
  // The exception comes from working out the path, before any file is opened or key sealed.
  EXPECT_THROW(kept_.read(key), std::runtime_error);
  EXPECT_THROW(kept_.keep_once(key), std::runtime_error);
}

}  // namespace
}  // namespace avans::platform
