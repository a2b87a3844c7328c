// Put into every page the browser test opens, before the page's own scripts: reads the game's
// windows and pixels, and notes when releases arrive and when canvases are drawn on.
(() => {
  const ups = [];
  const puts = [];
  addEventListener('pointerup', () => ups.push(performance.now()), true);
  // Puts made in one run of the page's script share a pass: the browser shows none of them
  // before that run ends.
  let pass = 0, passOpen = false;
  const put = CanvasRenderingContext2D.prototype.putImageData;
  CanvasRenderingContext2D.prototype.putImageData = function (...args) {
    put.apply(this, args);
    if (!passOpen) {
      passOpen = true;
      ++pass;
      queueMicrotask(() => { passOpen = false; });
    }
    // The area drawn on, in the canvas's pixels: the image's whole, or the part of it named.
    const [image, dx, dy, sx = 0, sy = 0, sw = image.width, sh = image.height] = args;
    puts.push({time: performance.now(), main: !!this.canvas.closest('[data-main]'), x: dx + sx, y: dy + sy,
               width: sw, height: sh, pass});
  };
  const windowNamed = label => label === null ? document.querySelector('[role=dialog][data-main]')
    : [...document.querySelectorAll('[role=dialog]')].find(e => e.getAttribute('aria-label') === label);
  window.probe = {
    ups, puts,
    titles: () => [...document.querySelectorAll('[role=dialog]')].map(e => e.getAttribute('aria-label')),
    // Where a window is: its canvas's box in the viewport (CSS pixels), its scale and layer.
    box: label => {
      const e = windowNamed(label);
      if (!e) return null;
      const c = e.querySelector('canvas');
      const r = c.getBoundingClientRect();
      const visible = getComputedStyle(e).visibility === 'visible' && r.width > 0 && r.height > 0;
      return {left: r.left, top: r.top, width: r.width, height: r.height, pixelWidth: c.width,
              pixelHeight: c.height, scale: c.width / r.width, pointScale: Number(e.dataset.pointScale),
              bar: Number((e.dataset.bar || '0 1').split(' ')[0]), barScale: Number((e.dataset.bar || '0 1').split(' ')[1]),
              deviceBox: e.dataset.deviceBox || null,
              layer: Number(e.style.zIndex), visible};
    },
    // How many of the window's canvas's pixels are not fully opaque.
    seeThrough: label => {
      const c = windowNamed(label).querySelector('canvas');
      const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
      let count = 0;
      for (let k = 3; k < d.length; k += 4) if (d[k] !== 255) ++count;
      return count;
    },
    // The canvas's pixels in a CSS rectangle, as rows of 0xRRGGBB numbers at the canvas's scale.
    pixels: (label, x, y, w, h) => {
      const c = windowNamed(label).querySelector('canvas');
      const s = c.width / c.getBoundingClientRect().width;
      const d = c.getContext('2d').getImageData(Math.round(x * s), Math.round(y * s), Math.round(w * s),
                                                Math.round(h * s));
      const rows = [];
      for (let j = 0; j < d.height; ++j) {
        const row = [];
        for (let i = 0; i < d.width; ++i) {
          const k = (j * d.width + i) * 4;
          row.push((d.data[k] << 16) | (d.data[k + 1] << 8) | d.data[k + 2]);
        }
        rows.push(row);
      }
      return rows;
    },
  };
})();
