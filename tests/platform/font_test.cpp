// Tests of the text font: opening through fontconfig, metrics, rendering, UTF-8 and reopening.
#include "platform/draw/font.h"

#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The rows that hold any ink, top and bottom; {-1, -1} for a blank image.
struct InkRows {
    int top = -1;
    int bottom = -1;
};
InkRows inkRows(const TextImage& image) {
    InkRows rows;
    for (int y = 0; y < image.height; ++y) {
        const auto row = image.coverage.begin() + static_cast<ptrdiff_t>(y) * image.width;
        if (std::any_of(row, row + image.width, [](uint8_t c) { return c != 0; })) {
            if (rows.top < 0) {
                rows.top = y;
            }
            rows.bottom = y;
        }
    }
    return rows;
}

class FontTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(openFont(&error)) << error;
        ASSERT_TRUE(fontIsOpen());
    }
    void TearDown() override { closeFont(); }
};

TEST_F(FontTest, LineHeightSuitsSmallText) {
    const int h = fontLineHeight();
    EXPECT_GE(h, 12);
    EXPECT_LE(h, 20);
}

TEST_F(FontTest, RenderedLineHasInkAndMatchesMeasuredWidth) {
    // Also glyphs whose ink overhangs their advance on the left (j, _) or right (f, _).
    const std::string texts[] = {"Player O: 0", "W", "Pellmark — five in a row", "  spaced  ", "jjj", "f_"};
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        const TextImage image = renderText(text);
        EXPECT_EQ(image.width, textWidth(text));
        EXPECT_GT(image.width, 0);
        EXPECT_EQ(image.height, fontLineHeight());
        ASSERT_EQ(image.coverage.size(),
                  static_cast<size_t>(image.width) * static_cast<size_t>(image.height));
    }
    const TextImage image = renderText("Player O: 0");
    EXPECT_GT(*std::max_element(image.coverage.begin(), image.coverage.end()), 200);
    // Anti-aliased edges give partial coverage as well as full ink and background.
    EXPECT_TRUE(std::any_of(image.coverage.begin(), image.coverage.end(),
                            [](uint8_t c) { return c > 0 && c < 255; }));
    EXPECT_TRUE(std::any_of(image.coverage.begin(), image.coverage.end(), [](uint8_t c) { return c == 0; }));
    // Longer text is wider.
    EXPECT_GT(textWidth("Player O: 10"), textWidth("Player O: 0"));
}

TEST_F(FontTest, LettersShareABaselineWithRoomAboveAndBelow) {
    const InkRows x = inkRows(renderText("x"));
    // Flat-bottomed letters end on the baseline row, whatever their height.
    for (const char* text : {"H", "1", "xHx1"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(inkRows(renderText(text)).bottom, x.bottom);
    }
    // Descenders go their whole depth below the baseline (about a fifth of the 13-pixel em,
    // three rows) and stay inside the line...
    const InkRows descenders = inkRows(renderText("gjpqy"));
    EXPECT_GE(descenders.bottom, x.bottom + 3);
    EXPECT_LT(descenders.bottom, fontLineHeight());
    // ...and an accented capital rises above a plain one without leaving the line.
    const InkRows accented = inkRows(renderText("É"));
    EXPECT_LT(accented.top, inkRows(renderText("E")).top);
    EXPECT_GE(accented.top, 0);
}

// Ink past either end of the line is cut off, not moved or wrapped: each text looks like the
// same text drawn with room around it, cropped to its own width.
TEST_F(FontTest, OverhangingInkIsCutAtTheLineEnds) {
    const int space = textWidth(" ");
    const struct {
        const char* text;
        const char* withRoom;
        int offset;
    } cases[] = {
        {"j", " j", space},   // hangs out on the left
        {"f", "f ", 0},       // on the right
        {"_", " _ ", space},  // on both sides
        {"jjj", " jjj", space},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const TextImage cut = renderText(c.text);
        const TextImage roomy = renderText(c.withRoom);
        ASSERT_EQ(roomy.height, cut.height);
        ASSERT_LE(c.offset + cut.width, roomy.width);
        bool inked = false;
        for (int y = 0; y < cut.height; ++y) {
            for (int x = 0; x < cut.width; ++x) {
                const uint8_t expected = roomy.coverage[static_cast<size_t>(y * roomy.width + c.offset + x)];
                EXPECT_EQ(cut.coverage[static_cast<size_t>(y * cut.width + x)], expected)
                    << "at " << x << "," << y;
                inked = inked || expected != 0;
            }
        }
        EXPECT_TRUE(inked);
    }
}

// A full block reaches past the line on all four sides (DejaVu Sans draws it from above the
// ascender to below the descender, wider than its advance); cut to the line it fills it.
TEST_F(FontTest, GlyphLargerThanTheLineFillsItExactly) {
    const TextImage block = renderText("\u2588");
    EXPECT_EQ(block.height, fontLineHeight());
    EXPECT_GT(block.width, 0);
    EXPECT_TRUE(std::all_of(block.coverage.begin(), block.coverage.end(), [](uint8_t c) { return c > 200; }));
}

// Where neighbouring glyphs overlap (a kerned pair, a mark over its letter, the same mark
// twice) each keeps its ink: the whole is at least as inked as each part where the part lies.
TEST_F(FontTest, OverlappingGlyphsKeepTheirInk) {
    const struct {
        const char* whole;
        const char* part;
        bool atEnd;  // the part sits at the end of the whole rather than at its start
    } cases[] = {
        {"AT", "A", false},
        {"AT", "T", true},
        {"LT", "L", false},
        {"e\u0301", "e", false},
        {"e\u0301\u0301", "e\u0301", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.whole);
        const TextImage whole = renderText(c.whole);
        const TextImage part = renderText(c.part);
        const int offset = c.atEnd ? whole.width - part.width : 0;
        ASSERT_GE(offset, 0);
        ASSERT_LE(offset + part.width, whole.width);
        for (int y = 0; y < part.height; ++y) {
            for (int x = 0; x < part.width; ++x) {
                EXPECT_GE(whole.coverage[static_cast<size_t>(y * whole.width + offset + x)],
                          part.coverage[static_cast<size_t>(y * part.width + x)])
                    << "at " << x << "," << y;
            }
        }
    }
    // The mark does show: it adds ink above the letter.
    EXPECT_LT(inkRows(renderText("e\u0301")).top, inkRows(renderText("e")).top);
}

// The package depends on DejaVu Sans, whose kern table closes up these pairs.
TEST_F(FontTest, KernedPairsSitCloserThanTheirLettersApart) {
    const char* const pairs[][3] = {{"AT", "A", "T"}, {"LT", "L", "T"}, {"F.", "F", "."}, {"-T", "-", "T"}};
    for (const auto& pair : pairs) {
        SCOPED_TRACE(pair[0]);
        EXPECT_LT(textWidth(pair[0]), textWidth(pair[1]) + textWidth(pair[2]));
        EXPECT_EQ(renderText(pair[0]).width, textWidth(pair[0]));
    }
}

// Widths are kept once measured, by size and text, and glyphs' advances by size: whatever the
// order texts are measured, rendered and scaled in, each width is the one a fresh font gives,
// kerned pairs included (the kerning is scaled by the size in use).
TEST_F(FontTest, WidthsDoNotDependOnWhatWasMeasuredBefore) {
    const char* const texts[] = {"AT", "LT", "F.", "Player O: 0", "Quit Program", "T", "A"};
    const int scales[] = {120, 150, 180, 240, 315};
    std::vector<int> fresh;  // each measured first of all, in a font just opened
    for (int scale : scales) {
        for (const char* text : texts) {
            closeFont();
            ASSERT_TRUE(openFont(nullptr));
            fresh.push_back(textWidth(text, scale));
        }
    }
    closeFont();
    ASSERT_TRUE(openFont(nullptr));
    // Every text at every scale, the other way round, with renders in between that load the
    // glyphs at other sizes.
    for (size_t t = std::size(texts); t-- > 0;) {
        for (size_t k = std::size(scales); k-- > 0;) {
            SCOPED_TRACE(std::string(texts[t]) + " at " + std::to_string(scales[k]) + "/120");
            const int expected = fresh[k * std::size(texts) + t];
            EXPECT_EQ(
                renderText(texts[(t + 1) % std::size(texts)], scales[(k + 1) % std::size(scales)]).width,
                textWidth(texts[(t + 1) % std::size(texts)], scales[(k + 1) % std::size(scales)]));
            EXPECT_EQ(textWidth(texts[t], scales[k]), expected);
            EXPECT_EQ(renderText(texts[t], scales[k]).width, expected);
            EXPECT_EQ(textWidth(texts[t], scales[k]), expected);
        }
    }
}

// Malformed UTF-8 renders as if each maximal ill-formed part were one U+FFFD. Each input sits
// in a buffer of exactly its length, so a read past the end shows under the address sanitizer.
TEST_F(FontTest, MalformedUtf8RendersReplacementCharacters) {
    const std::string r = "\uFFFD";
    const struct {
        const char* what;
        std::string input;
        std::string shownAs;
    } cases[] = {
        {"two-byte sequence cut at the end", "a\xC3", "a" + r},
        {"three-byte sequence cut at the end", "a\xE2\x82", "a" + r},
        {"four-byte sequence cut at the end", "a\xF0\x9F\x98", "a" + r},
        {"sequence cut by a letter", "\xE2\x82x", r + "x"},
        {"sequence cut by another sequence", "\xE2\xC3\xA9", r + "\u00E9"},
        {"lone continuation byte", "\x80", r},
        {"continuation bytes between letters",
         "a\x80\xBF"
         "b",
         "a" + r + r + "b"},
        {"overlong two-byte slash", "\xC0\xAF", r + r},
        {"overlong three-byte slash", "\xE0\x80\xAF", r + r + r},
        {"overlong four-byte slash", "\xF0\x80\x80\xAF", r + r + r + r},
        {"UTF-16 surrogate", "\xED\xA0\x80", r + r + r},
        {"past U+10FFFF", "\xF4\x90\x80\x80", r + r + r + r},
        {"bytes UTF-8 never uses", "\xF5\xFE\xFF", r + r + r},
        {"lead byte alone at the end", "\xF4", r},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const size_t size = c.input.size();
        const std::unique_ptr<char[]> exact(new char[size]);
        std::memcpy(exact.get(), c.input.data(), size);
        const std::string_view input(exact.get(), size);
        const TextImage shown = renderText(input);
        const TextImage expected = renderText(c.shownAs);
        EXPECT_EQ(textWidth(input), textWidth(c.shownAs));
        EXPECT_EQ(shown.width, expected.width);
        EXPECT_EQ(shown.coverage, expected.coverage);
    }
}

TEST_F(FontTest, EmptyTextGivesEmptyImage) {
    const TextImage image = renderText("");
    EXPECT_EQ(image.width, 0);
    EXPECT_EQ(image.height, 0);
    EXPECT_TRUE(image.coverage.empty());
    EXPECT_EQ(textWidth(""), 0);
}

// A character that no installed font has (the tests offer only DejaVu, which has no kana) shows
// as the font's box, and one line on standard error names it and the others missing beside it,
// once: drawing or measuring it again says nothing more.
TEST_F(FontTest, MissingCharactersAreNamedOnceOnStandardError) {
    ::testing::internal::CaptureStderr();
    const TextImage shown = renderText("a\u3042b\u30A2\u3042");
    const std::string first = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(first.begin(), first.end(), '\n'), 1) << first;
    EXPECT_EQ(first.rfind("pellmark: ", 0), 0u) << first;
    EXPECT_NE(first.find("U+3042"), std::string::npos) << first;
    EXPECT_NE(first.find("U+30A2"), std::string::npos) << first;
    EXPECT_EQ(first.find("U+3042", first.find("U+3042") + 1), std::string::npos) << "named twice: " << first;
    EXPECT_TRUE(fontForCharacter(U'\u3042').file.empty());
    // Each missing character takes the room of a box and shows ink, as the font's box does.
    EXPECT_GT(shown.width, textWidth("ab"));
    const TextImage box = renderText("\u3042");
    EXPECT_GT(box.width, 0);
    EXPECT_TRUE(std::any_of(box.coverage.begin(), box.coverage.end(), [](uint8_t c) { return c > 200; }));

    ::testing::internal::CaptureStderr();
    renderText("\u3042");
    textWidth("x\u30A2");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    // Characters the font has say nothing at all.
    ::testing::internal::CaptureStderr();
    renderText("Player X Wins! \u00E9\u2014");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_NE(fontForCharacter(U'A').file.find("DejaVuSans.ttf"), std::string::npos);
}

// Opening an open font opens nothing more (a second face would leak), and one close closes it.
TEST_F(FontTest, OpeningAnOpenFontOpensNothingMore) {
    const TextImage before = renderText("Player O: 0");
    std::string error;
    EXPECT_TRUE(openFont(&error)) << error;
    EXPECT_EQ(renderText("Player O: 0").coverage, before.coverage);
    closeFont();
    EXPECT_FALSE(fontIsOpen());
}

// With no fonts to choose from, opening fails with one line and leaves nothing half open;
// once fonts are back it opens as usual.
TEST(FontLifetime, NoFontToFindFailsCleanly) {
    closeFont();
    const TempFolder folder("pellmark-font");
    const std::filesystem::path& dir = folder.path();
    const std::filesystem::path config = dir / "fonts.conf";
    std::ofstream(config) << "<?xml version=\"1.0\"?>\n<fontconfig><dir>" << dir.string()
                          << "</dir><cachedir>" << (dir / "cache").string() << "</cachedir></fontconfig>\n";
    const char* previous = std::getenv("FONTCONFIG_FILE");
    const std::string saved = previous != nullptr ? previous : "";
    setenv("FONTCONFIG_FILE", config.c_str(), 1);

    std::string error;
    EXPECT_FALSE(openFont(&error));
    EXPECT_EQ(error.rfind("cannot open a font: ", 0), 0u) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    EXPECT_FALSE(fontIsOpen());
    EXPECT_EQ(fontLineHeight(), 0);
    EXPECT_FALSE(openFont(nullptr));  // no place for the message is fine too

    if (previous != nullptr) {
        setenv("FONTCONFIG_FILE", saved.c_str(), 1);
    } else {
        unsetenv("FONTCONFIG_FILE");
    }
    EXPECT_TRUE(openFont(&error)) << error;
    EXPECT_GT(textWidth("abc"), 0);
    closeFont();
}

TEST(FontLifetime, ClosedFontRendersNothingAndReopens) {
    closeFont();
    EXPECT_FALSE(fontIsOpen());
    EXPECT_EQ(fontLineHeight(), 0);
    EXPECT_EQ(textWidth("abc"), 0);
    EXPECT_TRUE(renderText("abc").coverage.empty());
    closeFont();  // closing again is harmless

    int firstHeight = 0;
    TextImage first;
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        std::string error;
        ASSERT_TRUE(openFont(&error)) << error;
        const TextImage image = renderText("Player X: 3");
        if (round == 0) {
            firstHeight = fontLineHeight();
            first = image;
        } else {
            EXPECT_EQ(fontLineHeight(), firstHeight);
            EXPECT_EQ(image.coverage, first.coverage);
        }
        closeFont();
        EXPECT_FALSE(fontIsOpen());
        EXPECT_TRUE(renderText("Player X: 3").coverage.empty());
    }
}

}  // namespace
