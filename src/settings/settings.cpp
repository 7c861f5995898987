#include "settings/settings.h"

#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>

#include "common/json_parse.h"
#include "platform/environment.h"
#include "platform/replace_file.h"
#include "platform/text_files.h"
#include "settings/key_store.h"

namespace avans::settings {
namespace {

constexpr const char* kKeyName = "ai_api_key";

// The file's parsed value (its lines may end in LF or CR LF, both JSON whitespace), or nothing when
// it is missing, unreadable, not JSON or nested deeper than the program reads (copying such a value
// would overflow the stack). A leading byte-order mark is refused on purpose: the file is plain
// UTF-8, and the parser would otherwise skip the mark silently.
std::optional<Json> read_settings_file() {
  std::ifstream in(platform::program_paths().settings_path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream buffer;
  buffer << in.rdbuf();
  if (in.bad()) return std::nullopt;
  const std::string text = buffer.str();
  if (text.starts_with("\xEF\xBB\xBF")) return std::nullopt;
  Json value = parse_json_text(text);
  if (value.is_discarded()) return std::nullopt;
  return value;
}

// The seven keys first (the file's value where it has one), then the file's other keys.
Json merge_with_defaults(const Json& file) {
  Json merged = default_settings();
  for (auto& [key, value] : merged.items()) {
    if (auto it = file.find(key); it != file.end()) value = *it;
  }
  for (auto it = file.begin(); it != file.end(); ++it) {
    if (!merged.contains(it.key())) merged[it.key()] = *it;
  }
  return merged;
}

// A sealed key comes back as plain text; a plain key from an older file stays as it is.
void open_stored_key(Json& settings) {
  auto it = settings.find(kKeyName);
  if (it != settings.end() && it->is_string() && is_sealed(it->get_ref<const std::string&>()))
    *it = open_secret(it->get_ref<const std::string&>());
}

// Only a non-empty text is a secret worth sealing; any other value is written as it came.
Json seal_stored_key(const Json& data) {
  Json stored = data;
  if (!stored.is_object()) return stored;
  auto it = stored.find(kKeyName);
  if (it != stored.end() && it->is_string() && !it->get_ref<const std::string&>().empty())
    *it = seal_secret(it->get_ref<const std::string&>());
  return stored;
}

// The file is one a user may open in the system's editor: its lines end as the system's text
// files do. A JSON text has line breaks only between its values (inside strings they are
// escaped), so every one of them is a line end.
std::string with_system_line_ends(const std::string& text) {
  const std::string_view end = platform::text_line_end();
  if (end == "\n") return text;
  std::string out;
  out.reserve(text.size() + text.size() / 8);
  for (const char c : text) {
    if (c == '\n') {
      out += end;
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace

const Json& default_settings() {
  static const Json defaults = {
      {"ai_provider", "openai"},
      {"ai_api_key", ""},
      {"ai_model", "gpt-4o"},
      {"ai_endpoint", ""},
      {"ai_endpoint_lmstudio", "http://localhost:1234/v1"},
      {"ai_endpoint_llama", ""},
      {"timeout", 120},
  };
  return defaults;
}

Json load_settings() {
  // Loading never fails: whatever goes wrong with the file, the defaults stand in.
  try {
    const std::optional<Json> file = read_settings_file();
    if (!file || !file->is_object()) return default_settings();
    Json settings = merge_with_defaults(*file);
    open_stored_key(settings);
    return settings;
  } catch (...) {
    return default_settings();
  }
}

void save_settings_to_file(const Json& data) {
  const std::string text = with_system_line_ends(to_json_indented(seal_stored_key(data), 2));
  platform::replace_file(platform::program_paths().settings_path, text, 0600);
}

}  // namespace avans::settings
