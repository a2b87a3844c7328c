// The page's side of the page display: window elements, their canvases, and the pointer
// handlers that queue input and wake the program's wait. Nothing runs while nobody touches the
// page: no timers, no animation frames.
mergeInto(LibraryManager.library, {
  $Page: {
    windows: {},      // handle -> {element, canvas, context}
    inputs: [],       // records of 8 numbers, as page_display.cpp reads them
    wake: null,       // resumes the program's wait, while it sleeps
    ratio: 1,

    scale: function() {
      return Math.max(1, Math.min(4, Math.round(window.devicePixelRatio || 1)));
    },
    queue: function(record) {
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
    // Positions in 1/256 CSS pixels, from the canvas's corner and from the page's.
    pointer: function(kind, handle, canvas, event) {
      var box = canvas.getBoundingClientRect();
      Page.queue([kind, handle, event.pointerId,
                  Math.round((event.clientX - box.left) * 256), Math.round((event.clientY - box.top) * 256),
                  Math.round(event.pageX * 256), Math.round(event.pageY * 256), event.button]);
    },
    shown: 1,         // the scale the windows were last asked for
    query: null,      // the media query that notices the ratio change
    // A ratio that gives another scale asks every window for it.
    ratioChanged: function() {
      var scale = Page.scale();
      if (scale === Page.shown) return;
      Page.shown = scale;
      Page.queue([4, 0, 0, 0, 0, 0, 0, scale]);
    },
    // Moving to another screen changes the ratio and fires the query's change; zooming also
    // resizes the view. The query holds for one ratio only, so a new one is made each time.
    watchRatio: function() {
      Page.query = window.matchMedia('(resolution: ' + (window.devicePixelRatio || 1) + 'dppx)');
      Page.query.addEventListener('change', function() {
        Page.ratioChanged();
        Page.watchRatio();
      }, {once: true});
    },
  },

  pageStart__deps: ['$Page'],
  pageStart: function() {
    document.body.classList.add('pellmark-running');
    Page.shown = Page.scale();
    Page.watchRatio();
    window.addEventListener('resize', Page.ratioChanged);
    return Page.shown;
  },

  pageViewSize__deps: ['$Page'],
  pageViewSize: function(width, height) {
    HEAP32[width >> 2] = document.documentElement.clientWidth;
    HEAP32[height >> 2] = document.documentElement.clientHeight;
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
    Page.windows[handle] = {element: element, canvas: canvas, context: canvas.getContext('2d')};
  },

  pageCloseWindow__deps: ['$Page'],
  pageCloseWindow: function(handle) {
    var w = Page.windows[handle];
    if (!w) return;
    delete Page.windows[handle];
    w.element.remove();
  },

  pageSetTitle__deps: ['$Page'],
  pageSetTitle: function(handle, title) {
    var w = Page.windows[handle];
    if (w) w.element.setAttribute('aria-label', UTF8ToString(title));
  },

  // A canvas keeps its pixels until its size changes; a new size clears it, and the program
  // then draws all of it again.
  pageSizeWindow__deps: ['$Page'],
  pageSizeWindow: function(handle, cssWidth, cssHeight, pixelWidth, pixelHeight) {
    var w = Page.windows[handle];
    if (!w) return;
    w.canvas.style.width = cssWidth + 'px';
    w.canvas.style.height = cssHeight + 'px';
    if (w.canvas.width !== pixelWidth) w.canvas.width = pixelWidth;
    if (w.canvas.height !== pixelHeight) w.canvas.height = pixelHeight;
  },

  pagePlaceWindow__deps: ['$Page'],
  pagePlaceWindow: function(handle, left, top, layer) {
    var w = Page.windows[handle];
    if (!w) return;
    w.element.style.left = left + 'px';
    w.element.style.top = top + 'px';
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
