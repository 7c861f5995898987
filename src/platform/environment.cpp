#include "platform/environment.h"

#include <stdexcept>

namespace avans::platform {
namespace {

std::optional<ProgramPaths> g_paths;
const Environment* g_replacement = nullptr;

}  // namespace

void set_program_folder(const std::filesystem::path& base_dir) {
  std::error_code ec;
  std::filesystem::path base = std::filesystem::canonical(base_dir, ec);
  // canonical() fails for a folder that does not exist; the path is then only made absolute, with
  // links left unresolved.
  if (ec) base = std::filesystem::absolute(base_dir);
  g_paths = ProgramPaths{base,
                         base / "web",
                         base / "ai_settings.json",
                         base / "uploads",
                         base / "receipts.db",
                         base / "receipt_images"};
}

const ProgramPaths& program_paths() {
  if (!g_paths) throw std::logic_error("program folder is not set");
  return *g_paths;
}

const Environment& environment() {
  return g_replacement != nullptr ? *g_replacement : system_environment();
}

// Remembering the previous pointer lets scopes nest, provided they end in reverse order: the inner
// one's end brings back the outer's replacement.
ScopedEnvironment::ScopedEnvironment(const Environment& replacement) : previous_(g_replacement) {
  g_replacement = &replacement;
}

ScopedEnvironment::~ScopedEnvironment() { g_replacement = previous_; }

std::optional<std::string> variable(const char* name) { return environment().variable(name); }

}  // namespace avans::platform
