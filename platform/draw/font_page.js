// The browser's text for the page build: "DejaVu Sans" where the system has it, else its
// sans-serif, drawn in grey levels on a canvas of its own and read back as coverage.
mergeInto(LibraryManager.library, {
  $PageText: {
    context: null,
    pixels: 0,  // the size the context's font is set for; 0 after the canvas is resized
    // Widths by size and text: layouts ask for the same labels' widths again and again. A
    // few hundred at most, since a label that counts grows new texts.
    widths: null,
    // The context with its font at the size. Setting a font makes the browser parse and
    // resolve it, and a canvas's new size drops it, so both happen only when they must.
    at: function(pixels) {
      var c = PageText.context;
      if (PageText.pixels !== pixels) {
        c.font = pixels + 'px "DejaVu Sans", sans-serif';
        PageText.pixels = pixels;
      }
      return c;
    },
  },

  // The page's starting script may hand over the canvas it warmed the font up on; else the
  // canvas starts as wide and tall as a line of the game's labels at scale 4, so that it is
  // rarely resized. The font is set again all the same: the size is the program's to choose.
  pageTextStart__deps: ['$PageText'],
  pageTextStart: function() {
    var context = Module['textContext'];
    if (!context) {
      var canvas = document.createElement('canvas');
      canvas.width = 512;
      canvas.height = 64;
      context = canvas.getContext('2d', {willReadFrequently: true});
    }
    PageText.context = context;
    PageText.pixels = 0;
    PageText.widths = new Map();
    return PageText.context ? 1 : 0;
  },

  // The face's ascent and descent at the size, each rounded to the nearest pixel.
  pageTextLine__deps: ['$PageText'],
  // The page's starting script may have measured the size already, on the same context.
  pageTextLine: function(pixels, ascent, descent) {
    var known = Module['textLines'] && Module['textLines'][pixels];
    var m = known ? {fontBoundingBoxAscent: known[0], fontBoundingBoxDescent: known[1]}
                  : PageText.at(pixels).measureText('Hg');
    var up = m.fontBoundingBoxAscent !== undefined ? m.fontBoundingBoxAscent : pixels * 0.93;
    var down = m.fontBoundingBoxDescent !== undefined ? m.fontBoundingBoxDescent : pixels * 0.24;
    HEAP32[ascent >> 2] = Math.round(up);
    HEAP32[descent >> 2] = Math.round(down);
  },

  pageTextWidth__deps: ['$PageText'],
  pageTextWidth: function(text, pixels) {
    var line = UTF8ToString(text);
    var key = pixels + ' ' + line;
    var width = PageText.widths.get(key);
    if (width === undefined) {
      if (PageText.widths.size >= 256) PageText.widths.clear();
      width = Math.ceil(PageText.at(pixels).measureText(line).width);
      PageText.widths.set(key, width);
    }
    return width;
  },

  // Black text on a clear canvas, its pixels copied as they are into `rgba`.
  pageTextDraw__deps: ['$PageText'],
  pageTextDraw: function(text, pixels, width, height, baseline, rgba) {
    var c = PageText.context;
    if (c.canvas.width < width || c.canvas.height < height) {
      c.canvas.width = Math.max(c.canvas.width, width);
      c.canvas.height = Math.max(c.canvas.height, height);
      PageText.pixels = 0;
    }
    c = PageText.at(pixels);
    c.clearRect(0, 0, width, height);
    c.fillText(UTF8ToString(text), 0, baseline);
    HEAPU8.set(c.getImageData(0, 0, width, height).data, rgba);
  },
});
