// The clock of the exports. Both name their files after the moment of saving (the reverse sheet
// by its local date, the template export by its date and time), so both read the time through
// this one seam: the program passes the system clock, a test a clock that stands still.
#pragma once

#include <chrono>
#include <functional>

namespace avans::exports {

using ExportClock = std::function<std::chrono::system_clock::time_point()>;

}  // namespace avans::exports
