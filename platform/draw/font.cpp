// The toolkit's one text font: chosen by fontconfig, rendered by FreeType into coverage masks.
#include "platform/draw/font.h"

#include "platform/draw/canvas.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_SIZES_H
#include FT_FONT_FORMATS_H
#include <fontconfig/fontconfig.h>
#include <sys/mman.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <optional>
#include <unordered_map>

namespace {

// 13 pixels per em: the size the toolkit's layouts were drawn for (13 points at 72 dpi). At a
// larger scale the outlines are rendered at 13 × scale pixels (rounded), sharp, never enlarged.
constexpr FT_UInt kPixelsPerEm = 13;

// Hinted outlines (the face's own hinting, or FreeType's default for it), anti-aliased.
constexpr FT_Int32 kLoadFlags = FT_LOAD_DEFAULT | FT_LOAD_TARGET_NORMAL;

constexpr char32_t kReplacement = 0xFFFD;

// The characters the toolkit's texts are written in, printable ASCII: the fonts are sorted by
// how well they cover these, and the line holds every one of their glyphs.
constexpr char32_t kFirstLatin = 0x20;
constexpr char32_t kLastLatin = 0x7E;

struct LibraryDone {
    void operator()(FT_Library library) const { FT_Done_FreeType(library); }
};
struct FaceDone {
    void operator()(FT_Face face) const { FT_Done_Face(face); }
};
struct ConfigDestroyer {
    void operator()(FcConfig* config) const { FcConfigDestroy(config); }
};
struct PatternDestroyer {
    void operator()(FcPattern* pattern) const { FcPatternDestroy(pattern); }
};
struct FontSetDestroyer {
    void operator()(FcFontSet* set) const { FcFontSetDestroy(set); }
};
struct CharSetDestroyer {
    void operator()(FcCharSet* set) const { FcCharSetDestroy(set); }
};
using LibraryPtr = std::unique_ptr<FT_LibraryRec_, LibraryDone>;
using FacePtr = std::unique_ptr<FT_FaceRec_, FaceDone>;
using ConfigPtr = std::unique_ptr<FcConfig, ConfigDestroyer>;
using PatternPtr = std::unique_ptr<FcPattern, PatternDestroyer>;
using FontSetPtr = std::unique_ptr<FcFontSet, FontSetDestroyer>;
using CharSetPtr = std::unique_ptr<FcCharSet, CharSetDestroyer>;

// One pixel size of a face: FreeType's size object, owned by the face.
struct FaceSize {
    FT_UInt pixels = 0;
    FT_Size size = nullptr;
};

// One font of fontconfig's sorted list. Its face is opened when a character first needs it.
struct Candidate {
    FontSource source;
    FcPattern* pattern = nullptr;  // in the sorted set, while the list is held
    FacePtr face;
    bool tried = false;           // opened, or found unusable
    bool remapsLatin = false;     // draws other signs (dingbats, Greek) for Latin letters
    std::vector<FaceSize> sizes;  // made when first asked for
    // Hinted advances by pixel size (high half) and glyph (low half), or kCannotLoad: measuring
    // a text needs only these, and hinting a glyph again to learn its advance costs the most.
    std::unordered_map<uint64_t, FT_Pos> advances;
};

// The line at one pixel size, from the first font's face.
struct Line {
    FT_UInt pixels = 0;
    int ascent = 0;  // pixels from the top of a line to the baseline
    int height = 0;  // pixels from the top of a line to its bottom
};

// A glyph to draw: the font it comes from and its index there.
struct Glyph {
    Candidate* font = nullptr;
    FT_UInt index = 0;
};

constexpr int kNoFont = -1;
// A kept advance that says the glyph cannot be loaded at that size; no glyph advances so far back.
constexpr FT_Pos kCannotLoad = std::numeric_limits<FT_Pos>::min();
constexpr int kNotChosen = -2;

// The open font: fontconfig's fonts for sans-serif in its order, the ones opened so far, and
// which one draws each character met. Members are destroyed in reverse order, so the faces go
// before their library and the sorted set before the configuration that holds its fonts.
// Fontconfig's list, which keeps its caches of every font in memory (0.9 MiB with Debian's Noto
// fonts), is let go once the font is open and printable ASCII's fonts are chosen; a character
// met later that the fonts opened so far cannot settle reads it again, once.
struct OpenFont {
    LibraryPtr library;
    ConfigPtr config;
    FontSetPtr sorted;
    bool listLost = false;                     // read again, and not as it was: no more choices
    std::vector<Candidate> candidates;         // as sorted
    int first = 0;                             // the font of the Latin letters, which sets the line
    std::array<int, 128> asciiChoice{};        // candidate by character; kNotChosen until met
    std::unordered_map<char32_t, int> choice;  // the same for the other characters
    std::vector<Line> lines;                   // by pixel size, made when first asked for
    std::vector<char32_t> missing;             // characters no font has, not named yet
    // Text widths measured so far, by pixel size and text: a layout asks for its labels' widths
    // again and again, and each measure hints every glyph anew (FreeType keeps no glyphs).
    std::unordered_map<std::string, int> widths;
};
std::optional<OpenFont> g_font;

// Fontconfig does not survive running out of memory while it reads its configuration: the
// substitution after a half-read one crashes. It starts only where 4 MiB of address space are
// free (it takes under 1 MiB), which a limit (ulimit -v) may leave not.
bool roomToSpare() {
    constexpr size_t kRoom = size_t{4} << 20;
    void* room = mmap(nullptr, kRoom, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (room == MAP_FAILED) return false;
    munmap(room, kRoom);
    return true;
}

// Fontconfig's fonts for the generic sans-serif family, best first, sorted by how well they
// cover printable ASCII before their family or the locale's language: a font that lacks Latin
// letters (Droid Sans Fallback, which fontconfig prefers in Chinese and Japanese locales) comes
// after every one that has them. The list is not trimmed: trimming merges every font's
// character set, which costs more at start than walking the list for a rare character later.
// Read again later, the list must be the one read first, font by font.
bool sortSansSerif(OpenFont& font) {
    font.config.reset(FcInitLoadConfigAndFonts());
    if (!font.config) return false;
    PatternPtr pattern(FcPatternCreate());
    CharSetPtr latin(FcCharSetCreate());
    if (!pattern || !latin) return false;
    for (char32_t c = kFirstLatin; c <= kLastLatin; ++c) {
        if (!FcCharSetAddChar(latin.get(), c)) return false;
    }
    if (!FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>("sans-serif")) ||
        !FcPatternAddBool(pattern.get(), FC_SCALABLE, FcTrue) ||
        !FcPatternAddCharSet(pattern.get(), FC_CHARSET, latin.get()) ||
        !FcConfigSubstitute(font.config.get(), pattern.get(), FcMatchPattern)) {
        return false;
    }
    FcDefaultSubstitute(pattern.get());
    FcResult result = FcResultNoMatch;
    font.sorted.reset(FcFontSort(font.config.get(), pattern.get(), FcFalse, nullptr, &result));
    if (!font.sorted) return false;
    const bool first = font.candidates.empty();
    const size_t count = static_cast<size_t>(std::max(0, font.sorted->nfont));
    if (first) font.candidates.resize(count);
    if (count != font.candidates.size()) return false;
    for (size_t i = 0; i < count; ++i) {
        FcPattern* listed = font.sorted->fonts[i];
        FontSource source;
        FcChar8* file = nullptr;
        if (FcPatternGetString(listed, FC_FILE, 0, &file) == FcResultMatch && file != nullptr) {
            source.file = reinterpret_cast<const char*>(file);
        }
        int index = 0;
        if (FcPatternGetInteger(listed, FC_INDEX, 0, &index) == FcResultMatch && index >= 0) {
            source.index = index;
        }
        Candidate& candidate = font.candidates[i];
        if (first) {
            candidate.source = source;
        } else if (source.file != candidate.source.file || source.index != candidate.source.index) {
            return false;
        }
        candidate.pattern = listed;
    }
    return count > 0;
}

// Lets fontconfig's list and configuration go; the fonts' files and faces stay.
void releaseList(OpenFont& font) {
    for (Candidate& candidate : font.candidates) candidate.pattern = nullptr;
    font.sorted.reset();
    font.config.reset();
}

// Fontconfig's list, read again where it was let go; false where it is not the same any more.
bool holdList(OpenFont& font) {
    if (font.sorted) return true;
    if (font.listLost) return false;
    if (!roomToSpare() || !sortSansSerif(font)) {
        releaseList(font);
        font.listLost = true;
        return false;
    }
    return true;
}

// FreeType's words for an error. Its libraries are usually built without them, so the words
// come from its error header, which lists every error for a switch like this one.
std::string describe(FT_Error error) {
// clang-format off
#undef FTERRORS_H_
#define FT_ERROR_START_LIST switch (FT_ERROR_BASE(error)) {
#define FT_ERRORDEF(e, v, s) case v: return s;
#define FT_ERROR_END_LIST }
// clang-format on
#include FT_ERRORS_H
    return "FreeType error " + std::to_string(error);
}

// 26.6 fixed point to whole pixels, to the nearest and up.
int roundPixels(FT_Pos value) { return static_cast<int>((value + 32) >> 6); }
int ceilPixels(FT_Pos value) { return static_cast<int>((value + 63) >> 6); }

// The next code point of UTF-8 text at `pos`, advancing `pos` past it. Malformed input never
// stops the line: each maximal ill-formed part (a stray byte, a sequence cut short, an overlong
// or surrogate form, a value past U+10FFFF) becomes one U+FFFD, the way browsers show it.
char32_t nextCodePoint(std::string_view text, size_t& pos) {
    const auto byteAt = [&text](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byteAt(pos++);
    if (lead < 0x80) {
        return lead;
    }
    int more = 0;
    char32_t value = 0;
    // The allowed range of the second byte excludes overlong forms, surrogates and values
    // past U+10FFFF; every later byte is a plain continuation byte.
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        more = 1;
        value = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        more = 2;
        value = lead & 0x0F;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        more = 3;
        value = lead & 0x07;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return kReplacement;  // a continuation byte without a lead, or a byte UTF-8 never uses
    }
    for (int i = 0; i < more; ++i) {
        if (pos >= text.size()) {
            return kReplacement;
        }
        const unsigned char next = byteAt(pos);
        if (next < low || next > high) {
            return kReplacement;  // the offending byte starts the next character
        }
        value = (value << 6) | (next & 0x3F);
        ++pos;
        low = 0x80;
        high = 0xBF;
    }
    return value;
}

bool isControl(char32_t c) { return c < 0x20 || (c >= 0x7F && c < 0xA0); }

// The candidate's file and face index, as fontconfig named them.
const FontSource& sourceOf(const Candidate& candidate) { return candidate.source; }

// A font that draws other signs where Latin letters belong: a symbol font by its character map,
// or a PostScript font whose glyph names say that its "A" is something else (URW's D050000L maps
// the ASCII letters to dingbats, Standard Symbols PS to Greek, both under Unicode's codes).
// TrueType fonts' names are not read, which would load their whole name table; their symbol
// fonts have a symbol character map.
bool drawsOtherSignsForLatin(const Candidate& candidate) {
    FcBool symbol = FcFalse;
    if (candidate.pattern != nullptr &&
        FcPatternGetBool(candidate.pattern, FC_SYMBOL, 0, &symbol) == FcResultMatch && symbol) {
        return true;
    }
    FT_Face face = candidate.face.get();
    if (face->charmap != nullptr && face->charmap->encoding == FT_ENCODING_MS_SYMBOL) return true;
    const char* format = FT_Get_Font_Format(face);
    if (format == nullptr || (std::strcmp(format, "CFF") != 0 && std::strcmp(format, "Type 1") != 0) ||
        !FT_HAS_GLYPH_NAMES(face)) {
        return false;
    }
    const FT_UInt glyph = FT_Get_Char_Index(face, 'A');
    char name[16] = "";
    if (glyph == 0 || FT_Get_Glyph_Name(face, glyph, name, sizeof name) != 0) return false;
    return std::strcmp(name, "A") != 0;
}

// Opens the candidate's face the first time it is asked for. False where it cannot be used (a
// file FreeType cannot read, a font without outlines), with the reason in *problem where given.
bool openCandidate(const OpenFont& font, Candidate& candidate, std::string* problem = nullptr) {
    if (candidate.tried) return candidate.face != nullptr;
    candidate.tried = true;
    const FontSource& source = sourceOf(candidate);
    const auto unusable = [problem](const std::string& why) {
        if (problem != nullptr) *problem = why;
        return false;
    };
    FcBool scalable = FcTrue;
    if (candidate.pattern != nullptr &&
        FcPatternGetBool(candidate.pattern, FC_SCALABLE, 0, &scalable) == FcResultMatch && !scalable) {
        return unusable(source.file + " is not scalable");
    }
    if (source.file.empty()) return unusable("fontconfig named a font without a file");
    FT_Face face = nullptr;
    if (const FT_Error failed = FT_New_Face(font.library.get(), source.file.c_str(), source.index, &face);
        failed != 0) {
        return unusable("FreeType cannot read " + source.file + ": " + describe(failed));
    }
    candidate.face.reset(face);
    if (!FT_IS_SCALABLE(face)) {
        candidate.face.reset();
        return unusable(source.file + " is not scalable");
    }
    candidate.remapsLatin = drawsOtherSignsForLatin(candidate);
    return true;
}

// The first font in fontconfig's order that has the character (by its character set, and by
// the face itself), kNoFont where none does. Latin-1's characters other than the spaces are
// never taken from a font that draws other signs for them.
int chooseFont(OpenFont& font, char32_t c) {
    if (!holdList(font)) return kNoFont;
    for (size_t i = 0; i < font.candidates.size(); ++i) {
        Candidate& candidate = font.candidates[i];
        if (candidate.tried && !candidate.face) continue;
        FcCharSet* charset = nullptr;
        if (FcPatternGetCharSet(candidate.pattern, FC_CHARSET, 0, &charset) != FcResultMatch ||
            !FcCharSetHasChar(charset, c) || !openCandidate(font, candidate)) {
            continue;
        }
        const bool blank = c == U' ' || c == 0xA0;
        if ((c <= 0xFF && !blank && candidate.remapsLatin) ||
            FT_Get_Char_Index(candidate.face.get(), c) == 0) {
            continue;
        }
        return static_cast<int>(i);
    }
    return kNoFont;
}

// The font that draws the character, chosen when it is first met; kNoFont where no installed
// font has it, and then the character is noted to be named on standard error (unless `note` is
// false: then it is looked for again when next met).
int fontFor(OpenFont& font, char32_t c, bool note = true) {
    int* slot = nullptr;
    if (c < font.asciiChoice.size()) {
        slot = &font.asciiChoice[c];
    } else {
        slot = &font.choice.try_emplace(c, kNotChosen).first->second;
    }
    if (*slot == kNotChosen) {
        const int chosen = chooseFont(font, c);
        if (chosen == kNoFont && !note) return kNoFont;
        *slot = chosen;
        if (chosen == kNoFont && !isControl(c)) font.missing.push_back(c);
    }
    return *slot;
}

// The glyph that draws the character: from the first font that has it, or, where none does,
// the first font's own sign for a missing glyph (a box).
Glyph glyphFor(OpenFont& font, char32_t c) {
    const int chosen = fontFor(font, c);
    if (chosen == kNoFont) return {&font.candidates[static_cast<size_t>(font.first)], 0};
    Candidate& candidate = font.candidates[static_cast<size_t>(chosen)];
    return {&candidate, FT_Get_Char_Index(candidate.face.get(), c)};
}

// The code point as UTF-8.
std::string utf8(char32_t c) {
    std::string out;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    return out;
}

// Names on one line of standard error the characters just met that no installed font has.
// Each character is named once while the font is open (a run opens it once), however often it
// is drawn. Printable ASCII, the alphabet of the toolkit's texts, is looked up when the font
// opens, so the first line names all of it that no font has: a machine without Latin letters
// hears of them once rather than label by label.
void reportMissing(OpenFont& font) {
    if (font.missing.empty()) return;
    std::vector<char32_t>& missing = font.missing;
    std::sort(missing.begin(), missing.end());
    missing.erase(std::unique(missing.begin(), missing.end()), missing.end());
    const auto code = [](char32_t c) {
        char text[16];
        std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(c));
        return std::string(text);
    };
    std::string line = "pellmark: no installed font has ";
    for (size_t i = 0; i < missing.size();) {
        size_t last = i;  // runs of three or more are written as a range
        while (last + 1 < missing.size() && missing[last + 1] == missing[last] + 1) ++last;
        line += i == 0 ? "" : ", ";
        if (last >= i + 2) {
            line += code(missing[i]) + "-" + code(missing[last]);
        } else {
            last = i;
            line += code(missing[i]) + " \"" + utf8(missing[i]) + "\"";
        }
        i = last + 1;
    }
    line += missing.size() == 1 ? "; it shows as a box\n" : "; they show as boxes\n";
    std::fputs(line.c_str(), stderr);
    missing.clear();
}

// The face's size at the pixel size, made the first time (a size that cannot be made is not
// tried again) and active for the glyphs it loads next.
FT_Error useSize(Candidate& candidate, FT_UInt pixels) {
    FT_Face face = candidate.face.get();
    for (const FaceSize& made : candidate.sizes) {
        if (made.pixels != pixels) continue;
        if (made.size == nullptr) return FT_Err_Invalid_Pixel_Size;
        if (face->size != made.size) FT_Activate_Size(made.size);
        return 0;
    }
    FaceSize made{pixels, nullptr};
    if (const FT_Error failed = FT_New_Size(face, &made.size); failed != 0) return failed;
    FT_Activate_Size(made.size);
    if (const FT_Error failed = FT_Set_Pixel_Sizes(face, 0, pixels); failed != 0) {
        FT_Done_Size(made.size);
        candidate.sizes.push_back({pixels, nullptr});
        return failed;
    }
    candidate.sizes.push_back(made);
    return 0;
}

uint64_t advanceKey(FT_UInt pixels, FT_UInt glyph) { return uint64_t{pixels} << 32 | glyph; }

// Keeps the glyph's advance at the pixel size, where there is memory for it.
void keepAdvance(Candidate& candidate, FT_UInt pixels, FT_UInt glyph, FT_Pos advance) {
    try {
        candidate.advances.emplace(advanceKey(pixels, glyph), advance);
    } catch (const std::bad_alloc&) {}
}

// How far the hinted glyphs of printable ASCII reach above and below the baseline at the pixel
// size, in whole pixels as they are rendered (the outline's box rounded outward), each from the
// font that draws it (so the first line also chooses their fonts, and notes those none has).
// Hinting a TrueType glyph costs ten times loading its outline as drawn, and moves its box's
// edges by at most two pixels (the worst of DejaVu, Liberation, Noto and Droid at 13 to 52
// pixels), so a TrueType glyph is hinted only where its plain outline comes within three pixels
// of the line's edge found so far.
struct Reach {
    int above = 0;
    int below = 0;
};
constexpr int kHintingMoves = 3;
Reach latinReach(OpenFont& font, FT_UInt pixels, Reach reach) {
    const auto boxOf = [](FT_GlyphSlot slot, int& above, int& below) {
        FT_Pos top = slot->metrics.horiBearingY;
        FT_Pos bottom = slot->metrics.horiBearingY - slot->metrics.height;
        if (slot->format == FT_GLYPH_FORMAT_OUTLINE) {
            if (slot->outline.n_points == 0) return false;
            FT_BBox box{};
            FT_Outline_Get_CBox(&slot->outline, &box);
            top = box.yMax;
            bottom = box.yMin;
        }
        above = ceilPixels(top);
        below = -static_cast<int>(bottom >> 6);  // floor, negated
        return true;
    };
    for (char32_t c = kFirstLatin + 1; c <= kLastLatin; ++c) {
        const int chosen = fontFor(font, c);
        if (chosen == kNoFont) continue;
        Candidate& candidate = font.candidates[static_cast<size_t>(chosen)];
        FT_Face face = candidate.face.get();
        const FT_UInt glyph = FT_Get_Char_Index(face, c);
        if (useSize(candidate, pixels) != 0) continue;
        int above = 0;
        int below = 0;
        const char* format = FT_Get_Font_Format(face);
        if (format != nullptr && std::strcmp(format, "TrueType") == 0) {
            if (FT_Load_Glyph(face, glyph, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0 ||
                !boxOf(face->glyph, above, below) ||
                (above + kHintingMoves <= reach.above && below + kHintingMoves <= reach.below)) {
                continue;
            }
        }
        if (FT_Load_Glyph(face, glyph, kLoadFlags) != 0) continue;
        keepAdvance(candidate, pixels, glyph, face->glyph->advance.x);
        if (!boxOf(face->glyph, above, below)) continue;
        reach.above = std::max(reach.above, above);
        reach.below = std::max(reach.below, below);
    }
    return reach;
}

// The line at the pixel size, from the first font's face: its ascender above the baseline and
// its descender below, each scaled to the size and rounded to the nearest pixel, and grown where
// a hinted glyph of printable ASCII reaches past them, so that none is cut. DejaVu Sans gives
// 12 + 3 = 15 at 13 pixels, the line the layouts were drawn for, and its glyphs stay within it;
// URW's Nimbus Sans has an ascender of 9 pixels there and capitals that reach 10. The hinted
// size metrics would not do: they round both outward (13 + 4 = 17 for DejaVu Sans, too tall),
// and their line spacing (15) under their 13-pixel ascent cuts descenders off.
std::optional<Line> lineAt(OpenFont& font, FT_UInt pixels, FT_Error* failure = nullptr) {
    for (const Line& line : font.lines) {
        if (line.pixels == pixels) return line;
    }
    Candidate& first = font.candidates[static_cast<size_t>(font.first)];
    if (const FT_Error failed = useSize(first, pixels); failed != 0) {
        if (failure != nullptr) *failure = failed;
        return std::nullopt;
    }
    FT_Face face = first.face.get();
    const FT_Fixed yScale = face->size->metrics.y_scale;
    Line line;
    line.pixels = pixels;
    const int ascender = roundPixels(FT_MulFix(face->ascender, yScale));
    const int descender = roundPixels(-FT_MulFix(face->descender, yScale));
    const Reach reach = latinReach(font, pixels, {ascender, descender});
    line.ascent = reach.above;
    line.height = std::max(1, reach.above + reach.below);
    font.lines.push_back(line);
    return line;
}

// The line at the scale (13 × scale pixels per em, rounded; the scale in 120ths), or at 13
// pixels per em where that size cannot be made; nothing while no font is open.
std::optional<Line> lineFor(int scale) {
    if (!g_font) return std::nullopt;
    const FT_UInt pixels = static_cast<FT_UInt>(
        pixelLength(static_cast<int>(kPixelsPerEm), std::clamp(scale, kMinScaleUnits, kMaxScaleUnits)));
    std::optional<Line> line = lineAt(*g_font, pixels);
    return line ? line : lineAt(*g_font, kPixelsPerEm);
}

// Lays the text out on one line at the pixel size: loads each glyph into its face's slot and
// calls place(slot, x) with the pixel column of its origin. Glyphs advance by their hinted
// widths, closed up by their face's kerning between neighbours of one face. Returns the line's
// width in pixels. Only measuring (no place), a glyph whose advance is kept is not loaded.
template <bool kMeasuring, typename Place>
int layOut(OpenFont& font, std::string_view text, FT_UInt pixels, Place&& place) {
    FT_Pos pen = 0;
    Glyph previous;
    size_t pos = 0;
    while (pos < text.size()) {
        const Glyph glyph = glyphFor(font, nextCodePoint(text, pos));
        FT_Face face = glyph.font->face.get();
        if (useSize(*glyph.font, pixels) != 0) {
            previous = {};  // a glyph the face cannot give takes no room
            continue;
        }
        FT_Pos advance = kCannotLoad;
        const auto kept = kMeasuring ? glyph.font->advances.find(advanceKey(pixels, glyph.index))
                                     : glyph.font->advances.end();
        if (kept != glyph.font->advances.end()) {
            advance = kept->second;
        } else {
            if (FT_Load_Glyph(face, glyph.index, kLoadFlags) == 0) advance = face->glyph->advance.x;
            keepAdvance(*glyph.font, pixels, glyph.index, advance);
        }
        if (advance == kCannotLoad) {
            previous = {};
            continue;
        }
        if (previous.font == glyph.font && previous.index != 0 && FT_HAS_KERNING(face)) {
            FT_Vector delta{};
            if (FT_Get_Kerning(face, previous.index, glyph.index, FT_KERNING_DEFAULT, &delta) == 0) {
                pen += delta.x;
            }
        }
        if constexpr (!kMeasuring) place(face->glyph, roundPixels(pen));
        pen += advance;
        previous = glyph;
    }
    reportMissing(font);
    return std::max(0, ceilPixels(pen));
}

// The text's width on one line at the pixel size, as layOut gives it, measured once. Texts that
// change (a count, a clock) would grow the kept widths without end, so past a few hundred they
// are let go and measured again as they come.
int widthAt(OpenFont& font, std::string_view text, FT_UInt pixels) {
    constexpr size_t kKeptWidths = 512;
    std::string key;
    try {
        key.assign(reinterpret_cast<const char*>(&pixels), sizeof pixels);
        key.append(text);
        if (const auto kept = font.widths.find(key); kept != font.widths.end()) return kept->second;
    } catch (const std::bad_alloc&) {
        key.clear();  // no room to keep it: measured each time
    }
    const int width = layOut<true>(font, text, pixels, [](FT_GlyphSlot, int) {});
    if (key.empty()) return width;
    try {
        if (font.widths.size() >= kKeptWidths) font.widths.clear();
        font.widths.emplace(std::move(key), width);
    } catch (const std::bad_alloc&) {}
    return width;
}

// Adds the rendered glyph in the slot to the image with its origin at (originX, baseline),
// keeping whatever falls outside the image out. Overlapping glyphs keep the stronger coverage.
void blit(const FT_GlyphSlotRec& slot, int originX, int baseline, TextImage& image) {
    const FT_Bitmap& bitmap = slot.bitmap;
    const bool gray = bitmap.pixel_mode == FT_PIXEL_MODE_GRAY;
    const bool mono = bitmap.pixel_mode == FT_PIXEL_MODE_MONO;
    if ((!gray && !mono) || bitmap.buffer == nullptr) {
        return;
    }
    const int rows = static_cast<int>(bitmap.rows);
    const int columns = static_cast<int>(bitmap.width);
    // The pitch steps one row down; a negative pitch means the rows are stored bottom first.
    const unsigned char* topRow = bitmap.buffer;
    if (bitmap.pitch < 0) {
        topRow -= static_cast<ptrdiff_t>(rows - 1) * bitmap.pitch;
    }
    const int x0 = originX + slot.bitmap_left;
    const int y0 = baseline - slot.bitmap_top;
    for (int row = std::max(0, -y0); row < rows && y0 + row < image.height; ++row) {
        const unsigned char* source = topRow + static_cast<ptrdiff_t>(row) * bitmap.pitch;
        uint8_t* target =
            image.coverage.data() + static_cast<size_t>(y0 + row) * static_cast<size_t>(image.width);
        for (int column = std::max(0, -x0); column < columns && x0 + column < image.width; ++column) {
            const uint8_t value = gray                                                     ? source[column]
                                  : ((source[column >> 3] >> (7 - (column & 7))) & 1) != 0 ? 255
                                                                                           : 0;
            uint8_t& pixel = target[x0 + column];
            pixel = std::max(pixel, value);
        }
    }
}

}  // namespace

bool openFont(std::string* error) {
    if (g_font) {
        return true;
    }
    const auto fail = [error](const std::string& message) {
        if (error != nullptr) {
            *error = message;
        }
        return false;
    };
    OpenFont font;
    FT_Library library = nullptr;
    if (const FT_Error failed = FT_Init_FreeType(&library); failed != 0) {
        return fail("cannot open a font: FreeType did not start: " + describe(failed));
    }
    font.library.reset(library);
    if (!roomToSpare()) {
        return fail("cannot open a font: too little memory to read the font configuration");
    }
    if (!sortSansSerif(font)) {
        return fail("cannot open a font: fontconfig found no usable sans-serif font");
    }
    font.asciiChoice.fill(kNotChosen);
    // The first font is the one that draws the Latin letters; where no font has them, the
    // first one that opens, for its sign of a missing glyph.
    font.first = fontFor(font, U'A', false);
    std::string problem;
    for (size_t i = 0; font.first == kNoFont && i < font.candidates.size(); ++i) {
        std::string why;
        if (openCandidate(font, font.candidates[i], &why)) {
            font.first = static_cast<int>(i);
        } else if (problem.empty()) {
            problem = why;
        }
    }
    if (font.first == kNoFont) {
        return fail("cannot open a font: " +
                    (problem.empty() ? "fontconfig found no usable sans-serif font" : problem));
    }
    if (FT_Error failed = 0; !lineAt(font, kPixelsPerEm, &failed)) {
        return fail("cannot open a font: " + sourceOf(font.candidates[static_cast<size_t>(font.first)]).file +
                    " has no " + std::to_string(kPixelsPerEm) + "-pixel size: " + describe(failed));
    }
    // Every printable ASCII character's font is chosen (the line chose most), so that the list
    // can go; those that no font has are named with the first text drawn.
    for (char32_t c = kFirstLatin; c <= kLastLatin; ++c) fontFor(font, c);
    // Sorting scored every installed font on the heap (about 130 KiB with Debian's Noto fonts),
    // which stays resident once freed until the heap is handed back; the toolkit does that once
    // the first window is drawn, and what is made until then takes the room this leaves.
    releaseList(font);
    g_font = std::move(font);
    return true;
}

void closeFont() { g_font.reset(); }

bool fontIsOpen() { return g_font.has_value(); }

int fontLineHeight(int scale) {
    const std::optional<Line> line = lineFor(scale);
    return line ? line->height : 0;
}

int textWidth(std::string_view text, int scale) {
    const std::optional<Line> line = text.empty() ? std::nullopt : lineFor(scale);
    if (!line) {
        return 0;
    }
    return widthAt(*g_font, text, line->pixels);
}

// The image is as wide as the line's advance and one line tall, so callers can place text by
// its measured width; ink that a glyph carries past either end is cut off.
TextImage renderText(std::string_view text, int scale) {
    TextImage image;
    const std::optional<Line> line = text.empty() ? std::nullopt : lineFor(scale);
    if (!line) {
        return image;
    }
    image.width = widthAt(*g_font, text, line->pixels);
    if (image.width <= 0) {
        return {};
    }
    image.height = line->height;
    image.coverage.assign(static_cast<size_t>(image.width) * static_cast<size_t>(image.height), 0);
    const int baseline = line->ascent;
    layOut<false>(*g_font, text, line->pixels, [&image, baseline](FT_GlyphSlot slot, int x) {
        if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) == 0) {
            blit(*slot, x, baseline, image);
        }
    });
    return image;
}

FontSource fontForCharacter(char32_t c) {
    if (!g_font) return {};
    const int chosen = fontFor(*g_font, c);
    reportMissing(*g_font);
    return chosen == kNoFont ? FontSource{} : sourceOf(g_font->candidates[static_cast<size_t>(chosen)]);
}
