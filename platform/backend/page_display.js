// The page's side of the page display: window elements, their canvases, and the pointer
// handlers that queue input and wake the program's wait. Nothing runs while nobody touches the
// page: no timers, no animation frames.
mergeInto(LibraryManager.library, {
  $Page: {
    windows: {},      // handle -> {element, canvas, context, main}
    inputs: [],       // records of 8 numbers, as page_display.cpp reads them
    wake: null,       // resumes the program's wait, while it sleeps
    boarded: false,   // the first main window's first pixels are on the page
    seen: '',         // the view and ratio the program last fitted its windows to
    query: null,      // the media query that notices the ratio change
    observer: null,   // reports each canvas's size in device pixels

    // The exact ratio of device pixels to CSS pixels: sizes from the program are device pixels,
    // and CSS sizes are those divided by it, so that a canvas's box is its backing store.
    ratio: function() { return window.devicePixelRatio || 1; },
    // The part of the page the windows are fitted to (the layout viewport) in device pixels,
    // the ratio in 120ths, and whether fingers are the main pointer.
    view: function() {
      var r = Page.ratio(), root = document.documentElement;
      var touch = window.matchMedia && window.matchMedia('(pointer: coarse)').matches ? 1 : 0;
      return [Math.floor(root.clientWidth * r), Math.floor(root.clientHeight * r), Math.round(r * 120), touch];
    },
    ended: false,     // the program has returned: nobody reads records any more
    queue: function(record) {
      if (Page.ended) return;
      Page.inputs.push(record);
      Page.nudge();
    },
    // Resumes the program's wait, if it sleeps: input is queued, or something else of the page
    // has news for the program (a screen reader's activation).
    nudge: function() {
      var wake = Page.wake;
      Page.wake = null;
      if (wake) Promise.resolve().then(wake);
    },
    // Positions in 1/256 device pixels, from the canvas's corner (through the canvas's own
    // ratio of backing store to box) and from the page's.
    pointer: function(kind, handle, canvas, event) {
      var box = canvas.getBoundingClientRect(), r = Page.ratio();
      var sx = box.width ? canvas.width / box.width : r, sy = box.height ? canvas.height / box.height : r;
      Page.queue([kind, handle, event.pointerId,
                  Math.round((event.clientX - box.left) * sx * 256), Math.round((event.clientY - box.top) * sy * 256),
                  Math.round(event.pageX * r * 256), Math.round(event.pageY * r * 256), event.button]);
    },
    // The view or the ratio changed (a resize, a rotation, a zoom, another screen): the program
    // fits its windows again, in the same frame. Events that change neither are dropped.
    viewChanged: function() {
      var seen = Page.view().join(' ');
      if (seen === Page.seen) return;
      Page.seen = seen;
      Page.queue([4, 0, 0, 0, 0, 0, 0, 0]);
    },
    // Moving to another screen changes the ratio and fires the query's change; zooming also
    // resizes the view. The query holds for one ratio only, so a new one is made each time.
    watchRatio: function() {
      Page.query = window.matchMedia('(resolution: ' + Page.ratio() + 'dppx)');
      Page.query.addEventListener('change', function() {
        Page.viewChanged();
        Page.watchRatio();
      }, {once: true});
    },
    // Each canvas's box as the browser lays it out in device pixels, where it says so: the
    // tests compare it with the backing store. Where the two differ the ratio has changed
    // without an event of its own; the view is looked at again in the next frame (not in the
    // observer's own callback, where new sizes would be noticed again at once).
    watchCanvases: function() {
      if (typeof ResizeObserver !== 'function') return;
      Page.observer = new ResizeObserver(function(entries) {
        var differs = false;
        entries.forEach(function(entry) {
          var size = entry.devicePixelContentBoxSize && entry.devicePixelContentBoxSize[0];
          if (!size) return;
          entry.target.parentNode.setAttribute('data-device-box', size.inlineSize + 'x' + size.blockSize);
          if (size.inlineSize !== entry.target.width || size.blockSize !== entry.target.height) differs = true;
        });
        if (differs) requestAnimationFrame(Page.viewChanged);
      });
    },
  },

  pageStart__deps: ['$Page'],
  pageStart: function() {
    document.body.classList.add('pellmark-running');
    Page.seen = Page.view().join(' ');
    Page.watchRatio();
    Page.watchCanvases();
    window.addEventListener('resize', Page.viewChanged);
    if (window.visualViewport) window.visualViewport.addEventListener('resize', Page.viewChanged);
    window.addEventListener('orientationchange', Page.viewChanged);
  },

  pageView__deps: ['$Page'],
  pageView: function(width, height, ratio, touch) {
    var view = Page.view();
    HEAP32[width >> 2] = view[0];
    HEAP32[height >> 2] = view[1];
    HEAP32[ratio >> 2] = view[2];
    HEAP32[touch >> 2] = view[3];
  },

  pageOpenWindow__deps: ['$Page'],
  pageOpenWindow: function(handle, title, dialog) {
    var element = document.createElement('div');
    element.className = 'pellmark-window';
    element.setAttribute('role', 'dialog');
    element.setAttribute('aria-label', UTF8ToString(title));
    if (!dialog) element.setAttribute('data-main', '');
    var canvas = document.createElement('canvas');
    element.appendChild(canvas);
    var held = {};  // pointers pressed on this canvas, whose moves matter
    canvas.addEventListener('pointerdown', function(event) {
      event.preventDefault();
      canvas.setPointerCapture(event.pointerId);
      held[event.pointerId] = true;
      Page.pointer(0, handle, canvas, event);
    });
    canvas.addEventListener('pointerup', function(event) {
      if (!held[event.pointerId]) return;
      delete held[event.pointerId];
      Page.pointer(1, handle, canvas, event);
    });
    canvas.addEventListener('pointermove', function(event) {
      if (held[event.pointerId]) Page.pointer(2, handle, canvas, event);
    });
    var cancel = function(event) {
      if (!held[event.pointerId]) return;
      delete held[event.pointerId];
      Page.pointer(3, handle, canvas, event);
    };
    canvas.addEventListener('pointercancel', cancel);
    canvas.addEventListener('lostpointercapture', cancel);
    canvas.addEventListener('contextmenu', function(event) { event.preventDefault(); });
    document.body.appendChild(element);
    if (Page.observer) {
      try {
        Page.observer.observe(canvas, {box: 'device-pixel-content-box'});
      } catch (error) {
        Page.observer.observe(canvas);
      }
    }
    Page.windows[handle] = {element: element, canvas: canvas, context: canvas.getContext('2d'), main: !dialog};
  },

  pageCloseWindow__deps: ['$Page'],
  pageCloseWindow: function(handle) {
    var w = Page.windows[handle];
    if (!w) return;
    delete Page.windows[handle];
    if (Page.observer) Page.observer.unobserve(w.canvas);
    w.element.remove();
  },

  pageSetTitle__deps: ['$Page'],
  pageSetTitle: function(handle, title) {
    var w = Page.windows[handle];
    if (w) w.element.setAttribute('aria-label', UTF8ToString(title));
  },

  // A canvas keeps its pixels until its size changes; a new size clears it, and the program
  // then draws all of it again. Its box is the backing store divided by the exact ratio, and its
  // place a whole number of device pixels from the page's corner.
  pageSizeWindow__deps: ['$Page'],
  pageSizeWindow: function(handle, pixelWidth, pixelHeight, scale, barHeight, barScale) {
    var w = Page.windows[handle];
    if (!w) return;
    var r = Page.ratio();
    // The content's pixels per point, and our bar's height and whole scale, for whoever reads
    // the page (the tests find the windows' gadgets by them).
    w.element.setAttribute('data-point-scale', String(scale / 120));
    w.element.setAttribute('data-bar', barHeight + ' ' + barScale);
    w.canvas.style.width = pixelWidth / r + 'px';
    w.canvas.style.height = pixelHeight / r + 'px';
    if (w.canvas.width !== pixelWidth) w.canvas.width = pixelWidth;
    if (w.canvas.height !== pixelHeight) w.canvas.height = pixelHeight;
  },

  pagePlaceWindow__deps: ['$Page'],
  pagePlaceWindow: function(handle, left, top, layer) {
    var w = Page.windows[handle];
    if (!w) return;
    var r = Page.ratio();
    w.element.style.left = left / r + 'px';
    w.element.style.top = top / r + 'px';
    w.element.style.zIndex = layer;
  },

  pagePut__deps: ['$Page'],
  // `rows` are `height` whole rows of `stride` pixels in the program's memory, already in the
  // page's byte order; the columns from `x`, `width` of them, go `top` pixels down. The image
  // is a view of that memory: the browser copies only what it puts.
  pagePut: function(handle, rows, stride, x, width, height, top) {
    var w = Page.windows[handle];
    if (!w) return;
    var pixels = new Uint8ClampedArray(HEAPU8.buffer, rows, stride * height * 4);
    w.context.putImageData(new ImageData(pixels, stride, height), 0, top, x, 0, width, height);
    // The first board tells the page (web/index.html), which then loads what can wait for it.
    if (!Page.boarded && w.main && top + height >= w.canvas.height) {
      Page.boarded = true;
      if (typeof Module['firstBoard'] === 'function') Module['firstBoard']();
    }
  },

  pageNextInput__deps: ['$Page'],
  pageNextInput: function(record) {
    var next = Page.inputs.shift();
    if (!next) return 0;
    for (var i = 0; i < 8; ++i) HEAP32[(record >> 2) + i] = next[i];
    return 1;
  },

  // The program's sleep: returns at once where input is queued, else when a handler queues some.
  pageSleep__deps: ['$Page'],
  pageSleep: function() {
    return Asyncify.handleSleep(function(wakeUp) {
      if (Page.inputs.length) wakeUp();
      else Page.wake = wakeUp;
    });
  },

  pageEnded__deps: ['$Page'],
  pageEnded: function(status) {
    Page.ended = true;
    if (Page.observer) Page.observer.disconnect();
    for (var handle in Page.windows) Page.windows[handle].element.remove();
    Page.windows = {};
    document.body.classList.remove('pellmark-running');
    var note = document.createElement('section');
    note.className = 'pellmark-ended';
    var line = document.createElement('p');
    line.textContent = 'The game has ended.';
    var again = document.createElement('button');
    again.type = 'button';
    again.textContent = 'Start again';
    again.addEventListener('click', function() { location.reload(); });
    note.appendChild(line);
    note.appendChild(again);
    document.body.appendChild(note);
    document.body.setAttribute('data-exit-status', String(status));
  },
});
