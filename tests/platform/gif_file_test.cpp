// Tests of the GIF loader: exact pixels, transparency, interlacing, placement and hostile files.
#include "platform/draw/gif_file.h"

#include "support/gif_writer.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <future>
#include <new>
#include <random>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// The largest single allocation through operator new while tracking is on; the loader's rows
// and canvases are vectors, so a picture of a claimed size would show here.
std::atomic<bool> tracking{false};
// Set back to zero by largestAllocationDuring() before each measurement. Comparing and storing are
// two separate steps, so the figure is an exact maximum when one thread allocates during the
// tracked work, as in the test that uses it.
std::atomic<size_t> largest{0};

// GCC cannot see that these replace the global pair and takes free() for a mismatch.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(size_t size) {
    // The flag is tested first because allocations of the whole test program pass through here,
    // including gtest's own, which must leave the maximum alone.
    if (tracking.load(std::memory_order_relaxed) && size > largest.load(std::memory_order_relaxed))
        largest.store(size, std::memory_order_relaxed);
    // malloc(0) may return null, which would look like exhausted memory here, while operator new
    // owes its caller a non-null pointer even for size 0. Asking for one byte avoids that.
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
// Memory from the operator new above comes from malloc, so it has to go back through free(). The
// sized form below needs the same replacement.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace {

// Runs the work with tracking on and returns the size in bytes of its biggest single request, not
// the sum. The callable is already built when tracking starts, so storing its captures is not
// counted.
size_t largestAllocationDuring(const std::function<void()>& work) {
    largest = 0;
    tracking = true;
    work();
    tracking = false;
    return largest;
}

namespace fs = std::filesystem;
using gifwriter::Picture;
using gifwriter::Rgb;
using gifwriter::stripes;

// Expected both for transparent pixels and for screen area that the image does not cover. The
// colour bits are zero too, so the palette colour behind a transparent index must not survive in
// the canvas.
constexpr uint32_t kClear = 0x00000000u;

// Gives each test its own temporary folder and sends pictures through a real file, because
// loadGifFile() takes a path. Tests that need a changed file encode a picture, damage the bytes
// and pass them to load().
class GifFileTest : public ::testing::Test {
protected:
    std::string path(const std::string& name) const { return (folder_.path() / name).string(); }

    // Without a name, repeated calls in one test write to the same picture.gif, so a loop tests
    // one file after another and each load must follow its own store.
    std::string store(const std::vector<uint8_t>& bytes, const std::string& name = "picture.gif") const {
        const std::string file = path(name);
        gifwriter::writeFile(file, bytes);
        return file;
    }

    // The string returned by store() lives until the end of the full expression, so the pointer
    // from c_str() stays valid throughout the loader's call.
    std::optional<Canvas> load(const std::vector<uint8_t>& bytes) const {
        return loadGifFile(store(bytes).c_str());
    }

private:
    TempFolder folder_{"pellmark-gif"};
};

// Builds an opaque pixel with alpha in the top byte, then red, green and blue: {9, 9, 9} becomes
// 0xFF090909.
uint32_t argb(const Rgb& colour) {
    return 0xFF000000u | (uint32_t{colour.r} << 16) | (uint32_t{colour.g} << 8) | colour.b;
}

// Compares the canvas with the source picture, whose top left pixel is expected at (atX, atY). It
// checks neither the canvas size nor the area around the picture, so callers that care about those
// test them separately.
void expectPixels(const Canvas& canvas, const Picture& picture, int atX = 0, int atY = 0) {
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            // Pixels are stored row by row: in a picture 5 wide, x = 2 and y = 3 is entry 17.
            const uint8_t index = picture.pixels[static_cast<size_t>(y * picture.width + x)];
            // Transparency is decided before the palette is used. A transparentIndex of -1 equals
            // no uint8_t value, so such a picture is expected to be opaque throughout.
            const uint32_t expected =
                index == picture.transparentIndex ? kClear : argb(picture.palette[index]);
            // A fatal assertion leaves this helper at the first wrong pixel, which keeps one
            // decoding error from printing a message per pixel. The calling test itself carries
            // on.
            ASSERT_EQ(canvas.at(atX + x, atY + y), expected) << "at " << x << "," << y;
        }
    }
}

// One variant of the same striped picture. The name becomes part of the test's name, so it must be
// unique and made of characters gtest accepts there; a transparentIndex of -1 means none.
struct RoundTrip {
    const char* name;
    bool interlaced;
    int transparentIndex;
    bool localPalette;
};

class GifRoundTrip : public GifFileTest, public ::testing::WithParamInterface<RoundTrip> {};

TEST_P(GifRoundTrip, DecodesEveryPixelExactly) {
    Picture picture = stripes();
    picture.interlaced = GetParam().interlaced;
    picture.transparentIndex = GetParam().transparentIndex;
    picture.localPalette = GetParam().localPalette;
    // With the same colour in all four entries, a decoder that took the screen's table would
    // return 0xFF090909 everywhere and fail at the first stripe of another colour.
    if (picture.localPalette)  // a screen palette that must not be used
        picture.globalPalette = {{9, 9, 9}, {9, 9, 9}, {9, 9, 9}, {9, 9, 9}};

    const auto canvas = load(gifwriter::encode(picture).bytes);
    ASSERT_TRUE(canvas.has_value());
    EXPECT_EQ(canvas->width, 5);
    EXPECT_EQ(canvas->height, 11);
    // The size is asserted, not just expected, because expectPixels() goes on to read 5 × 11 = 55
    // positions of the canvas.
    ASSERT_EQ(canvas->pixels.size(), 55u);
    expectPixels(*canvas, picture);
}

// The transparent variants use indices 2 and 0. Index 0 matters because a loader that took zero
// for "no transparency" would pass with 2 and fail here.
INSTANTIATE_TEST_SUITE_P(Variants, GifRoundTrip,
                         ::testing::Values(RoundTrip{"Plain", false, -1, false},
                                           RoundTrip{"Interlaced", true, -1, false},
                                           RoundTrip{"Transparent", false, 2, false},
                                           RoundTrip{"InterlacedTransparent", true, 0, false},
                                           RoundTrip{"LocalPalette", false, -1, true}),
                         [](const ::testing::TestParamInfo<RoundTrip>& info) {
                             return std::string(info.param.name);
                         });

// GIF interlacing sends rows 0, 8, 16 and so on, then 4, 12, then 2, 6, 10, then the odd rows.
// Height 5 therefore arrives as 0, 4, 2, 1, 3. Height 1 leaves three passes empty, and height 9 is
// the first to give the opening pass a second row.
TEST_F(GifFileTest, InterlacedHeightsThatEndInEveryPass) {
    for (int height = 1; height <= 9; ++height) {
        Picture picture;
        picture.width = 1;
        picture.height = height;
        picture.interlaced = true;
        // Each row has a colour of its own, so a row put in the wrong place shows. The largest red
        // value is 8 × 20 = 160, which fits in a byte.
        for (int y = 0; y < height; ++y) picture.palette.push_back({static_cast<uint8_t>(y * 20), 0, 0});
        for (int y = 0; y < height; ++y) picture.pixels.push_back(static_cast<uint8_t>(y));
        const auto canvas = load(gifwriter::encode(picture).bytes);
        ASSERT_TRUE(canvas.has_value()) << "height " << height;
        expectPixels(*canvas, picture);
    }
}

// An interlaced picture from another encoder, so that a mistake shared by our writer and the
// decoder cannot pass: ImageMagick 6.9's `convert rows.ppm -interlace GIF interlaced.gif` of a
// 9 × 19 picture whose row y is the colour (12 y, 200 - 10 y, 255 for odd y, else 0). Nineteen
// rows end the last pass on an odd row, and every pass holds rows.
constexpr uint8_t kImageMagickInterlaced[] = {
    0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x09, 0x00, 0x13, 0x00, 0xf4, 0x00, 0x00, 0x78, 0x64, 0x00, 0x60,
    0x78, 0x00, 0xa8, 0x3c, 0x00, 0xd8, 0x14, 0x00, 0xc0, 0x28, 0x00, 0x90, 0x50, 0x00, 0x18, 0xb4, 0x00,
    0x30, 0xa0, 0x00, 0x48, 0x8c, 0x00, 0x00, 0xc8, 0x00, 0x6c, 0x6e, 0xff, 0xb4, 0x32, 0xff, 0xcc, 0x1e,
    0xff, 0x9c, 0x46, 0xff, 0x84, 0x5a, 0xff, 0x3c, 0x96, 0xff, 0x0c, 0xbe, 0xff, 0x24, 0xaa, 0xff, 0x54,
    0x82, 0xff, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x21, 0xf9, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00, 0x2c, 0x00,
    0x00, 0x00, 0x00, 0x09, 0x00, 0x13, 0x00, 0x40, 0x05, 0x41, 0x60, 0x22, 0x8e, 0x63, 0x60, 0x9e, 0x27,
    0xa1, 0xae, 0xeb, 0xe1, 0xbe, 0x6f, 0x21, 0xcf, 0xb3, 0x61, 0xdf, 0x37, 0xa2, 0xef, 0x3b, 0xe0, 0xff,
    0x3f, 0x81, 0x70, 0x38, 0x1c, 0x18, 0x8f, 0x47, 0x88, 0x72, 0xb9, 0x8c, 0x38, 0x9f, 0xcf, 0x87, 0x74,
    0x3a, 0x95, 0x58, 0xaf, 0x57, 0x85, 0x76, 0xbb, 0x75, 0x78, 0xbf, 0xdf, 0x86, 0x78, 0x3c, 0x5e, 0x98,
    0xcf, 0x67, 0x86, 0x7a, 0xbd, 0x0e, 0x01, 0x00, 0x3b,
};

TEST_F(GifFileTest, InterlacedFromAnotherEncoderKeepsItsRowsInPlace) {
    // The two pointers select the vector's range constructor, which copies the array into the
    // bytes that load() writes out.
    const auto canvas = load({std::begin(kImageMagickInterlaced), std::end(kImageMagickInterlaced)});
    ASSERT_TRUE(canvas.has_value());
    ASSERT_EQ(canvas->width, 9);
    ASSERT_EQ(canvas->height, 19);
    for (int y = 0; y < 19; ++y) {
        // Row 3 gives red 36, green 170 and blue 255, so 0xff24aaff. The last row, 18, gives red
        // 216 and green 20, so no channel leaves the range of a byte.
        const uint32_t want = 0xff000000u | static_cast<uint32_t>(12 * y) << 16 |
                              static_cast<uint32_t>(200 - 10 * y) << 8 | (y % 2 ? 0xffu : 0u);
        for (int x = 0; x < 9; ++x) ASSERT_EQ(canvas->at(x, y), want) << "row " << y << " column " << x;
    }
}

// A loader that looked only at the first extension block would miss the transparency and return
// the pixels of index 3 as opaque.
TEST_F(GifFileTest, ControlBlockAfterACommentStillApplies) {
    Picture picture = stripes();
    picture.commentFirst = true;
    picture.transparentIndex = 3;
    const auto canvas = load(gifwriter::encode(picture).bytes);
    ASSERT_TRUE(canvas.has_value());
    expectPixels(*canvas, picture);
}

// The image covers columns 3 to 7 and rows 2 to 12 of a 9 × 14 screen, which leaves a margin on
// each side, one pixel wide at the right and at the bottom.
TEST_F(GifFileTest, ImageInsideALargerScreenIsPlacedOnIt) {
    Picture picture = stripes();
    picture.screenWidth = 9;
    picture.screenHeight = 14;
    picture.left = 3;
    picture.top = 2;
    const auto canvas = load(gifwriter::encode(picture).bytes);
    ASSERT_TRUE(canvas.has_value());
    ASSERT_EQ(canvas->width, 9);
    ASSERT_EQ(canvas->height, 14);
    expectPixels(*canvas, picture, 3, 2);
    // The three samples lie in the top left corner, left of the image on a row it occupies, and in
    // the bottom right corner.
    EXPECT_EQ(canvas->at(0, 0), kClear);
    EXPECT_EQ(canvas->at(2, 5), kClear);
    EXPECT_EQ(canvas->at(8, 13), kClear);
}

TEST_F(GifFileTest, ImageReachingPastTheScreenIsTakenAlone) {
    struct Case {
        int screenWidth, screenHeight, left, top;
    };
    // The image is 5 × 11. The cases are an empty screen, a screen one column too narrow, an image
    // shifted so that it ends at 1 + 5 = 6 of 5 columns, and one that ends at 10 + 11 = 21 of 20
    // rows.
    const Case cases[] = {{0, 0, 0, 0}, {4, 11, 0, 0}, {5, 11, 1, 0}, {20, 20, 0, 10}};
    for (const Case& c : cases) {
        Picture picture = stripes();
        auto gif = gifwriter::encode(picture);
        gifwriter::claimScreenSize(gif, c.screenWidth, c.screenHeight);
        gifwriter::claimImagePlace(gif, c.left, c.top);
        const auto canvas = load(gif.bytes);
        ASSERT_TRUE(canvas.has_value()) << c.screenWidth << "x" << c.screenHeight;
        EXPECT_EQ(canvas->width, 5);
        EXPECT_EQ(canvas->height, 11);
        expectPixels(*canvas, picture);
    }
}

TEST_F(GifFileTest, PixelIndexOutsideThePaletteIsRejected) {
    Picture picture = stripes();  // uses indices 0 to 3; halving leaves colours 0 and 1
    auto gif = gifwriter::encode(picture);
    gifwriter::halveScreenPalette(gif);
    EXPECT_FALSE(load(gif.bytes).has_value());

    // The same damage is harmless when the image uses only the colours that are left.
    Picture low = stripes();
    // Indices 2 and 3 become 0 and 1, so the halved palette still covers each pixel.
    for (auto& index : low.pixels) index = static_cast<uint8_t>(index % 2);
    auto lowGif = gifwriter::encode(low);
    gifwriter::halveScreenPalette(lowGif);
    EXPECT_TRUE(load(lowGif.bytes).has_value());
}

TEST_F(GifFileTest, TransparentIndexOutsideThePaletteIsAccepted) {
    Picture picture = stripes();
    // Only indices 0 and 3 remain. After halving, 3 lies outside the table but is the transparent
    // index, so its pixels need no colour. The expected values still come from the picture's own
    // palette in memory, which halving the file does not touch.
    for (auto& index : picture.pixels) index = static_cast<uint8_t>(index % 2 == 0 ? 0 : 3);
    picture.transparentIndex = 3;
    auto gif = gifwriter::encode(picture);
    gifwriter::halveScreenPalette(gif);
    const auto canvas = load(gif.bytes);
    ASSERT_TRUE(canvas.has_value());
    expectPixels(*canvas, picture);
}

TEST_F(GifFileTest, NoPaletteAtAllIsRejected) {
    auto gif = gifwriter::encode(stripes());
    gifwriter::dropPalettes(gif);
    EXPECT_FALSE(load(gif.bytes).has_value());
}

TEST_F(GifFileTest, MissingTrailerAfterACompleteImageIsAccepted) {
    auto gif = gifwriter::encode(stripes());
    // Removes the closing trailer byte. The image data still has its terminator, and that is what
    // separates this accepted file from the last cut in TruncatedFilesAreRejected.
    gif.bytes.pop_back();
    EXPECT_TRUE(load(gif.bytes).has_value());
}

TEST_F(GifFileTest, TruncatedFilesAreRejected) {
    const auto gif = gifwriter::encode(stripes());
    struct Cut {
        const char* where;
        size_t keep;
    };
    // The signature takes 6 bytes and the screen descriptor 7, so the colour table starts at byte
    // 13 and 13 + 5 ends inside its second colour. Later cuts use the offsets the writer reports.
    const Cut cuts[] = {
        {"inside the signature", 3},
        {"after the signature", 6},
        {"inside the screen descriptor", 9},
        {"inside the colour table", 13 + 5},
        {"before the image descriptor", gif.imageDescriptor},
        {"inside the image descriptor", gif.imageDescriptor + 4},
        {"before the image data", gif.imageData},
        {"after the code size", gif.imageData + 1},
        {"inside the first data block", gif.imageData + 4},
        {"before the data terminator", gif.trailer - 1},
    };
    for (const Cut& cut : cuts) {
        // Makes sure the cut really shortens the file, and keeps the iterator range below within
        // the encoded bytes.
        ASSERT_LT(cut.keep, gif.bytes.size()) << cut.where;
        const std::vector<uint8_t> bytes(gif.bytes.begin(),
                                         gif.bytes.begin() + static_cast<std::ptrdiff_t>(cut.keep));
        EXPECT_FALSE(load(bytes).has_value()) << cut.where;
    }
}

TEST_F(GifFileTest, HeaderOnlyFileWithNoImageIsRejected) {
    auto gif = gifwriter::encode(stripes());
    std::vector<uint8_t> bytes(gif.bytes.begin(),
                               gif.bytes.begin() + static_cast<std::ptrdiff_t>(gif.imageDescriptor));
    // The semicolon is the GIF trailer byte, so this file ends properly and simply holds no image,
    // unlike the cut before the image descriptor, which just stops.
    bytes.push_back(';');
    EXPECT_FALSE(load(bytes).has_value());
}

TEST_F(GifFileTest, ClaimedSizesBeyondTheLimitAreRejectedAtOnce) {
    struct Claim {
        const char* what;
        int screenWidth, screenHeight, imageWidth, imageHeight;
    };
    // Screen and image sizes are varied separately, because either can demand a huge canvas. Only
    // the claims change; the compressed data remains that of a 5 × 11 picture.
    const Claim claims[] = {
        {"huge screen and image", 65535, 65535, 65535, 65535},
        {"huge screen, small image", 65535, 65535, 5, 11},
        {"huge image on a small screen", 5, 11, 65535, 65535},
        {"one column too wide", kMaxPictureSide + 1, 1, kMaxPictureSide + 1, 1},
        {"one row too tall", 1, kMaxPictureSide + 1, 1, kMaxPictureSide + 1},
        {"zero-width image", 5, 11, 0, 11},
        {"zero-height image", 5, 11, 5, 0},
    };
    for (const Claim& claim : claims) {
        auto gif = gifwriter::encode(stripes());
        gifwriter::claimScreenSize(gif, claim.screenWidth, claim.screenHeight);
        gifwriter::claimImageSize(gif, claim.imageWidth, claim.imageHeight);
        const std::string file = store(gif.bytes);
        // The file is written beforehand so that its encoding and storing stay out of the
        // measurement. For scale, one row of 65535 four-byte pixels would take 262140 bytes, well
        // above the bound of 65536.
        const size_t largest = largestAllocationDuring(
            [&] { EXPECT_FALSE(loadGifFile(file.c_str()).has_value()) << claim.what; });
        // Nothing of the claimed size is ever allocated: a row or a canvas for it would be.
        EXPECT_LT(largest, 64u * 1024) << claim.what;
    }
}

TEST_F(GifFileTest, WidthLimitIsInclusive) {
    // Tries the last accepted width and the first refused one. A height of 1 keeps the picture
    // small, and alternating colours make a lost or shifted pixel visible.
    for (int width : {kMaxPictureSide, kMaxPictureSide + 1}) {
        Picture picture;
        picture.width = width;
        picture.height = 1;
        picture.palette = {{0, 0, 0}, {255, 255, 255}};
        for (int x = 0; x < width; ++x) picture.pixels.push_back(static_cast<uint8_t>(x % 2));
        const auto canvas = load(gifwriter::encode(picture).bytes);
        ASSERT_EQ(canvas.has_value(), width <= kMaxPictureSide) << width;
        if (canvas) expectPixels(*canvas, picture);
    }
}

TEST_F(GifFileTest, NonPicturesAreRejected) {
    // The fixed seed produces the same bytes on each run, so a failure can be repeated.
    std::mt19937 random(1234);
    std::vector<uint8_t> noise(3000);
    for (auto& byte : noise) byte = static_cast<uint8_t>(random());
    std::vector<uint8_t> signatureThenNoise(noise);
    const char signature[] = "GIF89a";
    // Copies six characters and leaves out the string's closing null, so noise begins right after
    // the signature.
    std::copy(signature, signature + 6, signatureThenNoise.begin());
    const std::vector<uint8_t> text = {'h', 'e', 'l', 'l', 'o', '\n'};

    EXPECT_FALSE(load({}).has_value()) << "empty file";
    EXPECT_FALSE(load(noise).has_value()) << "random bytes";
    EXPECT_FALSE(load(signatureThenNoise).has_value()) << "signature, then random bytes";
    EXPECT_FALSE(load(text).has_value()) << "text";
}

TEST_F(GifFileTest, PathsThatAreNoRegularFileAreRejected) {
    EXPECT_FALSE(loadGifFile(nullptr).has_value());
    EXPECT_FALSE(loadGifFile(path("missing.gif").c_str()).has_value());
    EXPECT_FALSE(loadGifFile(path("").c_str()).has_value()) << "the folder itself";
    // A device that yields zeros without end: a loader that read to the end of the file before
    // judging it would not return.
    EXPECT_FALSE(loadGifFile("/dev/zero").has_value());
}

// A loader that waited for a FIFO's writer would, once the watchdog writes a picture into it,
// read that picture and return it; one that refuses FIFOs returns nothing, at once.
TEST_F(GifFileTest, FifoWithoutWriterDoesNotBlock) {
    const std::string fifo = path("0.gif");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Loading runs on its own thread so that the test can time it and step in as a writer if it
    // hangs.
    auto loading = std::async(std::launch::async, [&] { return loadGifFile(fifo.c_str()); });
    if (loading.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
        // Opened without blocking, this fails when nobody has the FIFO open for reading, so the
        // watchdog cannot get stuck itself. Closing the end after the write lets a waiting reader
        // see the end of the data, so get() below can return.
        const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
        if (writer >= 0) {
            const auto bytes = gifwriter::encode(stripes()).bytes;
            [[maybe_unused]] ssize_t written = ::write(writer, bytes.data(), bytes.size());
            ::close(writer);
        }
    }
    EXPECT_FALSE(loading.get().has_value()) << "loading a FIFO waited for a writer";
}

TEST_F(GifFileTest, FifoHoldingAPictureIsStillRejected) {
    const std::string fifo = path("1.gif");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Opening for reading and writing does not wait; the pipe keeps the bytes for the loader.
    const int end = ::open(fifo.c_str(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(end, 0);
    const auto bytes = gifwriter::encode(stripes()).bytes;
    // The full count is asserted so that the refusal cannot come from an incomplete picture in the
    // pipe.
    ASSERT_EQ(::write(end, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    EXPECT_FALSE(loadGifFile(fifo.c_str()).has_value());
    ::close(end);
}

// The check for a regular file must look at what the link leads to, not at the link itself.
TEST_F(GifFileTest, FollowsASymbolicLinkToAPicture) {
    const std::string target = store(gifwriter::encode(stripes()).bytes, "real.gif");
    const std::string link = path("1.gif");
    fs::create_symlink(target, link);
    EXPECT_TRUE(loadGifFile(link.c_str()).has_value());
}

// The game's own pictures, as committed: same size, opaque, with edges that match so that
// cells side by side form one grid, and each mark where it belongs.
TEST(GamePictures, DecodeToMatchingOpaqueCells) {
    // The three steps up go from this source file to tests/platform, then to tests, then to the
    // folder that holds both tests and gfx.
    const fs::path gfx = fs::path(__FILE__).parent_path().parent_path().parent_path() / "gfx";
    std::optional<Canvas> cells[3];
    for (int mark = 0; mark < 3; ++mark) {
        const fs::path file = gfx / (std::to_string(mark) + ".gif");
        // Skipping returns from the test at once, so the code below runs only when all three cells
        // are loaded and may be dereferenced.
        if (!fs::exists(file)) GTEST_SKIP() << "no " << file;
        cells[mark] = loadGifFile(file.c_str());
        ASSERT_TRUE(cells[mark].has_value()) << file;
        EXPECT_EQ(cells[mark]->width, 32);
        EXPECT_EQ(cells[mark]->height, 32);
        for (uint32_t pixel : cells[mark]->pixels) ASSERT_EQ(pixel >> 24, 0xFFu) << file;
    }
    const Canvas& empty = *cells[0];
    for (int mark = 1; mark < 3; ++mark) {
        // Walks the four edges together: 0 and 31 are the first and last row or column of a 32 ×
        // 32 cell. Both marks are compared with the empty cell, so they also match each other.
        for (int i = 0; i < 32; ++i) {
            ASSERT_EQ(cells[mark]->at(i, 0), empty.at(i, 0));
            ASSERT_EQ(cells[mark]->at(i, 31), empty.at(i, 31));
            ASSERT_EQ(cells[mark]->at(0, i), empty.at(0, i));
            ASSERT_EQ(cells[mark]->at(31, i), empty.at(31, i));
        }
    }
    // The centre of the empty cell serves as the board colour, so these checks do not fix its
    // value, while the colours of the ring and the cross are fixed exactly.
    const uint32_t board = empty.at(16, 16);
    EXPECT_NE(empty.at(0, 16), board) << "the grid line must stand out from the board";
    EXPECT_EQ(cells[1]->at(16, 16), board) << "the O is a ring with the board inside";
    EXPECT_EQ(cells[1]->at(25, 16), 0xFF1F5FBFu) << "the ring is blue";
    EXPECT_EQ(cells[2]->at(16, 16), 0xFFC0392Bu) << "the cross is red where its strokes meet";
    EXPECT_EQ(cells[2]->at(16, 6), board) << "the cross leaves the top middle free";
}

}  // namespace
