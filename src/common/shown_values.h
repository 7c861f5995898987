// How the program's messages for the user write a date and an amount of money, the way the
// pages show them: a date as ДД.ММ.ГГГГ whatever form it was typed or stored in, and rubles with
// their digits grouped by three and a decimal comma ("1 140,00"). The groups are parted by a
// no-break space, so a page never wraps a sum inside its digits.
#pragma once

#include <string>
#include <string_view>

namespace avans {

// The date as ДД.ММ.ГГГГ when the text (blanks around it allowed) reads as one
// (common/calendar_date.h); otherwise the text as it stands.
std::string shown_date(std::string_view text);

// "1 140,00", "0,30", "-12 345 678,90": rounded to kopecks, two decimals always.
std::string shown_rubles(double rubles);

}  // namespace avans
