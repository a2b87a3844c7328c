// X keysyms, which both desktop back ends report keys by: what a key types, and its name.
#pragma once

#include <cstdint>
#include <string>

// The text the keysym types, in UTF-8 (Latin-1 and Unicode keysyms; the older non-Latin ranges
// type nothing here), the keypad's digits and
// signs, Return, Tab, BackSpace, Escape, Delete); empty for keys that type nothing.
std::string keysymText(uint32_t keysym);
// The keysym's X name for keys that type no printable text ("Insert", "KP_Home", "Shift_L",
// "space", "F5"); empty for the others and for keysyms this table does not know.
std::string keysymName(uint32_t keysym);
