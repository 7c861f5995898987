#include "exports/name_cases.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "common/utf8_path.h"
#include "platform/environment.h"
#include "testing/scratch_user.h"

namespace avans::exports {
namespace {
namespace fs = std::filesystem;

// The program folder of each test, with the rules the tree carries, as the build ships them.
class NameCases : public testing::ScratchUser {
 protected:
  void SetUp() override {
    ScratchUser::SetUp();
    const auto source = platform::process_variable("AVANS_SOURCE_DIR");
    ASSERT_TRUE(source.has_value());
    fs::copy_file(path_from_utf8(*source) / "third_party" / "petrovich" / "rules.json",
                  program_folder() / kNameRulesFile);
  }
};

TEST_F(NameCases, FullNamesOfBothGendersInTheCaseOfTheLine) {
  const struct {
    const char* name;
    NameCase name_case;
    const char* expected;
  } cases[] = {
      {"Иванов Иван Петрович", NameCase::kGenitive, "Иванова Ивана Петровича"},
      {"Петрова Анна Сергеевна", NameCase::kGenitive, "Петровой Анны Сергеевны"},
      {"Козлова Ксения Константиновна", NameCase::kDative, "Козловой Ксении Константиновне"},
      {"Сидоров Илья Ильич", NameCase::kInstrumental, "Сидоровым Ильей Ильичем"},
      // The middle name decides: the same surname is declined for a man, kept for a woman.
      {"Шевчук Олег Петрович", NameCase::kGenitive, "Шевчука Олега Петровича"},
      {"Шевчук Ольга Петровна", NameCase::kGenitive, "Шевчук Ольги Петровны"},
      {"Черных Мария Ивановна", NameCase::kGenitive, "Черных Марии Ивановны"},
      // Each piece of a hyphenated name on its own.
      {"Римский-Корсаков Николай Андреевич", NameCase::kGenitive,
       "Римского-Корсакова Николая Андреевича"},
      {"  Иванов  Иван Петрович ", NameCase::kGenitive, "Иванова Ивана Петровича"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(name_in_case(c.name, c.name_case), c.expected) << c.name;
  }
}

TEST_F(NameCases, ANameTheRulesDoNotKnowIsPrintedAsGiven) {
  for (const char* name : {
           "Smith John William",  // Latin letters: no rule knows them
           "Смит Джон",           // no middle name, so no gender: the rules for men do not apply
           "Иванов И. И.",        // initials tell no gender either
           "Мамедов Ахмед Рашид оглы",
           "Иванов",
           "",
       }) {
    EXPECT_EQ(name_in_case(name, NameCase::kGenitive), name) << name;
  }
  EXPECT_EQ(name_in_case(nullptr, NameCase::kGenitive), nullptr);
  EXPECT_EQ(name_in_case(12, NameCase::kGenitive), 12);
}

TEST_F(NameCases, WithoutItsRulesFileOrWithADamagedOneEveryNameIsPrintedAsGiven) {
  EXPECT_EQ(name_in_case("Иванов Иван Петрович", NameCase::kGenitive), "Иванова Ивана Петровича");
  fs::remove(program_folder() / kNameRulesFile);
  EXPECT_EQ(name_in_case("Иванов Иван Петрович", NameCase::kGenitive), "Иванов Иван Петрович");
  for (const char* damaged : {"{\"lastname\": ", "[]", "{\"lastname\": {}, \"firstname\": {}}",
                              R"({"lastname": {"suffixes": [{"gender": "male", "test": ["ов"],
                                   "mods": ["а"]}]}, "firstname": {}, "middlename": {}})"}) {
    std::ofstream(program_folder() / kNameRulesFile, std::ios::trunc) << damaged;
    // A new modification time, so that the rules are read again.
    fs::last_write_time(program_folder() / kNameRulesFile,
                        fs::file_time_type::clock::now() + std::chrono::hours(1));
    EXPECT_EQ(name_in_case("Иванов Иван Петрович", NameCase::kGenitive), "Иванов Иван Петрович")
        << damaged;
    EXPECT_THROW(NameRules::parse(damaged), std::runtime_error) << damaged;
  }
}

}  // namespace
}  // namespace avans::exports
