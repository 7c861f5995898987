// Mending what OCR makes of a receipt's line before it is read: the ruble sign printed after
// amounts ("430.00 ₽", "430.00 Р", "430.00 руб.") taken out, so that an amount ends where
// the columns of an item line expect it; a quantity whose digit was read as its look-alike
// letter before the multiplication sign ("Зх 104.50" for "3 x 104.50") given its digit back;
// and names read partly in Latin look-alike letters ("CEBEPHAЯ", "Mолоко") written in the
// Cyrillic letters the rest of the line is in.
#pragma once

#include <string>
#include <string_view>

namespace avans::offline {

// The line with its ruble signs after amounts removed and a misread quantity digit mended.
// Code points in, code points out; nothing else of the line changes.
std::u32string mended_line(std::u32string_view line);

// A name as it is stored: in a line with Cyrillic letters, a word written wholly in Latin
// capitals that all look like Cyrillic ones (with 3 and 0 for З and О among them), or a word
// that mixes both scripts, is written in Cyrillic. Other Latin words ("IKEA", "Coffee") stay.
std::u32string cyrillic_name(std::u32string_view name);

}  // namespace avans::offline
