// The toolkit's one text font: chosen by fontconfig, rendered by SDL2_ttf into coverage masks.
#include "platform/font.h"

#include <SDL.h>
#include <SDL_ttf.h>
#include <fontconfig/fontconfig.h>

#include <memory>
#include <optional>

namespace {

// SDL_ttf sizes are pixels at 72 dpi; 13 gives a line of about 15 pixels with common sans fonts.
constexpr int kPixelSize = 13;

struct FontCloser {
    void operator()(TTF_Font* font) const { TTF_CloseFont(font); }
};
struct ConfigDestroyer {
    void operator()(FcConfig* config) const { FcConfigDestroy(config); }
};
struct PatternDestroyer {
    void operator()(FcPattern* pattern) const { FcPatternDestroy(pattern); }
};
struct SurfaceFreer {
    void operator()(SDL_Surface* surface) const { SDL_FreeSurface(surface); }
};
using ConfigPtr = std::unique_ptr<FcConfig, ConfigDestroyer>;
using PatternPtr = std::unique_ptr<FcPattern, PatternDestroyer>;
using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceFreer>;

// Non-null exactly while one successful TTF_Init is outstanding, so this pointer alone tells the
// other functions whether SDL_ttf may be used.
std::unique_ptr<TTF_Font, FontCloser> g_font;

// A font file may be a collection of several faces; index picks the face, and 0 is the first.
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
    // Only a preference in the match, not a filter, so the result is tested for scalability again
    // below.
    FcPatternAddBool(pattern.get(), FC_SCALABLE, FcTrue);
    if (!FcConfigSubstitute(config.get(), pattern.get(), FcMatchPattern)) {
        return std::nullopt;
    }
    // Fontconfig requires both substitutions, the configuration's rules and then the defaults,
    // before FcFontMatch.
    FcDefaultSubstitute(pattern.get());
    FcResult result = FcResultNoMatch;
    PatternPtr match(FcFontMatch(config.get(), pattern.get(), &result));
    if (!match) {
        return std::nullopt;
    }
    // Starts true so that a match without this property is accepted; only an explicit false
    // refuses it.
    FcBool scalable = FcTrue;
    if (FcPatternGetBool(match.get(), FC_SCALABLE, 0, &scalable) == FcResultMatch && !scalable) {
        return std::nullopt;
    }
    FcChar8* file = nullptr;
    if (FcPatternGetString(match.get(), FC_FILE, 0, &file) != FcResultMatch || file == nullptr) {
        return std::nullopt;
    }
    FontFile found;
    // The string belongs to the match pattern, which is destroyed on return, so the path is
    // copied.
    found.path = reinterpret_cast<const char*>(file);
    int index = 0;
    if (FcPatternGetInteger(match.get(), FC_INDEX, 0, &index) == FcResultMatch && index >= 0) {
        found.index = index;
    }
    return found;
}

}  // namespace

// Starts SDL_ttf, then looks up and opens the font. A repeated call succeeds without a second
// TTF_Init, so a single closeFont undoes any number of opens.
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
    if (TTF_Init() != 0) {
        return fail(std::string("cannot open a font: SDL_ttf did not start: ") + TTF_GetError());
    }
    const std::optional<FontFile> file = findSansSerif();
    if (file) {
        g_font.reset(TTF_OpenFontIndex(file->path.c_str(), kPixelSize, file->index));
    }
    // Reached both when no file was found and when SDL_ttf could not open it; TTF_Quit balances
    // the TTF_Init above, so a later call can start afresh.
    if (!g_font) {
        TTF_Quit();
        return fail("cannot open a font: fontconfig found no usable sans-serif font");
    }
    TTF_SetFontHinting(g_font.get(), TTF_HINTING_NORMAL);
    return true;
}

void closeFont() {
    if (!g_font) {
        return;
    }
    // The font must go before TTF_Quit, because TTF_CloseFont needs the library still running.
    g_font.reset();
    TTF_Quit();
}

bool fontIsOpen() {
    return g_font != nullptr;
}

int fontLineHeight() {
    return g_font ? TTF_FontHeight(g_font.get()) : 0;
}

int textWidth(std::string_view text) {
    if (!g_font || text.empty()) {
        return 0;
    }
    // A string_view need not end in a zero, which SDL_ttf relies on; the copy supplies one.
    const std::string line(text);
    int w = 0;
    int h = 0;
    if (TTF_SizeUTF8(g_font.get(), line.c_str(), &w, &h) != 0) {
        return 0;
    }
    return w;
}

// Renders white text blended onto transparency, so each pixel's alpha is the ink coverage.
TextImage renderText(std::string_view text) {
    TextImage image;
    if (!g_font || text.empty()) {
        return image;
    }
    const std::string line(text);
    SurfacePtr rendered(TTF_RenderUTF8_Blended(g_font.get(), line.c_str(), SDL_Color{255, 255, 255, 255}));
    if (!rendered) {
        return image;
    }
    // Fixes the pixel layout, whatever the renderer produced: alpha is then the top byte of each
    // 32-bit value.
    SurfacePtr argb(SDL_ConvertSurfaceFormat(rendered.get(), SDL_PIXELFORMAT_ARGB8888, 0));
    if (!argb || argb->w <= 0 || argb->h <= 0) {
        return image;
    }
    if (SDL_LockSurface(argb.get()) != 0) {
        return image;
    }
    // Set only after the last step that can fail, so every early return hands back the image
    // untouched.
    image.width = argb->w;
    image.height = argb->h;
    image.coverage.resize(static_cast<size_t>(image.width) * static_cast<size_t>(image.height));
    const auto* base = static_cast<const uint8_t*>(argb->pixels);
    for (int y = 0; y < image.height; ++y) {
        // Rows are pitch bytes apart, which may exceed width * 4, while coverage is packed at one
        // byte per pixel; hence the separate row starts.
        const auto* src = reinterpret_cast<const uint32_t*>(base + static_cast<ptrdiff_t>(y) * argb->pitch);
        uint8_t* dst = image.coverage.data() + static_cast<size_t>(y) * static_cast<size_t>(image.width);
        for (int x = 0; x < image.width; ++x) {
            // Keeps alpha alone: 0x80FFFFFF becomes 0x80, about half covered.
            dst[x] = static_cast<uint8_t>(src[x] >> 24);
        }
    }
    SDL_UnlockSurface(argb.get());
    return image;
}
