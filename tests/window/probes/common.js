// Shared by the probes (each probe file is this file followed by its own part): waits until the
// page has mounted and its fonts are in, then runs `step`.
function zelvoraProbe(name, step) {
  'use strict';
  function report(what, value) {
    console.log('ZELVORA probe ' + name + ' ' + what + ' ' + JSON.stringify(value));
  }
  function mounted() {
    var app = document.getElementById('app');
    return app !== null && app.children.length > 0;
  }
  (function wait() {
    if (!mounted()) return void setTimeout(wait, 100);
    document.fonts.ready.then(function () {
      requestAnimationFrame(function () { requestAnimationFrame(function () { step(report); }); });
    });
  })();
}

// A box in whole pixels of the viewport, inside the given one (for the test to read pixels from).
function zelvoraBox(x, y, width, height) {
  var left = Math.ceil(x), top = Math.ceil(y);
  return { x: left, y: top, width: Math.floor(x + width) - left, height: Math.floor(y + height) - top };
}
