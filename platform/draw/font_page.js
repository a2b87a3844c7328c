// The browser's text for the page build: "DejaVu Sans" where the system has it, else its
// sans-serif, drawn in grey levels on a canvas of its own and read back as coverage.
mergeInto(LibraryManager.library, {
  $PageText: {
    context: null,
    font: function(pixels) { return pixels + 'px "DejaVu Sans", sans-serif'; },
  },

  pageTextStart__deps: ['$PageText'],
  pageTextStart: function() {
    var canvas = document.createElement('canvas');
    PageText.context = canvas.getContext('2d', {willReadFrequently: true});
    return PageText.context ? 1 : 0;
  },

  // The face's ascent and descent at the size, each rounded to the nearest pixel.
  pageTextLine__deps: ['$PageText'],
  pageTextLine: function(pixels, ascent, descent) {
    var c = PageText.context;
    c.font = PageText.font(pixels);
    var m = c.measureText('Hg');
    var up = m.fontBoundingBoxAscent !== undefined ? m.fontBoundingBoxAscent : pixels * 0.93;
    var down = m.fontBoundingBoxDescent !== undefined ? m.fontBoundingBoxDescent : pixels * 0.24;
    HEAP32[ascent >> 2] = Math.round(up);
    HEAP32[descent >> 2] = Math.round(down);
  },

  pageTextWidth__deps: ['$PageText'],
  pageTextWidth: function(text, pixels) {
    var c = PageText.context;
    c.font = PageText.font(pixels);
    return Math.ceil(c.measureText(UTF8ToString(text)).width);
  },

  // The alpha of black text on a clear canvas is its coverage.
  pageTextDraw__deps: ['$PageText'],
  pageTextDraw: function(text, pixels, width, height, baseline, coverage) {
    var c = PageText.context;
    if (c.canvas.width < width) c.canvas.width = width;
    if (c.canvas.height < height) c.canvas.height = height;
    c.clearRect(0, 0, width, height);
    c.font = PageText.font(pixels);
    c.textBaseline = 'alphabetic';
    c.fillStyle = '#000';
    c.fillText(UTF8ToString(text), 0, baseline);
    var rgba = c.getImageData(0, 0, width, height).data;
    for (var i = 0, n = width * height; i < n; ++i) HEAPU8[coverage + i] = rgba[i * 4 + 3];
  },
});
