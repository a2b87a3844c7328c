// The page's mirror of the accessible tree: elements with roles and names laid over the
// canvases, for the browser's screen reader, which reads the DOM and never a canvas. They take
// no pointer input (the canvas below does); a screen reader's activation of one is a click on
// it, which is queued for the program and wakes its wait. Nothing here runs on a timer.
mergeInto(LibraryManager.library, {
  $Mirror__deps: ['$Page'],
  $Mirror: {
    elements: {},     // id -> {element, kind, layer, handle}
    activations: [],  // ids clicked by the screen reader, oldest first
    before: {},       // dialog layer id -> the element that had the focus before it opened
    styled: false,

    style: function() {
      if (Mirror.styled) return;
      Mirror.styled = true;
      var sheet = document.createElement('style');
      // Invisible but present: a screen reader's highlight and explore-by-touch find each
      // element over its gadget. No pointer input: the canvas under them takes it.
      sheet.textContent =
        '.pellmark-a11y{position:absolute;left:0;width:100%;pointer-events:none}' +
        '.pellmark-a11y div,.pellmark-a11y-close{position:absolute;color:transparent;overflow:hidden;' +
        'white-space:nowrap;font-size:1px;pointer-events:none}' +
        '.pellmark-a11y .pellmark-a11y-group{position:static}' +
        '.pellmark-a11y :focus-visible,.pellmark-a11y-close:focus-visible{outline:2px solid #ffd54a}';
      document.head.appendChild(sheet);
    },
    // A layer covers its window's content, below our title bar, as shares of the canvas.
    placeLayer: function(entry, contentWidth, contentHeight) {
      var w = Page.windows[entry.handle];
      if (!w) return;
      var canvas = w.canvas, total = canvas.height || contentHeight;
      var bar = Math.max(0, total - contentHeight);
      entry.element.style.top = (bar / total * 100) + '%';
      entry.element.style.height = (contentHeight / total * 100) + '%';
      entry.bar = bar / total * 100;
      entry.barWidth = canvas.width ? bar / canvas.width * 100 : 0;
      if (entry.close) Mirror.placeClose(entry);
    },
    placeClose: function(layer) {
      var style = layer.close.style;
      style.top = '0';
      style.right = '0';
      style.height = layer.bar + '%';
      style.width = layer.barWidth + '%';
    },
    activated: function(id) {
      return function(event) {
        event.preventDefault();
        event.stopPropagation();
        Mirror.activations.push(id);
        Page.nudge();
      };
    },
  },

  mirrorWindow__deps: ['$Mirror'],
  mirrorWindow: function(id, handle, dialog, contentWidth, contentHeight) {
    var w = Page.windows[handle];
    if (!w) return;
    Mirror.style();
    var entry = Mirror.elements[id];
    if (!entry) {
      var layer = document.createElement('div');
      layer.className = 'pellmark-a11y';
      entry = Mirror.elements[id] = {element: layer, kind: -1, layer: id, handle: handle, dialog: !!dialog};
      w.canvas.setAttribute('aria-hidden', 'true');
      if (dialog) w.element.tabIndex = -1;
      w.element.appendChild(layer);
    }
    Mirror.placeLayer(entry, contentWidth, contentHeight);
  },

  mirrorNode__deps: ['$Mirror'],
  mirrorNode: function(id, parent, kind, name, left, top, width, height) {
    var entry = Mirror.elements[id];
    var owner = Mirror.elements[parent];
    if (!owner) return;
    var layer = Mirror.elements[owner.layer];
    if (!entry) {
      var element = document.createElement('div');
      element.id = 'pellmark-a11y-' + id;
      entry = Mirror.elements[id] = {element: element, kind: kind, layer: owner.layer};
      var label = UTF8ToString(name);
      if (kind === 0) {
        element.className = 'pellmark-a11y-group';
        element.setAttribute('role', 'group');
        element.setAttribute('aria-label', label);
      } else if (kind === 2) {
        element.textContent = label;
      } else {
        // Reached by the screen reader's own navigation, not by Tab: keys do nothing in the
        // game, and a sighted player tabbing would walk two hundred invisible stops.
        element.setAttribute('role', 'button');
        element.setAttribute('aria-label', label);
        element.tabIndex = -1;
        element.addEventListener('click', Mirror.activated(id));
      }
      if (kind === 3) {
        element.className = 'pellmark-a11y-close';
        layer.close = element;
        Page.windows[layer.handle].element.insertBefore(element, layer.element);
      } else {
        owner.element.appendChild(element);
      }
    }
    if (kind === 3) {
      Mirror.placeClose(layer);
      return;
    }
    if (kind === 0) return;
    var style = entry.element.style;
    style.left = left / 100 + '%';
    style.top = top / 100 + '%';
    style.width = width / 100 + '%';
    style.height = height / 100 + '%';
  },

  mirrorRename__deps: ['$Mirror'],
  mirrorRename: function(id, name) {
    var entry = Mirror.elements[id];
    if (!entry) return;
    var label = UTF8ToString(name);
    if (entry.kind === 2) entry.element.textContent = label;
    else entry.element.setAttribute('aria-label', label);
  },

  mirrorRemove__deps: ['$Mirror'],
  mirrorRemove: function(id) {
    var entry = Mirror.elements[id];
    if (!entry) return;
    var window = entry.kind === -1 ? Page.windows[entry.handle] : null;
    // Focus inside a dialog that goes returns to where it was before the dialog took it.
    var had = window && window.element.contains(document.activeElement);
    for (var key in Mirror.elements)
      if (Mirror.elements[key].layer === id && +key !== id) delete Mirror.elements[key];
    if (entry.close) entry.close.remove();
    entry.element.remove();
    delete Mirror.elements[id];
    if (window) {
      window.element.removeAttribute('aria-describedby');
      var back = Mirror.before[id];
      delete Mirror.before[id];
      if (had && back && back.isConnected) back.focus({preventScroll: true});
    }
  },

  mirrorFocus__deps: ['$Mirror'],
  mirrorFocus: function(id) {
    var entry = Mirror.elements[id];
    if (!entry) return;
    if (entry.kind !== -1) {
      entry.element.focus({preventScroll: true});
      return;
    }
    // A dialog: its title is its name and its texts its description, read as it takes the focus.
    var w = Page.windows[entry.handle];
    if (!w) return;
    var texts = [];
    for (var key in Mirror.elements) {
      var e = Mirror.elements[key];
      if (e.layer === id && e.kind === 2) texts.push(e.element.id);
    }
    texts.sort(function(a, b) { return +a.slice(14) - +b.slice(14); });
    if (texts.length) w.element.setAttribute('aria-describedby', texts.join(' '));
    Mirror.before[id] = document.activeElement;
    w.element.focus({preventScroll: true});
  },

  mirrorNextActivation__deps: ['$Mirror'],
  mirrorNextActivation: function() {
    return Mirror.activations.shift() || 0;
  },
});
