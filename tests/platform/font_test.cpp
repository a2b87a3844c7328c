// Tests of the text font: opening through fontconfig, metrics, rendering and reopening.
#include "platform/font.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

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
    const std::string texts[] = {"Player O: 0", "W", "Pellmark — five in a row", "  spaced  "};
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        const TextImage image = renderText(text);
        EXPECT_EQ(image.width, textWidth(text));
        EXPECT_GT(image.width, 0);
        EXPECT_EQ(image.height, fontLineHeight());
        ASSERT_EQ(image.coverage.size(), static_cast<size_t>(image.width) * static_cast<size_t>(image.height));
    }
    const TextImage image = renderText("Player O: 0");
    EXPECT_GT(*std::max_element(image.coverage.begin(), image.coverage.end()), 200);
    // Anti-aliased edges give partial coverage as well as full ink and background.
    EXPECT_TRUE(std::any_of(image.coverage.begin(), image.coverage.end(), [](uint8_t c) { return c > 0 && c < 255; }));
    EXPECT_TRUE(std::any_of(image.coverage.begin(), image.coverage.end(), [](uint8_t c) { return c == 0; }));
    // Longer text is wider.
    EXPECT_GT(textWidth("Player O: 10"), textWidth("Player O: 0"));
}

TEST_F(FontTest, EmptyTextGivesEmptyImage) {
    const TextImage image = renderText("");
    EXPECT_EQ(image.width, 0);
    EXPECT_EQ(image.height, 0);
    EXPECT_TRUE(image.coverage.empty());
    EXPECT_EQ(textWidth(""), 0);
}

TEST_F(FontTest, OpeningTwiceKeepsTheFont) {
    const int h = fontLineHeight();
    std::string error;
    EXPECT_TRUE(openFont(&error)) << error;
    EXPECT_EQ(fontLineHeight(), h);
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
