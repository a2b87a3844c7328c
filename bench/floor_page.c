// The page's floor: a minimal WebAssembly module that fills one canvas of the board's size, once,
// and does nothing more. bench/web_measure.mjs compares the game's first complete board with it.
#include <emscripten.h>
#include <stdint.h>
#include <stdlib.h>

enum { kWidth = 625, kHeight = 477 };

// A canvas in the page, and the pixels put on it.
EM_JS(void, floorShow, (const uint8_t* rgba, int width, int height), {
    var canvas = document.createElement('canvas');
    canvas.width = width;
    canvas.height = height;
    document.body.appendChild(canvas);
    var pixels = new Uint8ClampedArray(HEAPU8.buffer, rgba, width * height * 4);
    canvas.getContext('2d').putImageData(new ImageData(pixels, width, height), 0, 0);
});

int main(void) {
    uint8_t* rgba = malloc((size_t)kWidth * kHeight * 4);
    if (!rgba) return 1;
    for (int i = 0; i < kWidth * kHeight; ++i) {
        rgba[4 * i] = 0xAA;
        rgba[4 * i + 1] = 0xAA;
        rgba[4 * i + 2] = 0xAA;
        rgba[4 * i + 3] = 0xFF;
    }
    floorShow(rgba, kWidth, kHeight);
    free(rgba);
    return 0;
}
