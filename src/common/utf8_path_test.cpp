#include "common/utf8_path.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "testing/scratch_folder.h"

namespace avans {
namespace {

namespace fs = std::filesystem;

// A name is known by its characters (u16string reads the system's own form on every platform):
// text that took the narrow code page on its way shows up here as other characters.
TEST(Utf8Path, NamesTheCharactersOfTheText) {
  struct Case {
    std::string utf8;
    std::u16string characters;
  };
  const Case cases[] = {
      {"Авансовый_отчет_7_20261219.xlsx", u"Авансовый_отчет_7_20261219.xlsx"},
      {"АО-1_12_2024_20241219_1530.xlsx", u"АО-1_12_2024_20241219_1530.xlsx"},
      {"plain.xlsx", u"plain.xlsx"},
      {"ёЁ №5 €", u"ёЁ №5 €"},
      {"\xF0\x9F\x98\x80.jpg", u"\U0001F600.jpg"},  // beyond the BMP: a surrogate pair in UTF-16
      {"", u""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(path_from_utf8(c.utf8).u16string(), c.characters) << c.utf8;
    const fs::path from_characters(c.characters);
    EXPECT_EQ(path_to_utf8(from_characters), c.utf8) << c.utf8;
  }
}

TEST(Utf8Path, KeepsFoldersAndTheirSeparators) {
  const fs::path path = path_from_utf8("Загрузки/Отчёты/Авансовый_отчет.xlsx");
  EXPECT_EQ(path_to_utf8(path.filename()), "Авансовый_отчет.xlsx");
  EXPECT_EQ(path_to_utf8(path.parent_path().filename()), "Отчёты");
  EXPECT_EQ(path_to_utf8(path.extension()), ".xlsx");
}

// What the program writes under a Cyrillic name is listed under that same name, and found
// again by it.
TEST(Utf8Path, WritesAndListsCyrillicFileNames) {
  testing::ScratchFolder folder("utf8-path");
  const std::string name = "Авансовый_отчет_7_20261219.xlsx";
  std::ofstream(folder.path() / path_from_utf8(name), std::ios::binary) << "книга";

  std::vector<std::string> listed;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder.path())) {
    listed.push_back(path_to_utf8(entry.path().filename()));
    EXPECT_EQ(entry.path().filename().u16string(), u"Авансовый_отчет_7_20261219.xlsx");
  }
  EXPECT_EQ(listed, std::vector<std::string>{name});
  EXPECT_EQ(testing::read_file(folder.path() / path_from_utf8(name)), "книга");
}

}  // namespace
}  // namespace avans
