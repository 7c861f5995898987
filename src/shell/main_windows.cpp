// The desktop program's entry on Windows. The program is of the GUI subsystem (-mwindows), so
// no console window opens beside the browser's, and it is entered through wmain (-municode):
// the C runtime then never converts the command line through the ANSI code page, which would
// garble Cyrillic. The program reads no arguments.
//
// Such a program has no console, and its standard error goes nowhere: a start-up failure (a
// database that cannot be opened, the port held by another copy, no browser) is shown in a
// message box, in the program's own Russian words, or the user would see nothing happen at all.
#include <windows.h>

#include <string>

#include "platform/windows_support.h"
#include "shell/main.h"

namespace {

void show_in_message_box(const std::string& message) {
  const std::wstring text = avans::platform::windows::to_wide(message);
  const std::wstring title = avans::platform::windows::to_wide("Авансовые отчёты");
  MessageBoxW(nullptr, text.c_str(), title.c_str(), MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
}

}  // namespace

int wmain(int, wchar_t**) {
  return avans::shell::run_program({show_in_message_box, show_in_message_box});
}
