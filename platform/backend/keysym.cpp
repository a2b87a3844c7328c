// The texts and names of the keysyms a keyboard sends.
#include "platform/backend/keysym.h"

#include <array>
#include <utility>

namespace {

// Picks the shortest UTF-8 form by range: the lead byte carries the top bits and each following
// byte six more. 0x20ac takes three bytes, e2 82 ac. Nothing is validated here; keysymCharacter
// already keeps out surrogates and values above 0x10ffff.
void appendUtf8(std::string& out, uint32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xc0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3f));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xe0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
        out += static_cast<char>(0x80 | (c & 0x3f));
    } else {
        out += static_cast<char>(0xf0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3f));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
        out += static_cast<char>(0x80 | (c & 0x3f));
    }
}

// The character a keysym stands for; 0 for none.
uint32_t keysymCharacter(uint32_t keysym) {
    // Latin-1 keysyms equal their code points. The gap from 0x7f to 0x9f holds control codes,
    // which are no keysyms.
    if ((keysym >= 0x20 && keysym <= 0x7e) || (keysym >= 0xa0 && keysym <= 0xff)) return keysym;
    // Unicode keysyms are the code point plus 0x01000000, so 0x010020ac gives 0x20ac. Those below
    // 0x01000100 fall through to 0, as Latin-1 has its own keysyms.
    if (keysym >= 0x01000100 && keysym <= 0x0110ffff) {
        const uint32_t c = keysym - 0x01000000;
        // Surrogates are not characters and have no valid UTF-8 form.
        return c >= 0xd800 && c <= 0xdfff ? 0 : c;
    }
    // The digits are consecutive in both sets: 0xffb7 gives '0' + 7, which is '7'.
    if (keysym >= 0xffb0 && keysym <= 0xffb9) return '0' + (keysym - 0xffb0);  // KP_0 .. KP_9
    switch (keysym) {
    case 0xff08: return 0x08;  // BackSpace
    case 0xff09: return 0x09;  // Tab
    case 0xff0d: return 0x0d;  // Return
    case 0xff1b: return 0x1b;  // Escape
    case 0xffff: return 0x7f;  // Delete
    case 0xff80: return ' ';   // KP_Space
    case 0xff89: return 0x09;  // KP_Tab
    case 0xff8d: return 0x0d;  // KP_Enter
    case 0xffaa: return '*';
    case 0xffab: return '+';
    case 0xffac: return ',';
    case 0xffad: return '-';
    case 0xffae: return '.';
    case 0xffaf: return '/';
    case 0xffbd: return '=';
    default: return 0;
    }
}

// The size must match the rows. A larger one would leave entries of 0 and a null name, and
// keysymName(0) would then build a string from null. The rows are not sorted by keysym, so a
// binary search would miss some.
constexpr std::array<std::pair<uint32_t, const char*>, 78> kNames{{
    {0x0020, "space"},
    {0xff08, "BackSpace"},
    {0xff09, "Tab"},
    {0xff0d, "Return"},
    {0xff13, "Pause"},
    {0xff14, "Scroll_Lock"},
    {0xff1b, "Escape"},
    {0xff50, "Home"},
    {0xff51, "Left"},
    {0xff52, "Up"},
    {0xff53, "Right"},
    {0xff54, "Down"},
    {0xff55, "Page_Up"},
    {0xff56, "Page_Down"},
    {0xff57, "End"},
    {0xff61, "Print"},
    {0xff63, "Insert"},
    {0xff67, "Menu"},
    {0xff7f, "Num_Lock"},
    {0xff80, "KP_Space"},
    {0xff89, "KP_Tab"},
    {0xff8d, "KP_Enter"},
    {0xff95, "KP_Home"},
    {0xff96, "KP_Left"},
    {0xff97, "KP_Up"},
    {0xff98, "KP_Right"},
    {0xff99, "KP_Down"},
    {0xff9a, "KP_Page_Up"},
    {0xff9b, "KP_Page_Down"},
    {0xff9c, "KP_End"},
    {0xff9d, "KP_Begin"},
    {0xff9e, "KP_Insert"},
    {0xff9f, "KP_Delete"},
    {0xffaa, "KP_Multiply"},
    {0xffab, "KP_Add"},
    {0xffac, "KP_Separator"},
    {0xffad, "KP_Subtract"},
    {0xffae, "KP_Decimal"},
    {0xffaf, "KP_Divide"},
    {0xffbd, "KP_Equal"},
    {0xffbe, "F1"},
    {0xffbf, "F2"},
    {0xffc0, "F3"},
    {0xffc1, "F4"},
    {0xffc2, "F5"},
    {0xffc3, "F6"},
    {0xffc4, "F7"},
    {0xffc5, "F8"},
    {0xffc6, "F9"},
    {0xffc7, "F10"},
    {0xffc8, "F11"},
    {0xffc9, "F12"},
    {0xffe1, "Shift_L"},
    {0xffe2, "Shift_R"},
    {0xffe3, "Control_L"},
    {0xffe4, "Control_R"},
    {0xffe5, "Caps_Lock"},
    {0xffe7, "Meta_L"},
    {0xffe8, "Meta_R"},
    {0xffe9, "Alt_L"},
    {0xffea, "Alt_R"},
    {0xffeb, "Super_L"},
    {0xffec, "Super_R"},
    {0xffff, "Delete"},
    {0xfe03, "ISO_Level3_Shift"},
    {0xfe0a, "ISO_Next_Group"},
    {0xff20, "Multi_key"},
    {0xff7e, "Mode_switch"},
    {0xffb0, "KP_0"},
    {0xffb1, "KP_1"},
    {0xffb2, "KP_2"},
    {0xffb3, "KP_3"},
    {0xffb4, "KP_4"},
    {0xffb5, "KP_5"},
    {0xffb6, "KP_6"},
    {0xffb7, "KP_7"},
    {0xffb8, "KP_8"},
    {0xffb9, "KP_9"},
}};

}  // namespace

std::string keysymText(uint32_t keysym) {
    std::string text;
    // 0 means no character, so a NUL is never appended and the text stays empty.
    if (const uint32_t c = keysymCharacter(keysym)) appendUtf8(text, c);
    return text;
}

std::string keysymName(uint32_t keysym) {
    // A linear scan in which the first match wins. Some keys have both a name and a text: 0xff8d
    // gives "KP_Enter" here and a carriage return from keysymText.
    for (const auto& [sym, name] : kNames)
        if (sym == keysym) return name;
    return {};
}
