// The toolkit's one text font: chosen by fontconfig, rendered by FreeType into coverage masks.
#include "platform/draw/font.h"

#include "platform/draw/canvas.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SIZES_H
#include <fontconfig/fontconfig.h>
#include <sys/mman.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <memory>
#include <optional>

namespace {

// 13 pixels per em: the size the toolkit's layouts were drawn for (13 points at 72 dpi). At a
// larger scale the outlines are rendered at 13 × scale pixels (rounded), sharp, never enlarged.
constexpr FT_UInt kPixelsPerEm = 13;
constexpr size_t kLargestSize = kPixelsPerEm * kMaxScale;

// The pixels per em at a scale in 120ths, within the sizes the toolkit draws.
FT_UInt pixelsPerEm(int scale) {
    scale = std::clamp(scale, kMinScaleUnits, kMaxScaleUnits);
    return static_cast<FT_UInt>(pixelLength(static_cast<int>(kPixelsPerEm), scale));
}

// Hinted outlines (the face's own hinting, or FreeType's default for it), anti-aliased.
constexpr FT_Int32 kLoadFlags = FT_LOAD_DEFAULT | FT_LOAD_TARGET_NORMAL;

constexpr char32_t kReplacement = 0xFFFD;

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
using LibraryPtr = std::unique_ptr<FT_LibraryRec_, LibraryDone>;
using FacePtr = std::unique_ptr<FT_FaceRec_, FaceDone>;
using ConfigPtr = std::unique_ptr<FcConfig, ConfigDestroyer>;
using PatternPtr = std::unique_ptr<FcPattern, PatternDestroyer>;

// The face at one pixel size: FreeType's size object (owned by the face) and its line.
struct SizedFace {
    FT_Size size = nullptr;
    int ascent = 0;      // pixels from the top of a line to the baseline
    int lineHeight = 0;  // pixels from the top of a line to its bottom
};

// The open font. Members are destroyed in reverse order, so the face goes before its library.
struct OpenFont {
    LibraryPtr library;
    FacePtr face;
    std::array<SizedFace, kLargestSize + 1> sizes{};  // by pixels per em; made when first asked for
    FT_UInt active = 0;                               // the pixels per em the face now uses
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

struct FontFile {
    std::string path;
    int index = 0;
};

// One fontconfig match for the generic sans-serif family. Fontconfig answers with its best
// guess even when no such family exists; any scalable file is good enough for us. A private
// configuration is loaded and destroyed here, so no fontconfig state outlives the look-up.
std::optional<FontFile> findSansSerif() {
    ConfigPtr config(FcInitLoadConfigAndFonts());
    if (!config) {
        return std::nullopt;
    }
    PatternPtr pattern(FcNameParse(reinterpret_cast<const FcChar8*>("sans-serif")));
    if (!pattern) {
        return std::nullopt;
    }
    FcPatternAddBool(pattern.get(), FC_SCALABLE, FcTrue);
    if (!FcConfigSubstitute(config.get(), pattern.get(), FcMatchPattern)) {
        return std::nullopt;
    }
    FcDefaultSubstitute(pattern.get());
    FcResult result = FcResultNoMatch;
    PatternPtr match(FcFontMatch(config.get(), pattern.get(), &result));
    if (!match) {
        return std::nullopt;
    }
    FcBool scalable = FcTrue;
    if (FcPatternGetBool(match.get(), FC_SCALABLE, 0, &scalable) == FcResultMatch && !scalable) {
        return std::nullopt;
    }
    FcChar8* file = nullptr;
    if (FcPatternGetString(match.get(), FC_FILE, 0, &file) != FcResultMatch || file == nullptr) {
        return std::nullopt;
    }
    FontFile found;
    found.path = reinterpret_cast<const char*>(file);
    int index = 0;
    if (FcPatternGetInteger(match.get(), FC_INDEX, 0, &index) == FcResultMatch && index >= 0) {
        found.index = index;
    }
    return found;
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

// Makes the face's size for the scale (13 × scale pixels per em) and its line. A line is the
// face's ascender above the baseline and its descender below, each scaled to the size and rounded
// to the nearest pixel: DejaVu Sans gives 12 + 3 = 15 at scale 1, the line the layouts were drawn
// for, and holds its accented capitals and descenders as hinted. The hinted size metrics would
// not do: they round both outward (13 + 4 = 17, too tall), and their line spacing (15) under
// their 13-pixel ascent cuts descenders off.
FT_Error sizeFace(OpenFont& font, FT_UInt pixels) {
    FT_Face face = font.face.get();
    SizedFace& sized = font.sizes[pixels];
    if (FT_Error failed = FT_New_Size(face, &sized.size); failed != 0) {
        sized.size = nullptr;
        return failed;
    }
    FT_Activate_Size(sized.size);
    font.active = pixels;
    if (FT_Error failed = FT_Set_Pixel_Sizes(face, 0, pixels); failed != 0) {
        FT_Done_Size(sized.size);
        sized.size = nullptr;
        font.active = 0;
        return failed;
    }
    const FT_Fixed yScale = face->size->metrics.y_scale;
    sized.ascent = roundPixels(FT_MulFix(face->ascender, yScale));
    sized.lineHeight = std::max(1, sized.ascent + roundPixels(-FT_MulFix(face->descender, yScale)));
    return 0;
}

// The face at the scale (made on first use), active for the glyphs loaded next; null when no
// font is open. A scale whose size cannot be made falls back to 13 pixels per em.
const SizedFace* useScale(int scale) {
    if (!g_font) return nullptr;
    FT_UInt pixels = pixelsPerEm(scale);
    SizedFace& sized = g_font->sizes[pixels];
    if (!sized.size && sizeFace(*g_font, pixels) != 0) pixels = kPixelsPerEm;
    if (g_font->active != pixels) {
        FT_Activate_Size(g_font->sizes[pixels].size);
        g_font->active = pixels;
    }
    return &g_font->sizes[pixels];
}

// Lays the text out on one line: loads each glyph into the face's slot and calls
// place(slot, x) with the pixel column of its origin. Glyphs advance by their hinted widths,
// closed up by the face's kerning where it has any. Returns the line's width in pixels.
template <typename Place>
int layOut(std::string_view text, Place&& place) {
    FT_Face face = g_font->face.get();
    const bool kerns = FT_HAS_KERNING(face);
    FT_Pos pen = 0;
    FT_UInt previous = 0;
    size_t pos = 0;
    while (pos < text.size()) {
        const FT_UInt glyph = FT_Get_Char_Index(face, nextCodePoint(text, pos));
        if (FT_Load_Glyph(face, glyph, kLoadFlags) != 0) {
            previous = 0;  // a glyph the face cannot give takes no room
            continue;
        }
        if (kerns && previous != 0) {
            FT_Vector delta{};
            if (FT_Get_Kerning(face, previous, glyph, FT_KERNING_DEFAULT, &delta) == 0) {
                pen += delta.x;
            }
        }
        place(face->glyph, roundPixels(pen));
        pen += face->glyph->advance.x;
        previous = glyph;
    }
    return std::max(0, ceilPixels(pen));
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
    const std::optional<FontFile> file = findSansSerif();
    if (!file) {
        return fail("cannot open a font: fontconfig found no usable sans-serif font");
    }
    FT_Face face = nullptr;
    if (const FT_Error failed = FT_New_Face(library, file->path.c_str(), file->index, &face); failed != 0) {
        return fail("cannot open a font: FreeType cannot read " + file->path + ": " + describe(failed));
    }
    font.face.reset(face);
    if (!FT_IS_SCALABLE(face)) {
        return fail("cannot open a font: " + file->path + " is not scalable");
    }
    if (const FT_Error failed = sizeFace(font, kPixelsPerEm); failed != 0) {
        return fail("cannot open a font: " + file->path + " has no " + std::to_string(kPixelsPerEm) +
                    "-pixel size: " + describe(failed));
    }
    g_font = std::move(font);
    return true;
}

void closeFont() { g_font.reset(); }

bool fontIsOpen() { return g_font.has_value(); }

int fontLineHeight(int scale) {
    const SizedFace* sized = useScale(scale);
    return sized ? sized->lineHeight : 0;
}

int textWidth(std::string_view text, int scale) {
    if (text.empty() || !useScale(scale)) {
        return 0;
    }
    return layOut(text, [](FT_GlyphSlot, int) {});
}

// The image is as wide as the line's advance and one line tall, so callers can place text by
// its measured width; ink that a glyph carries past either end is cut off.
TextImage renderText(std::string_view text, int scale) {
    TextImage image;
    const SizedFace* sized = text.empty() ? nullptr : useScale(scale);
    if (!sized) {
        return image;
    }
    image.width = layOut(text, [](FT_GlyphSlot, int) {});
    if (image.width <= 0) {
        return {};
    }
    image.height = sized->lineHeight;
    image.coverage.assign(static_cast<size_t>(image.width) * static_cast<size_t>(image.height), 0);
    const int baseline = sized->ascent;
    layOut(text, [&image, baseline](FT_GlyphSlot slot, int x) {
        if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) == 0) {
            blit(*slot, x, baseline, image);
        }
    });
    return image;
}
