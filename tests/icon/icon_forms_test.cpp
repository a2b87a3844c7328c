// Reading the three icon file forms, and refusing damaged files of each form.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/icon/icon.h"
#include "support/icon_writer.h"

namespace {

using icon_writer::Bytes;
using Entries = std::vector<std::string>;

// What both the full classic icon and the typical PNG attributes must yield, so it has to stay in
// step with those two builders in icon_writer. The entry in parentheses is expected as written:
// reading an icon does not drop disabled entries.
const Entries kThreeToolTypes = {"GRAPHICSDIR=pics", "(DONOTWAIT)", "HOWMANYTOWIN=4"};

// Writes the bytes as x.info in a temporary folder and reads them back through GetDiskObject.
class IconFormsTest : public ::testing::Test {
protected:
    // Returns nullopt when the file is refused and an empty list when it is accepted without tool
    // types. The tests rely on that difference, so the two must not be merged.
    std::optional<Entries> read(const Bytes& bytes) {
        icon_writer::writeFile("x.info", bytes);
        DiskObject* icon = GetDiskObject("x");
        if (icon == nullptr) return std::nullopt;
        Entries entries;
        // The array is walked without a null check, so an icon without tool types must still
        // supply an array holding just the closing nullptr. Each string is copied here because it
        // belongs to the icon, which is freed next.
        for (char** entry = icon->do_ToolTypes; *entry != nullptr; ++entry) entries.push_back(*entry);
        FreeDiskObject(icon);
        return entries;
    }

    // Every cut of the file from `from` bytes up to one short of its whole length.
    void expectEveryTruncationRefused(const Bytes& whole, size_t from) {
        // The whole length is left out because the uncut file is valid. `from` leaves out the
        // shortest cuts: at size 0 the file would be an empty text icon, which is accepted.
        for (size_t size = from; size < whole.size(); ++size) {
            SCOPED_TRACE("cut to " + std::to_string(size) + " of " + std::to_string(whole.size()));
            EXPECT_EQ(read(Bytes(whole.begin(), whole.begin() + static_cast<long>(size))), std::nullopt);
        }
    }

    // GoogleTest builds a new fixture for each test, so each gets its own folder and no x.info is
    // left over from another test.
    icon_writer::ScopedTempDir dir_;
};

// ---- Text -------------------------------------------------------------------------------

struct TextCase {
    const char* label;
    std::string bytes;
    Entries entries;
};

// LF ends a line and takes a CR directly before it along; any other CR stays in the entry. A final
// LF does not start another line, so "\n" gives one empty entry while an empty file gives none.
TEST_F(IconFormsTest, TextIconGivesOneEntryPerLineAsWritten) {
    const TextCase cases[] = {
        {"LF", "GRAPHICSDIR=gfx\nHOWMANYTOWIN=5\n", {"GRAPHICSDIR=gfx", "HOWMANYTOWIN=5"}},
        {"CR LF", "GRAPHICSDIR=gfx\r\nHOWMANYTOWIN=5\r\n", {"GRAPHICSDIR=gfx", "HOWMANYTOWIN=5"}},
        {"last line unended", "A=1\nB=2", {"A=1", "B=2"}},
        {"empty file", "", {}},
        {"blank line kept", "A=1\n\nB=2\n", {"A=1", "", "B=2"}},
        {"spaces kept", "  A = 1 \n", {"  A = 1 "}},
        {"CR without LF kept", "A=1\rB\nC\r", {"A=1\rB", "C\r"}},
        {"only a newline", "\n", {""}},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(read(Bytes(c.bytes.begin(), c.bytes.end())), std::optional<Entries>(c.entries));
    }
}

TEST_F(IconFormsTest, TextWithNulByteIsRefused) {
    // The explicit length of 9 keeps the bytes after the zero. Built from the literal alone, the
    // string would stop there and leave "A=1\nB", which is a valid text icon.
    const std::string withNul("A=1\nB\0=2\n", 9);
    EXPECT_EQ(read(Bytes(withNul.begin(), withNul.end())), std::nullopt);
}

// ---- Classic ----------------------------------------------------------------------------

TEST_F(IconFormsTest, ClassicToolIconWithEveryPartGivesItsToolTypes) {
    icon_writer::ClassicParts parts = icon_writer::fullToolIcon();
    EXPECT_EQ(read(icon_writer::classicIcon(parts)), std::optional<Entries>(kThreeToolTypes));
    // What follows the tool types is ignored.
    parts.trailer = Bytes(300, 0xFF);
    EXPECT_EQ(read(icon_writer::classicIcon(parts)), std::optional<Entries>(kThreeToolTypes));
}

// The four low bits of `present` each switch one optional part, so 0 to 15 covers every
// combination. For example 10 (2 + 8) writes a second image and tool types, but no drawer data or
// default tool. A reader that skipped an absent part, or missed a present one, would look for the
// tool types at the wrong place.
TEST_F(IconFormsTest, ClassicPresenceFlagsAreEachHonoured) {
    for (unsigned present = 0; present < 16; ++present) {
        SCOPED_TRACE("present " + std::to_string(present));
        icon_writer::ClassicParts parts;
        parts.drawerData = (present & 1) != 0;
        if (present & 2) parts.secondImage = icon_writer::ImageShape{33, 7, 8};
        if (present & 4) parts.defaultTool = "Pellmark";
        if (present & 8) parts.toolTypes = Entries{"HOWMANYTOWIN=6", ""};
        // Without bit 8 the icon must still be accepted, with an empty list. With it, the empty
        // second string must survive as an entry and not end the list.
        Entries expected = (present & 8) ? Entries{"HOWMANYTOWIN=6", ""} : Entries{};
        EXPECT_EQ(read(icon_writer::classicIcon(parts)), std::optional<Entries>(expected));
    }
}

// The tool types come after the images, so "A=1" is found only if the reader computes each image's
// size exactly. A row is rounded up to whole 16-bit words: 16x3x2 takes 2 * 3 * 2 = 12 bytes,
// 17x3x2 takes 4 * 3 * 2 = 24, and 0x0 takes none.
TEST_F(IconFormsTest, ClassicImageSizesFollowWidthHeightAndDepth) {
    // Widths around a 16-pixel word boundary, and the deepest image allowed.
    const icon_writer::ImageShape images[] = {{0, 0, 1}, {1, 1, 1}, {16, 3, 2}, {17, 3, 2}, {300, 40, 8}};
    for (const icon_writer::ImageShape& image : images) {
        SCOPED_TRACE(std::to_string(image.width) + "x" + std::to_string(image.height) + "x" +
                     std::to_string(image.depth));
        icon_writer::ClassicParts parts;
        parts.firstImage = image;
        // Both images get the shape, so the size rule is checked for the second one as well.
        parts.secondImage = image;
        parts.toolTypes = Entries{"A=1"};
        EXPECT_EQ(read(icon_writer::classicIcon(parts)), std::optional<Entries>(Entries{"A=1"}));
    }
}

TEST_F(IconFormsTest, ClassicImageDepthOutsideOneToEightIsRefused) {
    // The planes are written to match the depth, so only the depth itself is wrong.
    const uint16_t depths[] = {0, 9, 256};
    for (uint16_t depth : depths) {
        for (bool second : {false, true}) {
            SCOPED_TRACE(std::to_string(depth) + (second ? " second image" : " first image"));
            icon_writer::ClassicParts parts;
            // The second image must exist before its depth is set, since the next line
            // dereferences the optional. It is present in both rounds, so the two differ only in
            // which depth is wrong.
            parts.secondImage = icon_writer::ImageShape{};
            (second ? *parts.secondImage : parts.firstImage).depth = depth;
            parts.toolTypes = Entries{"A=1"};
            EXPECT_EQ(read(icon_writer::classicIcon(parts)), std::nullopt);
        }
    }
}

TEST_F(IconFormsTest, ClassicCutAnywhereIsRefused) {
    // Starts at two bytes, because an empty file counts as a text icon and would be accepted.
    expectEveryTruncationRefused(icon_writer::classicIcon(icon_writer::fullToolIcon()), 2);
}

// A damage done to the full tool icon, given where its parts start.
struct ClassicDamage {
    const char* label;
    // A plain function pointer, so the lambdas in the table cannot capture anything; all they know
    // of the file comes through `at`.
    void (*apply)(Bytes& bytes, const icon_writer::ClassicLayout& at);
};

// Each entry breaks one rule and leaves the rest intact. The tool type array size is (entries + 1)
// * 4, so 16 for the three stored: 15 is no multiple of 4, and 20 claims a fourth. The first tool
// type's length lies at toolTypes + 4 and its text at toolTypes + 8; the byte before toolTypes is
// the last of the default tool.
const ClassicDamage kClassicDamages[] = {
    {"version 2", [](Bytes& b, const icon_writer::ClassicLayout&) { b[3] = 2; }},
    {"image larger than the file",
     [](Bytes& b, const icon_writer::ClassicLayout& at) {
         // Width and height become 65535. With the depth set to 8, the deepest allowed, the depth
         // check passes and only the size can refuse the file: 8192 * 65535 * 8 = 4294901760
         // bytes, just below 2^32.
         for (size_t i = 4; i < 8; ++i) b[at.firstImage + i] = 0xFF;
         b[at.firstImage + 9] = 8;
     }},
    {"default tool length 0",
     [](Bytes& b, const icon_writer::ClassicLayout& at) { icon_writer::set32(b, at.defaultTool, 0); }},
    {"default tool length past the end",
     [](Bytes& b, const icon_writer::ClassicLayout& at) {
         // The largest 32-bit length: added to an offset in 32 bits, it would wrap round to a
         // place inside the file.
         icon_writer::set32(b, at.defaultTool, 0xFFFFFFFF);
     }},
    {"default tool without its zero",
     [](Bytes& b, const icon_writer::ClassicLayout& at) { b[at.toolTypes - 1] = 'x'; }},
    {"default tool with an inner zero",
     [](Bytes& b, const icon_writer::ClassicLayout& at) { b[at.defaultTool + 7] = 0; }},
    {"tool type array size not a multiple of 4",
     [](Bytes& b, const icon_writer::ClassicLayout& at) { icon_writer::set32(b, at.toolTypes, 15); }},
    {"tool type array size 0",
     [](Bytes& b, const icon_writer::ClassicLayout& at) { icon_writer::set32(b, at.toolTypes, 0); }},
    {"one tool type more than stored",
     [](Bytes& b, const icon_writer::ClassicLayout& at) { icon_writer::set32(b, at.toolTypes, 20); }},
    {"huge tool type count",
     [](Bytes& b, const icon_writer::ClassicLayout& at) { icon_writer::set32(b, at.toolTypes, 0xFFFFFFFC); }},
    {"tool type length 0",
     [](Bytes& b, const icon_writer::ClassicLayout& at) { icon_writer::set32(b, at.toolTypes + 4, 0); }},
    {"tool type length past the end",
     [](Bytes& b, const icon_writer::ClassicLayout& at) {
         // The largest positive value of a signed 32-bit number, so the length does not turn
         // negative and has to be compared with the bytes left.
         icon_writer::set32(b, at.toolTypes + 4, 0x7FFFFFFF);
     }},
    {"last tool type without its zero",
     [](Bytes& b, const icon_writer::ClassicLayout& at) { b[at.end - 1] = 'x'; }},
    {"tool type with an inner zero",
     [](Bytes& b, const icon_writer::ClassicLayout& at) { b[at.toolTypes + 8 + 3] = 0; }},
};

TEST_F(IconFormsTest, ClassicInconsistentFilesAreRefused) {
    for (const ClassicDamage& damage : kClassicDamages) {
        SCOPED_TRACE(damage.label);
        icon_writer::ClassicLayout at;
        // Built anew for every damage, so that none hides another. The same call fills `at`, so
        // the offsets belong to exactly these bytes.
        Bytes bytes = icon_writer::classicIcon(icon_writer::fullToolIcon(), &at);
        damage.apply(bytes, at);
        EXPECT_EQ(read(bytes), std::nullopt);
    }
}

// ---- PNG --------------------------------------------------------------------------------

TEST_F(IconFormsTest, PngToolTypesAreTheToolTypeAttributesInOrder) {
    EXPECT_EQ(read(icon_writer::pngIcon(icon_writer::typicalPngAttributes())),
              std::optional<Entries>(kThreeToolTypes));
}

TEST_F(IconFormsTest, PngAttributesStopAtAnUnknownTag) {
    // None of these may count as a known tag. The reader has to end the list there and keep the
    // entries read so far, not refuse the file.
    const uint32_t stops[] = {0, 0x80001000, 0x80001013, 0x7FFFFFFF, 0xFFFFFFFF};
    for (uint32_t stop : stops) {
        SCOPED_TRACE(stop);
        // After the stop come bytes that would be refused if they were read as attributes.
        Bytes data = icon_writer::icOnData(
            {icon_writer::toolType("A=1"), icon_writer::toolType(""), icon_writer::valueAttribute(stop, 0)});
        // A four-byte tag and a single byte after it: too short for a four-byte value, and without
        // the zero that would end a string.
        data.insert(data.end(), {0x80, 0x00, 0x10, 0x0B, 'B'});
        EXPECT_EQ(read(icon_writer::pngImage(data)), std::optional<Entries>(Entries{"A=1", ""}));
    }
}

TEST_F(IconFormsTest, PngToolTypesComeFromTheFirstImagesIconChunkOnly) {
    Bytes first = icon_writer::pngIcon({icon_writer::toolType("A=1")});
    Bytes second = icon_writer::pngIcon({icon_writer::toolType("B=2")});
    Bytes withoutChunk = icon_writer::pngImage(std::nullopt);

    // Two complete PNG images back to back; the second one's tool types must not be added to the
    // first's.
    Bytes both = first;
    both.insert(both.end(), second.begin(), second.end());
    EXPECT_EQ(read(both), std::optional<Entries>(Entries{"A=1"}));

    // The first image has no icon chunk. The result is an empty list: the reader neither goes on
    // to the second image nor refuses the file.
    Bytes onlySecond = withoutChunk;
    onlySecond.insert(onlySecond.end(), second.begin(), second.end());
    EXPECT_EQ(read(onlySecond), std::optional<Entries>(Entries{}));

    // Two icon chunks in one image: the first counts.
    Bytes twice = icon_writer::pngSignature();
    for (const Bytes& chunk :
         {icon_writer::pngHeaderChunk(), icon_writer::pngChunk("IDAT", Bytes(10, 0x11)),
          icon_writer::pngChunk("icOn", icon_writer::icOnData({icon_writer::toolType("A=1")})),
          icon_writer::pngChunk("icOn", icon_writer::icOnData({icon_writer::toolType("B=2")})),
          icon_writer::pngChunk("IEND", {})}) {
        twice.insert(twice.end(), chunk.begin(), chunk.end());
    }
    EXPECT_EQ(read(twice), std::optional<Entries>(Entries{"A=1"}));
}

TEST_F(IconFormsTest, PngChecksumsAreNotVerified) {
    Bytes bytes = icon_writer::pngIcon({icon_writer::toolType("A=1")});
    // IEND has no data and takes 12 bytes (length, type and CRC of 4 each), so the byte 13 from
    // the end is the last of the chunk before it. The XOR with 0xFF is certain to change it.
    bytes[bytes.size() - 13] ^= 0xFF;  // the icon chunk's CRC, just before IEND
    EXPECT_EQ(read(bytes), std::optional<Entries>(Entries{"A=1"}));
}

TEST_F(IconFormsTest, PngCutAnywhereIsRefused) {
    // Cuts of 4 to 7 bytes leave only part of the 8-byte signature. They too must be refused, not
    // taken for text.
    expectEveryTruncationRefused(icon_writer::pngIcon(icon_writer::typicalPngAttributes()), 4);
}

struct PngDamage {
    const char* label;
    // Holds the finished file, unlike ClassicDamage, because several of these damages are made in
    // the attribute data before the chunk is built around it.
    Bytes bytes;
};

Bytes withIconChunk(const Bytes& data) { return icon_writer::pngImage(data); }

Bytes pngWithFirstChunkLength(uint32_t length) {
    Bytes bytes = icon_writer::pngIcon({icon_writer::toolType("A=1")});
    // Offset 8 is just past the signature, where the first chunk's length stands. With 0xFFFFFFFF,
    // adding the 12 bytes of length, type and CRC in 32 bits would wrap to 11 and seem to fit.
    icon_writer::set32(bytes, 8, length);
    return bytes;
}

TEST_F(IconFormsTest, PngInconsistentFilesAreRefused) {
    Bytes unterminated = icon_writer::icOnData({icon_writer::toolType("A=1")});
    // The data ends with the zero of its only string, so this removes just that zero.
    unterminated.pop_back();
    Bytes shortValue = icon_writer::icOnData({icon_writer::toolType("A=1")});
    // A complete tag followed by two bytes, where its value needs four. The valid tool type before
    // it must not save the file.
    shortValue.insert(shortValue.end(), {0x80, 0x00, 0x10, 0x01, 0x00, 0x00});
    Bytes shortTag = icon_writer::icOnData({icon_writer::toolType("A=1")});
    // Only half of a four-byte tag, so the end of the data inside a tag is not taken for the end
    // of the list.
    shortTag.insert(shortTag.end(), {0x80, 0x00});
    Bytes badSignature = icon_writer::pngIcon({icon_writer::toolType("A=1")});
    // The last signature byte should be 0x0A. The seven before it still match, so the file must be
    // refused and not read as another form.
    badSignature[7] = 0x0B;
    Bytes noEnd = icon_writer::pngSignature();
    Bytes header = icon_writer::pngHeaderChunk();
    // The file ends exactly after a whole chunk, so nothing is cut short and only the absence of
    // IEND can refuse it.
    noEnd.insert(noEnd.end(), header.begin(), header.end());

    const PngDamage damages[] = {
        {"string without its zero", withIconChunk(unterminated)},
        {"value cut short", withIconChunk(shortValue)},
        {"tag cut short", withIconChunk(shortTag)},
        {"signature byte wrong", badSignature},
        {"no IEND", noEnd},
        {"chunk length past the end", pngWithFirstChunkLength(0x100)},
        {"chunk length huge", pngWithFirstChunkLength(0xFFFFFFFF)},
    };
    for (const PngDamage& damage : damages) {
        SCOPED_TRACE(damage.label);
        EXPECT_EQ(read(damage.bytes), std::nullopt);
    }
}

}  // namespace
