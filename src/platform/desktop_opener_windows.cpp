// clang-format off
#include <windows.h>
#include <shellapi.h>
// clang-format on

#include <cstdint>

#include "platform/desktop_opener.h"
#include "platform/windows_support.h"

namespace avans::platform {

// ShellExecuteW with the "open" verb hands the file to the program registered for its kind
// (Excel or LibreOffice for a workbook, Explorer for a folder) and returns without waiting.
std::string open_with_desktop(const std::filesystem::path& target) {
  const HINSTANCE result =
      ShellExecuteW(nullptr, L"open", target.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
  const auto code = reinterpret_cast<std::intptr_t>(result);
  if (code > 32) return {};
  if (code == SE_ERR_NOASSOC) return "Не удалось открыть: для таких файлов не выбрана программа";
  return "Не удалось открыть: " + windows::system_message(GetLastError());
}

}  // namespace avans::platform
