/*
 * Checks the settings file through the public load and save, comparing the bytes on disk as well
 * as the values that come back. Most tests put a file in the program folder or save one, load it
 * again and look at the result. The expected bytes for a plain save come from Python's json
 * module, so the writer is not checked against itself. The tests around ai_api_key also watch the
 * key file: when it appears, its mode, and what a load gives when it is lost or damaged.
 */
#include "settings/settings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "common/utf8_path.h"
#include "platform/text_files.h"
#include "settings/key_store.h"
#include "testing/python_run.h"
#include "testing/scoped_env.h"
#include "testing/scratch_folder.h"
#include "testing/scratch_user.h"
#include "testing/superuser.h"

namespace avans::settings {
namespace {

namespace fs = std::filesystem;
using testing::mode_of;
using testing::read_file;
using testing::write_file;

class Settings : public testing::ScratchUser {
 protected:
  fs::path settings_path() const { return program_folder() / "ai_settings.json"; }
};

// What Python's json.dump(data, f, indent=2, ensure_ascii=False) writes for `json_text`.
std::string python_dump(const std::string& json_text) {
  // The JSON goes through a file and comes back as raw bytes from sys.stdout.buffer, so no console
  // encoding or line-end translation can alter what is compared.
  const testing::ScratchFolder folder("py");
  testing::write_file(folder / "input.json", json_text);
  return testing::run_python(
             "import json, sys\n"
             "d = json.load(open(sys.argv[1], encoding='utf-8'))\n"
             "sys.stdout.buffer.write(json.dumps(d, indent=2, "
             "ensure_ascii=False).encode('utf-8'))\n",
             {path_to_utf8(folder / "input.json")}, testing::PythonStderr::kSeparate)
      .output;
}

// `text` with its lines ended as the system's text files end them.
std::string system_lines(const std::string& text) {
  // Expected texts are written with LF; this turns each LF into the platform's line end, as the
  // save does, so one literal serves wherever the test runs.
  std::string out;
  for (const char c : text) {
    if (c == '\n') {
      out += platform::text_line_end();
    } else {
      out += c;
    }
  }
  return out;
}

// Collects the keys in iteration order, so comparing two lists checks the order as well as the set
// of keys.
std::vector<std::string> keys_of(const Json& map) {
  std::vector<std::string> keys;
  for (auto it = map.begin(); it != map.end(); ++it) keys.push_back(it.key());
  return keys;
}

// A separate copy of the expected order: reordering or renaming a key in default_settings makes
// the order tests fail.
const std::vector<std::string> kSevenKeys = {
    "ai_provider",          "ai_api_key",        "ai_model", "ai_endpoint",
    "ai_endpoint_lmstudio", "ai_endpoint_llama", "timeout"};

TEST_F(Settings, WithoutFileLoadsTheSevenDefaultsInOrderAndCreatesNothing) {
  const Json settings = load_settings();
  EXPECT_EQ(keys_of(settings), kSevenKeys);
  EXPECT_EQ(settings["ai_provider"], "openai");
  EXPECT_EQ(settings["ai_api_key"], "");
  EXPECT_EQ(settings["ai_model"], "gpt-4o");
  EXPECT_EQ(settings["ai_endpoint"], "");
  EXPECT_EQ(settings["ai_endpoint_lmstudio"], "http://localhost:1234/v1");
  EXPECT_EQ(settings["ai_endpoint_llama"], "");
  EXPECT_TRUE(settings["timeout"].is_number_integer());
  EXPECT_EQ(settings["timeout"], 120);
  // Neither the defaults nor a key may reach the disk: a load only reads, and the empty default
  // key carries no sealed mark to open.
  EXPECT_FALSE(fs::exists(settings_path()));
  EXPECT_FALSE(fs::exists(key_file_path()));
}

TEST_F(Settings, FileValuesFillTheSevenAndExtraKeysFollowInFileOrder) {
  // The known keys stand out of order and between extra ones. The merge walks the defaults first,
  // so ai_provider still leads; zeta then comes before alpha, which shows file order and not
  // sorting.
  write_file(settings_path(),
             R"({"zeta": [1, {"a": null}], "ai_model": null, "ai_provider": "llama", "alpha": 2})");
  const Json settings = load_settings();
  EXPECT_EQ(settings["ai_provider"], "llama");
  EXPECT_TRUE(settings["ai_model"].is_null());  // null is a value, not a missing key
  EXPECT_EQ(settings["timeout"], 120);
  std::vector<std::string> expected = kSevenKeys;
  expected.push_back("zeta");
  expected.push_back("alpha");
  EXPECT_EQ(keys_of(settings), expected);
  EXPECT_EQ(settings["zeta"], Json::parse(R"([1, {"a": null}])"));
}

TEST_F(Settings, BrokenFilesOfEveryKindLoadTheDefaultsAndStayUntouched) {
  // The cases fail at different points: the byte-order mark is refused before parsing, cut or
  // trailing text fails in the parser, and the list, string, number and null parse well but are
  // not a map.
  const std::string cases[] = {
      "",
      "   \n",
      R"({"ai_provider": "llama")",
      "{\"ai_provider\": \"\xFF\xFE\"}",
      "\xEF\xBB\xBF{\"ai_provider\": \"llama\"}",
      R"(["ai_provider", "llama"])",
      R"("llama")",
      "42",
      "null",
      R"({"ai_provider": "llama"} trailing)",
      // Nested too deep to copy safely: a broken file like the others.
      R"({"ai_provider": "llama", "x": )" + std::string(100000, '[') + std::string(100000, ']') +
          "}",
  };
  // The bytes are compared again after the load, because a load that repaired the file would
  // destroy what the user could still mend by hand.
  for (const std::string& bytes : cases) {
    write_file(settings_path(), bytes);
    EXPECT_EQ(load_settings(), default_settings()) << bytes.substr(0, 60);
    EXPECT_TRUE(read_file(settings_path()) == bytes) << bytes.substr(0, 60);
  }
  // Whether opening the folder or reading from it fails, no JSON comes out, so the defaults stand
  // in.
  fs::remove(settings_path());
  fs::create_directory(settings_path());  // a folder where the file should be
  EXPECT_EQ(load_settings(), default_settings());
}

TEST_F(Settings, NestingWithinTheBoundLoadsAsUsual) {
  const std::string deep = std::string(255, '[') + std::string(255, ']');  // 256 with the map
  write_file(settings_path(), R"({"ai_provider": "llama", "x": )" + deep + "}");
  const Json settings = load_settings();
  EXPECT_EQ(settings["ai_provider"], "llama");
  // Printing the value back shows that every level survived the parse and the merge, not only that
  // the load succeeded.
  EXPECT_EQ(to_json_line(settings["x"]), deep);
}

TEST_F(Settings, LoadedMapIsTheCallersOwn) {
  // default_settings returns a reference to one static map, so load_settings has to hand out a
  // copy. Otherwise this change would show up in later loads.
  Json settings = load_settings();
  settings["ai_provider"] = "gigachat";
  EXPECT_EQ(default_settings()["ai_provider"], "openai");
  EXPECT_EQ(load_settings()["ai_provider"], "openai");
}

TEST_F(Settings, SaveWritesExactlyWhatPythonWouldAndNothingMerged) {
  // No key here: the written form is compared byte for byte with an independent writer.
  const std::string sent = R"({"ai_provider": "gigachat", "ai_model": "Модель «Про»",
      "timeout": 30.5, "nested": {"list": [1, -2, 0.1, true, null, "таб\tкав\""], "empty": {},
      "none": []}, "ai_endpoint": "http://x/\u0001"})";
  // The input lacks several of the seven keys, so a save that merged in defaults would write extra
  // bytes. It also mixes whole and fractional numbers, empty containers, a tab, a quote and a
  // control character, where JSON writers tend to differ.
  ASSERT_NO_THROW(save_settings_to_file(Json::parse(sent)));
  const std::string written = read_file(settings_path());
  EXPECT_EQ(written, system_lines(python_dump(sent)));
  EXPECT_NE(written.find("Модель «Про»"), std::string::npos);  // Cyrillic as itself
  EXPECT_NE(written.back(), '\n');
  EXPECT_EQ(mode_of(settings_path()), 0600u);
}

TEST_F(Settings, SavingOneKeyLeavesOneKeyAndTheNextLoadFillsTheRest) {
  // The old values must vanish, since a save replaces the whole file. The next load therefore
  // gives timeout 120, not 5, and the default ai_model.
  write_file(settings_path(), R"({"ai_model": "old", "timeout": 5})");
  ASSERT_NO_THROW(save_settings_to_file(Json{{"ai_provider", "llama"}}));
  EXPECT_EQ(read_file(settings_path()), system_lines("{\n  \"ai_provider\": \"llama\"\n}"));
  Json expected = default_settings();
  expected["ai_provider"] = "llama";
  EXPECT_EQ(load_settings(), expected);
}

// A file written on the other system, or by an editor there, reads the same.
TEST_F(Settings, FileWithEitherLineEndLoadsTheSame) {
  const std::string lf = "{\n  \"ai_provider\": \"llama\",\n  \"ai_model\": \"Модель\"\n}\n";
  for (const std::string& end : {std::string("\n"), std::string("\r\n")}) {
    std::string text;
    for (const char c : lf) text += c == '\n' ? end : std::string(1, c);
    write_file(settings_path(), text);
    const Json settings = load_settings();
    EXPECT_EQ(settings["ai_provider"], "llama") << (end.size() == 2 ? "CR LF" : "LF");
    EXPECT_EQ(settings["ai_model"], "Модель");
  }
}

TEST_F(Settings, ValueThatIsNotAMapIsWrittenAndLoadsAsDefaults) {
  // Sealing looks for ai_api_key only in a map, so a list passes through unchanged. The load then
  // parses it and turns it down for not being a map.
  ASSERT_NO_THROW(save_settings_to_file(Json::array({1, 2})));
  EXPECT_EQ(read_file(settings_path()), system_lines("[\n  1,\n  2\n]"));
  EXPECT_EQ(load_settings(), default_settings());
}

TEST_F(Settings, FailedSaveReturnsTheMessageAndLeavesNoScratchFile) {
  fs::create_directory(settings_path());  // rename cannot put a file over a folder
  try {
    save_settings_to_file(Json{{"ai_provider", "llama"}});
    // ADD_FAILURE records the failure without leaving the test, so the checks of the folder below
    // still run.
    ADD_FAILURE() << "saved over a folder";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("ai_settings.json"), std::string::npos);
  }
  // The folder standing in for the settings file is the one entry that may remain.
  EXPECT_TRUE(fs::is_directory(settings_path()));
  // No scratch file is left behind in the program folder.
  EXPECT_EQ(std::distance(fs::directory_iterator(program_folder()), fs::directory_iterator()), 1);
}

TEST_F(Settings, ReadOnlySettingsFileIsNotReplaced) {
  if (testing::runs_as_superuser()) GTEST_SKIP() << "root may write any file";
  write_file(settings_path(), R"({"ai_provider": "llama"})");
  // The program folder stays writable, so a bare rename would succeed; the refusal has to come
  // from the file's own mode.
  fs::permissions(settings_path(), fs::perms::owner_read);
  EXPECT_THROW(save_settings_to_file(Json{{"ai_provider", "openai"}}), std::runtime_error);
  EXPECT_EQ(read_file(settings_path()), R"({"ai_provider": "llama"})");
}

TEST_F(Settings, ApiKeyIsSealedInTheFileAndLoadsAsPlainText) {
  const std::string key = "sk-секрет-1234567890";
  ASSERT_NO_THROW(save_settings_to_file(Json{{"ai_provider", "openai"}, {"ai_api_key", key}}));
  const std::string written = read_file(settings_path());
  // The ASCII parts of the key are searched for because JSON would write them unchanged if the key
  // were stored plain.
  EXPECT_EQ(written.find("sk-"), std::string::npos);
  EXPECT_EQ(written.find("1234567890"), std::string::npos);
  const Json stored = Json::parse(written);
  EXPECT_TRUE(stored["ai_api_key"].get<std::string>().starts_with("enc:v1:"));
  EXPECT_EQ(load_settings()["ai_api_key"], key);
  // The key file is the user's own, outside the program folder.
  EXPECT_EQ(key_file_path(), home() / ".config" / "avans" / "key");
  EXPECT_EQ(mode_of(key_file_path()), 0600u);
  EXPECT_EQ(mode_of(key_file_path().parent_path()), 0700u);
  // Two seals of the same key differ (fresh nonce) and both open.
  ASSERT_NO_THROW(save_settings_to_file(Json{{"ai_api_key", key}}));
  // The second save reuses the key file, so the difference comes from the nonce alone.
  EXPECT_NE(Json::parse(read_file(settings_path()))["ai_api_key"], stored["ai_api_key"]);
  EXPECT_EQ(load_settings()["ai_api_key"], key);
}

TEST_F(Settings, PlainKeyFromAnOlderFileIsStillTheKey) {
  write_file(settings_path(), R"({"ai_api_key": "sk-plain"})");
  // Without the enc:v1: mark the value never reaches open_secret and is returned as it stands.
  EXPECT_EQ(load_settings()["ai_api_key"], "sk-plain");
  EXPECT_FALSE(fs::exists(key_file_path()));  // loading creates no key
}

TEST_F(Settings, KeyThatCannotBeOpenedLoadsAsEmptyText) {
  ASSERT_NO_THROW(save_settings_to_file(Json{{"ai_api_key", "sk-secret"}}));
  const std::string sealed = Json::parse(read_file(settings_path()))["ai_api_key"];
  // Each case stops open_secret at a later check. "***" does not decode. "AAAA" decodes to 3
  // bytes, fewer than the 40 of nonce and MAC. The sealed 9-byte secret takes 24 + 16 + 9 = 49
  // bytes, so its base64 ends in "=="; with "AAA=" there it decodes to 50 bytes and fails
  // authentication.
  struct Case {
    const char* what;
    std::string stored;
  } damaged[] = {
      {"not base64", "enc:v1:***"},
      {"too short", "enc:v1:AAAA"},
      {"tampered", sealed.substr(0, sealed.size() - 4) + "AAA="},
  };
  for (const Case& c : damaged) {
    write_file(settings_path(), Json{{"ai_api_key", c.stored}}.dump());
    EXPECT_EQ(load_settings()["ai_api_key"], "") << c.what;
  }
  // The undamaged value goes back first, so the empty result below can come only from the missing
  // key.
  write_file(settings_path(), Json{{"ai_api_key", sealed}}.dump());
  // Another user's key (or a lost key file): a new key cannot open the old value.
  fs::remove(key_file_path());
  EXPECT_EQ(load_settings()["ai_api_key"], "");
  // This save has to make a new key. The old value is then put back to show that a key of the
  // right length, but not the one that sealed it, also gives empty text.
  ASSERT_NO_THROW(save_settings_to_file(Json{{"ai_api_key", "sk-other"}}));
  write_file(settings_path(), Json{{"ai_api_key", sealed}}.dump());
  EXPECT_EQ(load_settings()["ai_api_key"], "");
}

TEST_F(Settings, EmptyOrNonTextKeyIsWrittenAsItCame) {
  ASSERT_NO_THROW(save_settings_to_file(Json{{"ai_api_key", ""}, {"other", 1}}));
  EXPECT_EQ(Json::parse(read_file(settings_path()))["ai_api_key"], "");
  // Null is not text, so it is neither sealed nor opened, and it counts as a present value that
  // the empty default does not replace. With nothing sealed in either save, no key file appears.
  ASSERT_NO_THROW(save_settings_to_file(Json{{"ai_api_key", nullptr}}));
  EXPECT_TRUE(load_settings()["ai_api_key"].is_null());
  EXPECT_FALSE(fs::exists(key_file_path()));
}

TEST_F(Settings, DamagedKeyFileIsReplacedOnTheNextSave) {
  // No save has run yet to make the key's folder, so the test makes it.
  fs::create_directories(key_file_path().parent_path());
  // Five bytes are not a whole key, so read_key returns nothing and obtain_key makes a new one of
  // 32 bytes. The load that follows proves that the key on disk is the one used for sealing.
  write_file(key_file_path(), "short");
  ASSERT_NO_THROW(save_settings_to_file(Json{{"ai_api_key", "sk-new"}}));
  EXPECT_EQ(fs::file_size(key_file_path()), 32u);
  EXPECT_EQ(load_settings()["ai_api_key"], "sk-new");
}

TEST_F(Settings, ConfigFolderFollowsXdgConfigHome) {
  const fs::path config = home() / "elsewhere";
  const testing::ScopedEnv absolute("XDG_CONFIG_HOME", path_to_utf8(config));
  ASSERT_NO_THROW(save_settings_to_file(Json{{"ai_api_key", "sk-x"}}));
  EXPECT_TRUE(fs::exists(config / "avans" / "key"));
  const testing::ScopedEnv relative("XDG_CONFIG_HOME", "relative/path");  // ignored: not absolute
  // The path is asked for again after the variable has changed, so one remembered from the save
  // above would fail here.
  EXPECT_EQ(key_file_path(), home() / ".config" / "avans" / "key");
}

}  // namespace
}  // namespace avans::settings
