// The labels' text with each set of installed fonts: drawn whole and never as boxes or symbols.
#include "platform/draw/font.h"

#include "support/temp_folder.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_FONT_FORMATS_H
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Every text the game draws: the buttons, the scores (also as a score change writes them), the
// turn indicator, the result, the About window's lines and the windows' titles.
const char* const kLabels[] = {
    "New Game",
    "Restart Game",
    "Reset Stats",
    "Player X: 0",
    "Player O: 0",
    "player O: 1",
    "Player X: 10",
    "Turn:",
    "About",
    "Quit Program",
    "Player X Wins!",
    "Player O Wins!",
    "\"Pellmark\" v1.1",
    "The first player to complete a line of five marks wins.",
    "Found a problem? Please report it on",
    "the issue tracker of the Pellmark project.",
    "Game Completed",
};

// A variable set for the life of the object, and put back as it was.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) saved_ = old;
        if (value != nullptr) {
            setenv(name, value, 1);
        } else {
            unsetenv(name);
        }
    }
    ~ScopedVariable() {
        if (saved_) {
            setenv(name_.c_str(), saved_->c_str(), 1);
        } else {
            unsetenv(name_.c_str());
        }
    }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    std::string name_;
    std::optional<std::string> saved_;
};

// The folder of locales built for the test program (LOCPATH), holding the locale named like
// "ja_JP.UTF-8" once asked for; "C" needs none.
const fs::path& localesWith(const std::string& locale) {
    static const TempFolder folder("pellmark-locales");
    const size_t dot = locale.find('.');
    if (locale != "C" && !fs::exists(folder.path() / locale)) {
        const std::string command = "localedef -c -i " + locale.substr(0, dot) + " -f " +
                                    locale.substr(dot + 1) + " '" + (folder.path() / locale).string() +
                                    "' >/dev/null 2>&1";
        [[maybe_unused]] const int status = std::system(command.c_str());
    }
    return folder.path();
}

// The system's rules for fonts (the aliases that make a family sans-serif, the languages'
// preferences), without the user's and the machine's own additions, which could offer more fonts.
std::vector<fs::path> systemRules() {
    std::vector<fs::path> rules;
    std::error_code ignored;
    for (const fs::directory_entry& entry : fs::directory_iterator("/etc/fonts/conf.d", ignored)) {
        const std::string name = entry.path().filename().string();
        if (entry.path().extension() == ".conf" && name != "50-user.conf" && name != "51-local.conf") {
            rules.push_back(entry.path());
        }
    }
    std::sort(rules.begin(), rules.end());
    return rules;
}

// One set of installed fonts: its folders, the locale it is used in, and the file that should
// draw the Latin letters.
struct FontSet {
    const char* name;
    std::vector<const char*> folders;
    const char* locale;
    const char* latinFile;
    const char* favouriteFile = nullptr;  // the plain best match for sans-serif, where it matters
    const char* script = nullptr;         // text that the favourite draws itself
    const char* rule = nullptr;           // a rule of the machine's own before the system's
};

constexpr const char* kKanaAndHanzi = "\u30B2\u30FC\u30E0\u6E38\u620F";

const FontSet kSets[] = {
    {"DejaVu", {"/usr/share/fonts/truetype/dejavu"}, "C", "/DejaVuSans.ttf", nullptr},
    // Fontconfig's rules name no Liberation font for sans-serif (Arial's metric alias is applied
    // before Arial is added to the family list), and its best match is Liberation Mono.
    {"Liberation", {"/usr/share/fonts/truetype/liberation2"}, "C", "/Liberation", nullptr},
    {"NimbusSans", {"/usr/share/fonts/opentype/urw-base35"}, "C", "/NimbusSans-Regular.otf", nullptr},
    {"NimbusSansType1", {"/usr/share/fonts/type1/urw-base35"}, "C", "/NimbusSans-Regular.t1", nullptr},
    {"Noto", {"/usr/share/fonts/truetype/noto"}, "C", "/NotoSans-Regular.ttf", nullptr},
    {"DroidFirstInJapanese",
     {"/usr/share/fonts/truetype/droid", "/usr/share/fonts/truetype/dejavu"},
     "ja_JP.UTF-8",
     "/DejaVuSans.ttf",
     "/DroidSansFallbackFull.ttf",
     kKanaAndHanzi},
    {"DroidFirstInChinese",
     {"/usr/share/fonts/truetype/droid", "/usr/share/fonts/truetype/noto"},
     "zh_CN.UTF-8",
     "/NotoSans-Regular.ttf",
     "/DroidSansFallbackFull.ttf",
     kKanaAndHanzi},
    {"DroidFirstWithUrw",
     {"/usr/share/fonts/truetype/droid", "/usr/share/fonts/opentype/urw-base35"},
     "ja_JP.UTF-8",
     "/NimbusSans-Regular.otf",
     "/DroidSansFallbackFull.ttf",
     kKanaAndHanzi},
    // A machine whose own rule puts URW's dingbats first for every family: its character map
    // claims the ASCII letters, but it draws dingbats there.
    {"DingbatsFirst",
     {"/usr/share/fonts/opentype/urw-base35", "/usr/share/fonts/truetype/dejavu"},
     "C",
     "/DejaVuSans.ttf",
     "/D050000L.otf",
     nullptr,
     "<match target=\"pattern\"><edit name=\"family\" mode=\"prepend\" binding=\"strong\">"
     "<string>D050000L</string></edit></match>"},
};

// A private fontconfig configuration offering only the given folders under the system's rules,
// in use (with its locale) while the object lives; fontconfig's own state is dropped at the end,
// since it keeps the languages it read from the locale for the rest of the process.
class InstalledFonts {
public:
    InstalledFonts(const std::vector<std::string>& folders, const char* locale, const char* rule = nullptr)
        : folder_("pellmark-fonts"),
          file_(folder_.path() / "fonts.conf"),
          config_("FONTCONFIG_FILE", file_.c_str()),
          lang_("LANG", locale),
          all_("LC_ALL", nullptr),
          ctype_("LC_CTYPE", nullptr),
          fcLang_("FC_LANG", nullptr),
          locpath_("LOCPATH", localesWith(locale).c_str()) {
        std::ofstream out(file_);
        out << "<?xml version=\"1.0\"?>\n<fontconfig>\n";
        for (const std::string& folder : folders) out << "  <dir>" << folder << "</dir>\n";
        // The machine's caches where they are current; others are written here.
        out << "  <cachedir>" << (folder_.path() / "cache").string() << "</cachedir>\n";
        out << "  <cachedir>/var/cache/fontconfig</cachedir>\n";
        if (rule != nullptr) out << "  " << rule << "\n";
        for (const fs::path& rule : systemRules())
            out << "  <include ignore_missing=\"yes\">" << rule.string() << "</include>\n";
        out << "</fontconfig>\n";
    }
    ~InstalledFonts() {
        closeFont();
        FcFini();
    }
    InstalledFonts(const InstalledFonts&) = delete;
    InstalledFonts& operator=(const InstalledFonts&) = delete;

private:
    TempFolder folder_;
    fs::path file_;
    ScopedVariable config_, lang_, all_, ctype_, fcLang_, locpath_;
};

// Fontconfig's one best match for sans-serif, as the font used to be chosen.
std::string bestMatchForSansSerif() {
    FcConfig* config = FcInitLoadConfigAndFonts();
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>("sans-serif"));
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(config, pattern, &result);
    FcChar8* file = nullptr;
    std::string found;
    if (match != nullptr && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
        found = reinterpret_cast<const char*>(file);
    }
    if (match != nullptr) FcPatternDestroy(match);
    FcPatternDestroy(pattern);
    FcConfigDestroy(config);
    return found;
}

// The code points of UTF-8 text (the labels are ASCII, the samples below kana and hanzi).
std::u32string codePoints(const std::string& text) {
    std::u32string out;
    for (size_t i = 0; i < text.size();) {
        const auto byte = static_cast<unsigned char>(text[i]);
        const int length = byte < 0x80 ? 1 : byte < 0xE0 ? 2 : byte < 0xF0 ? 3 : 4;
        char32_t c = length == 1 ? byte : byte & (0x3F >> (length - 1));
        for (int k = 1; k < length; ++k) c = (c << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        out += c;
        i += static_cast<size_t>(length);
    }
    return out;
}

// FreeType's own rendering of the glyphs, straight from the font files, as the test's reference.
class Glyphs {
public:
    Glyphs() { FT_Init_FreeType(&library_); }
    ~Glyphs() {
        for (auto& [source, face] : faces_) FT_Done_Face(face);
        FT_Done_FreeType(library_);
    }
    Glyphs(const Glyphs&) = delete;
    Glyphs& operator=(const Glyphs&) = delete;

    FT_Face face(const FontSource& source, int pixels) {
        const std::string key = source.file + "#" + std::to_string(source.index);
        FT_Face& face = faces_[key];
        if (face == nullptr && FT_New_Face(library_, source.file.c_str(), source.index, &face) != 0) {
            face = nullptr;
            return nullptr;
        }
        FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixels));
        return face;
    }

private:
    FT_Library library_ = nullptr;
    std::map<std::string, FT_Face> faces_;
};

// Coverage on a canvas with room on every side, the stronger coverage kept where glyphs overlap.
struct Canvas {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> coverage;
    uint8_t at(int x, int y) const { return coverage[static_cast<size_t>(y * width + x)]; }
};

// The text as its own glyphs make it: each loaded hinted and rendered by FreeType from the file
// that draws its character, placed at its rounded pen position with its bitmap's offsets, the
// pen moved by hinted advances and the kerning of neighbours from one file. The origin of the
// line is at (margin, baseline) on the canvas.
Canvas drawnByTheFonts(const std::string& text, int pixels, Glyphs& glyphs, int margin, int baseline) {
    Canvas canvas;
    canvas.width = margin * 2 + pixels * static_cast<int>(text.size());
    canvas.height = baseline + margin;
    canvas.coverage.assign(static_cast<size_t>(canvas.width * canvas.height), 0);
    FT_Pos pen = 0;
    FT_Face previousFace = nullptr;
    FT_UInt previous = 0;
    for (const char32_t c : codePoints(text)) {
        FT_Face face = glyphs.face(fontForCharacter(c), pixels);
        if (face == nullptr) continue;
        const FT_UInt index = FT_Get_Char_Index(face, c);
        if (FT_Load_Glyph(face, index, FT_LOAD_DEFAULT | FT_LOAD_TARGET_NORMAL) != 0) continue;
        if (face == previousFace && previous != 0 && FT_HAS_KERNING(face)) {
            FT_Vector delta{};
            if (FT_Get_Kerning(face, previous, index, FT_KERNING_DEFAULT, &delta) == 0) pen += delta.x;
        }
        FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL);
        const FT_Bitmap& bitmap = face->glyph->bitmap;
        const int x0 = margin + static_cast<int>((pen + 32) >> 6) + face->glyph->bitmap_left;
        const int y0 = baseline - face->glyph->bitmap_top;
        for (int row = 0; row < static_cast<int>(bitmap.rows); ++row) {
            for (int column = 0; column < static_cast<int>(bitmap.width); ++column) {
                uint8_t& pixel =
                    canvas.coverage[static_cast<size_t>((y0 + row) * canvas.width + x0 + column)];
                pixel = std::max(pixel, bitmap.buffer[row * bitmap.pitch + column]);
            }
        }
        pen += face->glyph->advance.x;
        previousFace = face;
        previous = index;
    }
    return canvas;
}

// Where the text's line lies on the reference canvas so that the rendered line is the same
// pixels; nullopt where no baseline gives them. The ink outside that box is what got cut.
struct Placed {
    int top = 0;
    int cutAboveOrBelow = 0;  // ink pixels of the reference above or below the line
    int cutBeside = 0;        // how many columns of ink lie left or right of the line's ends
};
std::optional<Placed> place(const TextImage& image, const Canvas& reference, int margin, int baseline) {
    for (int ascent = 0; ascent <= image.height; ++ascent) {
        const int top = baseline - ascent;
        bool same = true;
        for (int y = 0; y < image.height && same; ++y) {
            for (int x = 0; x < image.width && same; ++x) {
                same = image.coverage[static_cast<size_t>(y * image.width + x)] ==
                       reference.at(margin + x, top + y);
            }
        }
        if (!same) continue;
        Placed placed{top, 0, 0};
        for (int y = 0; y < reference.height; ++y) {
            for (int x = 0; x < reference.width; ++x) {
                if (reference.at(x, y) == 0) continue;
                if (y < top || y >= top + image.height) {
                    ++placed.cutAboveOrBelow;
                } else if (x < margin) {
                    placed.cutBeside = std::max(placed.cutBeside, margin - x);
                } else if (x >= margin + image.width) {
                    placed.cutBeside = std::max(placed.cutBeside, x - (margin + image.width) + 1);
                }
            }
        }
        return placed;
    }
    return std::nullopt;
}

// The name a font gives the glyph of a Latin letter, where it names its glyphs.
std::string glyphName(FT_Face face, char32_t c) {
    char name[32] = "";
    if (!FT_HAS_GLYPH_NAMES(face) ||
        FT_Get_Glyph_Name(face, FT_Get_Char_Index(face, c), name, sizeof name) != 0) {
        return "";
    }
    return name;
}

class FontSets : public ::testing::TestWithParam<FontSet> {};

TEST_P(FontSets, EveryLabelIsDrawnWholeFromAFontThatHasItsLetters) {
    const FontSet& set = GetParam();
    std::vector<std::string> folders;
    for (const char* folder : set.folders) {
        ASSERT_TRUE(fs::is_directory(folder))
            << folder << " is missing: scripts/packages.sh installs its package";
        folders.emplace_back(folder);
    }
    const InstalledFonts installed(folders, set.locale, set.rule);
    if (std::strcmp(set.locale, "C") != 0) {
        ASSERT_NE(std::setlocale(LC_ALL, ""), nullptr) << set.locale << " was not built";
        std::setlocale(LC_ALL, "C");
    }
    if (set.favouriteFile != nullptr) {
        // The set is the one that used to draw boxes: fontconfig's best match lacks Latin letters.
        ASSERT_NE(bestMatchForSansSerif().find(set.favouriteFile), std::string::npos)
            << bestMatchForSansSerif();
    }

    std::string error;
    ASSERT_TRUE(openFont(&error)) << error;
    Glyphs glyphs;
    ::testing::internal::CaptureStderr();
    for (const char* label : kLabels) {
        SCOPED_TRACE(label);
        for (const char32_t c : codePoints(label)) {
            const FontSource source = fontForCharacter(c);
            ASSERT_FALSE(source.file.empty()) << "no font for U+" << std::hex << static_cast<unsigned>(c);
            if (std::isalpha(static_cast<int>(c))) {
                EXPECT_NE(source.file.find(set.latinFile), std::string::npos) << source.file;
            }
            // Its own glyph, not a box, and where the font names its glyphs, the letter itself.
            FT_Face face = glyphs.face(source, 13);
            ASSERT_NE(face, nullptr) << source.file;
            EXPECT_NE(FT_Get_Char_Index(face, c), 0u) << source.file;
            const std::string name = glyphName(face, c);
            if (std::isalpha(static_cast<int>(c)) && !name.empty()) {
                EXPECT_EQ(name, std::string(1, static_cast<char>(c))) << source.file;
            }
        }
        // Whole scales and the fractional ones of common desktops and phones, in 120ths.
        for (int scale : {120, 150, 180, 240, 315, 360, 480}) {
            SCOPED_TRACE("scale " + std::to_string(scale) + "/120");
            const int pixels = pixelLength(13, scale);
            const TextImage image = renderText(label, scale);
            ASSERT_EQ(image.height, fontLineHeight(scale));
            ASSERT_EQ(image.width, textWidth(label, scale));
            const int margin = 2 * pixels;
            const int baseline = 3 * pixels;
            const Canvas reference = drawnByTheFonts(label, pixels, glyphs, margin, baseline);
            const std::optional<Placed> placed = place(image, reference, margin, baseline);
            ASSERT_TRUE(placed) << "the line is not its glyphs' own pixels";
            // Nothing is cut above or below. At the ends the line is the text's advance, which
            // cuts the faint edge a hinted glyph may carry past it (DejaVu Sans's T starts one
            // column left of its origin): never more than that column.
            EXPECT_EQ(placed->cutAboveOrBelow, 0) << "ink pixels cut off above or below the line";
            EXPECT_LE(placed->cutBeside, 1) << "columns of ink cut off at the line's ends";
        }
    }
    // Every character has a font: nothing is named missing.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");

    if (set.script != nullptr) {
        // Beside the Latin letters, the language's own characters still come from the font that
        // has them, on the same line.
        for (const char32_t c : codePoints(set.script)) {
            EXPECT_NE(fontForCharacter(c).file.find(set.favouriteFile), std::string::npos);
        }
        const TextImage mixed = renderText(std::string("Player X ") + set.script);
        EXPECT_GT(mixed.width, textWidth("Player X "));
    }
}

INSTANTIATE_TEST_SUITE_P(, FontSets, ::testing::ValuesIn(kSets),
                         [](const ::testing::TestParamInfo<FontSet>& info) {
                             return std::string(info.param.name);
                         });

// A folder holding only a symbol font (URW's dingbats, which its character map puts where the
// ASCII letters belong): the letters are not drawn as dingbats but named missing, in one line
// for all the labels however many are drawn.
TEST(FontSymbolsOnly, LettersAreNamedMissingRatherThanDrawnAsDingbats) {
    const TempFolder folder("pellmark-symbols");
    const fs::path dingbats = "/usr/share/fonts/opentype/urw-base35/D050000L.otf";
    ASSERT_TRUE(fs::exists(dingbats)) << "scripts/packages.sh installs fonts-urw-base35";
    fs::create_symlink(dingbats, folder.path() / "D050000L.otf");
    const InstalledFonts installed({folder.path().string()}, "C");

    std::string error;
    ASSERT_TRUE(openFont(&error)) << error;
    ::testing::internal::CaptureStderr();
    renderText("New Game");
    renderText("Game Completed");
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(fontForCharacter(U'N').file.empty());
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    EXPECT_NE(said.find("U+0021-U+007E"), std::string::npos) << said;  // space is blank in any font
}

}  // namespace
