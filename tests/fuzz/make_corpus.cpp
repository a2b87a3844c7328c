// Writes the seed corpus of each fuzz target: small valid inputs and a few damaged ones.
// Usage: make_corpus CORPUS_FOLDER  (fills CORPUS_FOLDER/fuzz_icon, fuzz_picture, fuzz_tooltypes)
#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include "support/gif_writer.h"
#include "support/icon_writer.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// Copies by the string's own length, so NUL bytes inside the text are kept.
Bytes fromText(const std::string& text) { return Bytes(text.begin(), text.end()); }

// Works on its own copy, so the caller's bytes stay whole and can be damaged again for another
// seed. A `size` above the length would pad with zeros instead of cutting.
Bytes cut(Bytes bytes, size_t size) {
    bytes.resize(size);
    return bytes;
}

// Empties the target's folder of the seeds written before, then writes each seed.
class SeedFolder {
public:
    // Makes missing parent folders too and accepts a folder that already exists. Only regular
    // files directly inside are removed, whoever put them there; subfolders stay.
    SeedFolder(const fs::path& root, const std::string& target) : folder_(root / target) {
        fs::create_directories(folder_);
        for (const fs::directory_entry& entry : fs::directory_iterator(folder_))
            if (entry.is_regular_file()) fs::remove(entry.path());
    }
    // The count rises only after the write has returned, so a seed whose write throws is not
    // counted.
    void add(const std::string& name, const Bytes& bytes) {
        icon_writer::writeFile(folder_ / name, bytes);
        ++count_;
    }
    size_t count() const { return count_; }

private:
    fs::path folder_;
    size_t count_ = 0;
};

void writeIconSeeds(SeedFolder& seeds) {
    using namespace icon_writer;
    seeds.add("text_shipped", textIcon({"GRAPHICSDIR=gfx", "HOWMANYTOWIN=5"}));
    seeds.add("text_crlf_disabled", textIcon({"(HOWMANYTOWIN=3)", "graphicsdir=pics/", "DONOTWAIT"}, "\r\n"));
    seeds.add("text_unended_last_line", fromText("HOWMANYTOWIN=4\nGRAPHICSDIR"));
    // The length 16 is given because construction from the bare literal would stop at the NUL,
    // after 13 characters. It must be changed along with the text.
    seeds.add("text_with_nul", fromText(std::string("GRAPHICSDIR=a\0b\n", 16)));

    const Bytes full = classicIcon(fullToolIcon());
    seeds.add("classic_full_tool", full);
    ClassicParts plain;
    plain.toolTypes = std::vector<std::string>{"HOWMANYTOWIN=7"};
    plain.trailer = Bytes(12, 0xFF);
    seeds.add("classic_tooltypes_and_trailer", classicIcon(plain));
    ClassicParts bare;
    bare.firstImage = ImageShape{1, 1, 1};
    seeds.add("classic_no_tooltypes", classicIcon(bare));
    ClassicLayout layout;
    // The call also fills `layout` with offsets into these very bytes; the damaged copies below
    // rely on them, so both must come from the same call.
    const Bytes withLayout = classicIcon(fullToolIcon(), &layout);
    // The array size is at `layout.toolTypes`; keeping 10 bytes from there leaves its four bytes
    // and six more.
    seeds.add("classic_cut_in_tooltypes", cut(withLayout, layout.toolTypes + 10));
    Bytes oddArray = withLayout;
    set32(oddArray, layout.toolTypes, 13);  // an array size that is no multiple of 4
    seeds.add("classic_odd_array_size", oddArray);
    Bytes manyEntries = withLayout;
    // This size is a multiple of 4, unlike the 13 above, so only its magnitude is wrong and a
    // check for multiples alone would let it pass.
    set32(manyEntries, layout.toolTypes, 0xFFFFFFFC);  // more entries than bytes left
    seeds.add("classic_huge_count", manyEntries);
    Bytes zeroDepth = withLayout;
    // `at` throws when the offset lies past the end, which main reports, where plain indexing
    // would write out of bounds.
    zeroDepth.at(layout.firstImage + 9) = 0;
    seeds.add("classic_zero_depth", zeroDepth);

    seeds.add("png_typical", pngIcon(typicalPngAttributes()));
    seeds.add("png_without_icon_chunk", pngImage(std::nullopt));
    // The chunk's content is damaged before pngImage wraps it, not in the finished picture.
    Bytes unended = icOnData({toolType("GRAPHICSDIR=pics")});
    unended.pop_back();  // the string's zero: it now runs off the chunk
    seeds.add("png_unended_string", pngImage(unended));
    const Bytes png = pngIcon({toolType("HOWMANYTOWIN=3"), valueAttribute(0x12345678, 0)});
    seeds.add("png_unknown_tag", png);
    // A closing IEND chunk takes 12 bytes: length, type and checksum of 4 each. Dropping 6 ends
    // the data in the middle of the type.
    seeds.add("png_cut_before_end", cut(png, png.size() - 6));
}

using gifwriter::stripes;

// The functions that damage a picture change it in place, so each damaged seed starts from a new
// encoding and carries one kind of damage.
void writePictureSeeds(SeedFolder& seeds) {
    using gifwriter::encode;
    seeds.add("plain", encode(stripes()).bytes);
    gifwriter::Picture variant = stripes();
    variant.interlaced = true;
    variant.transparentIndex = 2;
    variant.commentFirst = true;
    seeds.add("interlaced_transparent_comment", encode(variant).bytes);
    // Starting again from stripes() drops the interlacing, transparency and comment set above.
    variant = stripes();
    variant.localPalette = true;
    variant.globalPalette = {{1, 1, 1}, {2, 2, 2}};
    variant.screenWidth = 9;
    variant.screenHeight = 14;
    variant.left = 3;
    variant.top = 2;
    seeds.add("local_palette_placed", encode(variant).bytes);

    gifwriter::Encoded damaged = encode(stripes());
    seeds.add("cut_in_image_data", cut(damaged.bytes, damaged.imageData + 4));
    damaged = encode(stripes());
    gifwriter::claimImagePlace(damaged, 30, 40);  // off the screen: the image alone
    seeds.add("image_off_screen", damaged.bytes);
    damaged = encode(stripes());
    gifwriter::claimScreenSize(damaged, 0, 0);
    seeds.add("screen_zero", damaged.bytes);
    damaged = encode(stripes());
    gifwriter::claimImageSize(damaged, 4097, 11);
    seeds.add("image_too_wide", damaged.bytes);
    damaged = encode(stripes());
    gifwriter::halveScreenPalette(damaged);
    seeds.add("palette_too_small", damaged.bytes);
    damaged = encode(stripes());
    gifwriter::dropPalettes(damaged);
    seeds.add("no_palette", damaged.bytes);
}

// These are raw inputs, not icons: the target cuts them at each LF and builds the text icon
// itself.
void writeToolTypeSeeds(SeedFolder& seeds) {
    seeds.add("shipped", fromText("GRAPHICSDIR=gfx\nHOWMANYTOWIN=5\n"));
    // Only one ending slash is dropped, so the folder is "pics/". The number skips the spaces and
    // stops at the x, giving -12.
    seeds.add("slash_and_sign", fromText("GRAPHICSDIR=pics//\nHOWMANYTOWIN=  -12x\n"));
    seeds.add("lower_case_crlf", fromText("graphicsdir=my pics/\r\nhowmanytowin=+4\r\n"));
    // The first line starts with a parenthesis and so does not match the name. The bare names then
    // give an empty folder and a win length of 0.
    seeds.add("disabled_then_bare", fromText("(GRAPHICSDIR=x)\nGRAPHICSDIR\nHOWMANYTOWIN\n"));
    // Too large even for 64 bits: strtoll stops at its lowest value, which is then clamped to the
    // lowest 32-bit number.
    seeds.add("huge_number", fromText("HOWMANYTOWIN=-99999999999999999999\n"));
    // The value has 291 characters. Cutting it to 251 leaves the 250 d's and the slash, and the
    // slash is then dropped, so the cut must come before the slash is looked at.
    seeds.add("long_folder",
              fromText("GRAPHICSDIR=" + std::string(250, 'd') + "/" + std::string(40, 'e') + "\n"));
}

}  // namespace

// Returns 2 for a wrong argument count, 1 when writing fails and 0 on success.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s CORPUS_FOLDER\n", argv[0]);
        return 2;
    }
    try {
        const fs::path root = argv[1];
        // Each folder is emptied just before its own seeds are written, so a failure part way
        // leaves the later folders with their earlier seeds.
        SeedFolder icons(root, "fuzz_icon");
        writeIconSeeds(icons);
        SeedFolder pictures(root, "fuzz_picture");
        writePictureSeeds(pictures);
        SeedFolder toolTypes(root, "fuzz_tooltypes");
        writeToolTypeSeeds(toolTypes);
        std::printf("wrote %zu icon, %zu picture and %zu tool type seeds under %s\n", icons.count(),
                    pictures.count(), toolTypes.count(), root.string().c_str());
    } catch (const std::exception& error) {
        std::fprintf(stderr, "make_corpus: %s\n", error.what());
        return 1;
    }
    return 0;
}
