// Software drawing into ARGB canvases: fills, bevels, outlines, pictures and text, all clipped.
#include "platform/draw/draw.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

// A clipped span of pixels; bounds are half-open and always inside the canvas.
struct Span {
    int x0 = 0;
    int y0 = 0;
    int x1 = 0;
    int y1 = 0;
    bool empty() const { return x0 >= x1 || y0 >= y1; }
};

// Intersects the area with the canvas and the clip rectangle. Sums are done in 64 bits so
// huge sizes or coordinates near the int limits cannot overflow.
Span clipArea(const Canvas& canvas, int64_t x, int64_t y, int64_t w, int64_t h, Rect clip) {
    if (w <= 0 || h <= 0 || clip.empty() || canvas.width <= 0 || canvas.height <= 0) {
        return {};
    }
    const int64_t x0 = std::max<int64_t>({x, int64_t{clip.x}, 0});
    const int64_t y0 = std::max<int64_t>({y, int64_t{clip.y}, 0});
    const int64_t x1 = std::min<int64_t>({x + w, int64_t{clip.x} + clip.w, int64_t{canvas.width}});
    const int64_t y1 = std::min<int64_t>({y + h, int64_t{clip.y} + clip.h, int64_t{canvas.height}});
    if (x0 >= x1 || y0 >= y1) {
        return {};
    }
    return {static_cast<int>(x0), static_cast<int>(y0), static_cast<int>(x1), static_cast<int>(y1)};
}

// A canvas whose pixel store is too small for its declared size is treated as empty.
bool usable(const Canvas& canvas) {
    if (canvas.width <= 0 || canvas.height <= 0) {
        return false;
    }
    return canvas.pixels.size() >= static_cast<size_t>(canvas.width) * static_cast<size_t>(canvas.height);
}

uint32_t* row(Canvas& canvas, int y) {
    return canvas.pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(canvas.width);
}

// Fills a rectangle given in 64-bit coordinates; the edges of bevels and outlines use it too.
void paint(Canvas& canvas, int64_t x, int64_t y, int64_t w, int64_t h, uint32_t colour, Rect clip) {
    if (!usable(canvas)) {
        return;
    }
    const Span s = clipArea(canvas, x, y, w, h, clip);
    if (s.empty()) {
        return;
    }
    for (int py = s.y0; py < s.y1; ++py) {
        uint32_t* p = row(canvas, py);
        std::fill(p + s.x0, p + s.x1, colour);
    }
}

// One channel of colour over background at coverage c (0..255), rounded.
uint32_t mix(uint32_t fg, uint32_t bg, uint32_t c) { return (fg * c + bg * (255 - c) + 127) / 255; }

uint32_t blend(uint32_t colour, uint32_t dst, uint32_t c) {
    const uint32_t r = mix((colour >> 16) & 0xff, (dst >> 16) & 0xff, c);
    const uint32_t g = mix((colour >> 8) & 0xff, (dst >> 8) & 0xff, c);
    const uint32_t b = mix(colour & 0xff, dst & 0xff, c);
    return 0xff000000u | (r << 16) | (g << 8) | b;
}

}  // namespace

void fillRect(Canvas& canvas, Rect area, uint32_t colour, Rect clip) {
    paint(canvas, area.x, area.y, area.w, area.h, colour, clip);
}

// The light edges own the top-left corner and the dark edges the bottom-right one; of the two
// remaining corners the top-right belongs to the right edge and the bottom-left to the left edge.
// Thicker edges meet along the corners' diagonals, as a one-pixel bevel drawn `thickness` times,
// each inside the last, would.
void drawBevel(Canvas& canvas, Rect area, bool recessed, Rect clip, int thickness) {
    const uint32_t light = recessed ? palette::shadow : palette::shine;
    const uint32_t dark = recessed ? palette::shine : palette::shadow;
    thickness = std::clamp(thickness, 1, 64);
    for (int64_t i = 0; i < thickness; ++i) {
        const int64_t x = int64_t{area.x} + i, y = int64_t{area.y} + i;
        const int64_t w = int64_t{area.w} - 2 * i, h = int64_t{area.h} - 2 * i;
        if (w <= 0 || h <= 0) {
            return;
        }
        paint(canvas, x, y, w - 1, 1, light, clip);             // top
        paint(canvas, x, y, 1, h, light, clip);                 // left
        paint(canvas, x + 1, y + h - 1, w - 1, 1, dark, clip);  // bottom
        paint(canvas, x + w - 1, y, 1, h, dark, clip);          // right
    }
}

void drawOutline(Canvas& canvas, Rect area, uint32_t colour, Rect clip, int thickness) {
    if (area.empty()) {
        return;
    }
    const int64_t t = std::clamp<int64_t>(thickness, 1, std::min(area.w, area.h));
    const int64_t right = int64_t{area.x} + area.w - t;
    const int64_t bottom = int64_t{area.y} + area.h - t;
    paint(canvas, area.x, area.y, area.w, t, colour, clip);
    paint(canvas, area.x, bottom, area.w, t, colour, clip);
    paint(canvas, area.x, area.y, t, area.h, colour, clip);
    paint(canvas, right, area.y, t, area.h, colour, clip);
}

// Pictures come from palette images, so alpha is either on or off: below half is a hole.
void drawPicture(Canvas& canvas, const Canvas& picture, int x, int y, Rect clip, int scale) {
    if (!usable(canvas) || !usable(picture) || scale < 1) {
        return;
    }
    const int64_t k = scale;
    const Span s = clipArea(canvas, x, y, picture.width * k, picture.height * k, clip);
    if (s.empty()) {
        return;
    }
    // A row walks the picture's pixels in runs of up to `scale` canvas pixels each, so that no
    // pixel costs a division: the first run may start inside a picture pixel, where the clip cut it.
    const int64_t firstColumn = (int64_t{s.x0} - x) / k;
    const int64_t firstPhase = (int64_t{s.x0} - x) % k;
    if (k == 1) {
        // One canvas pixel a picture pixel: a select per pixel, which the compiler vectorizes (a
        // board draws 195 pictures on its way to the screen).
        const size_t width = static_cast<size_t>(s.x1 - s.x0);
        for (int py = s.y0; py < s.y1; ++py) {
            uint32_t* dst = row(canvas, py) + s.x0;
            const uint32_t* src = picture.pixels.data() +
                                  static_cast<size_t>(int64_t{py} - y) * static_cast<size_t>(picture.width) +
                                  static_cast<size_t>(firstColumn);
            for (size_t i = 0; i < width; ++i) {
                const uint32_t pixel = src[i];
                dst[i] = (pixel >> 24) >= 128 ? pixel | 0xff000000u : dst[i];
            }
        }
        return;
    }
    for (int py = s.y0; py < s.y1; ++py) {
        uint32_t* dst = row(canvas, py);
        const uint32_t* src =
            picture.pixels.data() +
            static_cast<size_t>((int64_t{py} - y) / k) * static_cast<size_t>(picture.width) +
            static_cast<size_t>(firstColumn);
        int64_t run = k - firstPhase;
        for (int64_t px = s.x0; px < s.x1; px += run, run = k, ++src) {
            const uint32_t pixel = *src;
            if ((pixel >> 24) >= 128) {
                std::fill_n(dst + px, std::min<int64_t>(run, s.x1 - px), pixel | 0xff000000u);
            }
        }
    }
}

namespace {

// Where one row or column of a target pixel takes its colour: the picture's pixel `first` with
// weight `share` of 256 and the next one with the rest.
struct Tap {
    int first = 0;
    uint32_t share = 256;
};

// The taps of target pixels `from` to `to` (half-open) when `source` picture pixels are spread
// over `target` pixels. Target pixel i spans [i × source, (i + 1) × source) and picture pixel j
// spans [j × target, (j + 1) × target) on a common grid; one at least as large as the picture
// overlaps at most two of its pixels.
void spreadTaps(std::vector<Tap>& taps, int64_t source, int64_t target, int64_t from, int64_t to) {
    taps.clear();
    for (int64_t i = from; i < to; ++i) {
        const int64_t start = i * source;
        const int64_t first = start / target;
        if (target < source) {  // a smaller target (not used by the toolkit): the nearest pixel
            taps.push_back({static_cast<int>(first), 256});
            continue;
        }
        const int64_t inFirst = std::min((first + 1) * target, start + source) - start;
        const auto share = static_cast<uint32_t>((inFirst * 256 + source / 2) / source);
        taps.push_back({static_cast<int>(std::min(first, source - 1)), share});
    }
}

}  // namespace

namespace {

// A picture resampled to one target size: for each target pixel the sums of its opaque picture
// pixels' channels by their weights (65536ths of the pixel) and the weight its holes leave to
// what lies beneath. Every cell shows one of a few pictures at one or two sizes (cells' edges
// are rounded), and a move draws four of them (the cell and the turn's picture, and back), so
// the last eight made are kept, each with the pixels it was made from (a picture changed in
// place is made again).
struct Resampled {
    std::vector<uint32_t> source;
    int sourceWidth = 0;
    int width = 0;
    int height = 0;
    std::vector<std::array<uint32_t, 4>> sums;  // channels 0, 8 and 16, then the holes' weight
    std::vector<uint32_t> solid;                // the finished pixel where no hole shows through
    std::vector<uint8_t> rowHasHoles;           // rows whose pixels all are solid are copied whole
};

// The pixel a target pixel's sums make, over what lies beneath where a hole shows through.
uint32_t finished(std::array<uint32_t, 4> sum, uint32_t beneath) {
    // Each channel alike, so that either byte order of the pixels works.
    if (sum[3] != 0)
        for (int channel = 0; channel < 3; ++channel)
            sum[channel] += ((beneath >> (8 * channel)) & 0xffu) * sum[3];
    return 0xff000000u | ((sum[2] + 32768) >> 16) << 16 | ((sum[1] + 32768) >> 16) << 8 |
           ((sum[0] + 32768) >> 16);
}

const Resampled& resampled(const Canvas& picture, int width, int height) {
    static std::array<Resampled, 8> kept;
    static size_t next = 0;
    const size_t count = static_cast<size_t>(picture.width) * static_cast<size_t>(picture.height);
    for (const Resampled& r : kept)
        if (r.width == width && r.height == height && r.sourceWidth == picture.width &&
            r.source.size() == count && std::equal(r.source.begin(), r.source.end(), picture.pixels.begin()))
            return r;
    Resampled& r = kept[next];
    next = (next + 1) % kept.size();
    r.source.assign(picture.pixels.begin(), picture.pixels.begin() + static_cast<std::ptrdiff_t>(count));
    r.sourceWidth = picture.width;
    r.width = width;
    r.height = height;
    r.sums.assign(static_cast<size_t>(width) * static_cast<size_t>(height), {});
    std::vector<Tap> columns, rows;
    spreadTaps(columns, picture.width, width, 0, width);
    spreadTaps(rows, picture.height, height, 0, height);
    const int lastColumn = picture.width - 1, lastRow = picture.height - 1;
    for (int y = 0; y < height; ++y) {
        const Tap& row = rows[static_cast<size_t>(y)];
        const uint32_t* above = r.source.data() + static_cast<size_t>(row.first) * picture.width;
        const uint32_t* below =
            r.source.data() + static_cast<size_t>(std::min(row.first + 1, lastRow)) * picture.width;
        for (int x = 0; x < width; ++x) {
            const Tap& column = columns[static_cast<size_t>(x)];
            const int next = std::min(column.first + 1, lastColumn);
            const uint32_t taps[4] = {above[column.first], above[next], below[column.first], below[next]};
            const uint32_t weights[4] = {column.share * row.share, (256 - column.share) * row.share,
                                         column.share * (256 - row.share),
                                         (256 - column.share) * (256 - row.share)};
            std::array<uint32_t, 4>& sum = r.sums[static_cast<size_t>(y) * width + x];
            for (int t = 0; t < 4; ++t) {
                if (weights[t] == 0) continue;
                if ((taps[t] >> 24) < 128) {
                    sum[3] += weights[t];
                    continue;
                }
                for (int channel = 0; channel < 3; ++channel)
                    sum[channel] += ((taps[t] >> (8 * channel)) & 0xffu) * weights[t];
            }
        }
    }
    r.solid.resize(r.sums.size());
    r.rowHasHoles.assign(static_cast<size_t>(height), 0);
    for (size_t i = 0; i < r.sums.size(); ++i) {
        r.solid[i] = finished(r.sums[i], 0);
        if (r.sums[i][3] != 0) r.rowHasHoles[i / static_cast<size_t>(width)] = 1;
    }
    return r;
}

}  // namespace

void drawPicture(Canvas& canvas, const Canvas& picture, Rect target, Rect clip) {
    if (!usable(canvas) || !usable(picture) || target.empty()) {
        return;
    }
    if (target.w % picture.width == 0 && target.h % picture.height == 0 &&
        target.w / picture.width == target.h / picture.height) {
        drawPicture(canvas, picture, target.x, target.y, clip, target.w / picture.width);
        return;
    }
    const Span s = clipArea(canvas, target.x, target.y, target.w, target.h, clip);
    if (s.empty() || target.w > kMaxSide || target.h > kMaxSide) {
        return;
    }
    const Resampled& r = resampled(picture, target.w, target.h);
    for (int py = s.y0; py < s.y1; ++py) {
        uint32_t* dst = row(canvas, py);
        // The row's pixels in the resampled picture, from the clip's left edge.
        const size_t first = static_cast<size_t>(py - target.y) * static_cast<size_t>(r.width) +
                             static_cast<size_t>(s.x0 - target.x);
        const std::array<uint32_t, 4>* sums = r.sums.data() + first;
        const uint32_t* solid = r.solid.data() + first;
        const int n = s.x1 - s.x0;
        uint32_t* out = dst + s.x0;
        if (!r.rowHasHoles[static_cast<size_t>(py - target.y)]) {
            std::copy(solid, solid + n, out);
            continue;
        }
        for (int i = 0; i < n; ++i) out[i] = sums[i][3] == 0 ? solid[i] : finished(sums[i], out[i]);
    }
}

void drawText(Canvas& canvas, const TextImage& text, int x, int y, uint32_t colour, Rect clip) {
    if (!usable(canvas) || text.width <= 0 || text.height <= 0 ||
        text.coverage.size() < static_cast<size_t>(text.width) * static_cast<size_t>(text.height)) {
        return;
    }
    const Span s = clipArea(canvas, x, y, text.width, text.height, clip);
    if (s.empty()) {
        return;
    }
    const uint32_t opaque = colour | 0xff000000u;
    for (int py = s.y0; py < s.y1; ++py) {
        uint32_t* dst = row(canvas, py);
        const uint8_t* src = text.coverage.data() +
                             static_cast<size_t>(py - y) * static_cast<size_t>(text.width) +
                             static_cast<size_t>(s.x0 - x);
        for (int px = s.x0; px < s.x1; ++px, ++src) {
            const uint32_t c = *src;
            if (c == 255) {
                dst[px] = opaque;
            } else if (c != 0) {
                dst[px] = blend(colour, dst[px], c);
            }
        }
    }
}
