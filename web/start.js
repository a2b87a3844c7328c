// Starts the game where the browser can run it: WebAssembly and a canvas to draw in. Anywhere
// else the page says why, and marks its body with the failure status.
(function () {
  'use strict';
  var canvas = document.createElement('canvas');
  var drawable = !!(canvas.getContext && canvas.getContext('2d'));
  if (typeof WebAssembly !== 'object' || !drawable) {
    var note = document.createElement('p');
    note.className = 'pellmark-note';
    note.textContent = 'Pellmark cannot run here: this browser lacks ' +
        (drawable ? 'WebAssembly' : 'a canvas to draw in') + '.';
    document.body.appendChild(note);
    document.body.setAttribute('data-exit-status', '20');
    return;
  }
  var script = document.createElement('script');
  script.src = 'pellmark.js';
  document.body.appendChild(script);
})();
