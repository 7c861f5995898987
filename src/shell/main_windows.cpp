// The desktop program's entry on Windows. The program is of the GUI subsystem (-mwindows), so
// no console window opens beside the browser's, and it is entered through wmain (-municode):
// the C runtime then never converts the command line through the ANSI code page, which would
// garble Cyrillic. The program reads no arguments.
#include "shell/main.h"

int wmain(int, wchar_t**) { return avans::shell::run_program(); }
