// Runs in the program's page for bench/startup (the bench puts `var zelvoraBenchStep = '…';`
// before it). Logs "ZELVORA bench painted setup|login MS" once the first frame that shows the
// set-up or the sign-in page has run (MS: since the page's navigation began), then per step:
//   setup    fills the first-run set-up, then signs out: "ZELVORA bench signed-out"
//   signin   signs in with the set-up's user: "ZELVORA bench signed-in" once the signed-in page shows
//   paint    nothing more
(function () {
  'use strict';
  var step = typeof zelvoraBenchStep === 'string' ? zelvoraBenchStep : 'paint';
  var SIGNED_IN = '[data-test="sign-out"], [data-test="pos-logout"]';
  function log(what) { console.log('ZELVORA bench ' + what); }
  // Looks once a frame, before it is drawn: the frame that runs `then` is the first to show it.
  function whenShown(selector, then) {
    (function look() {
      var found = document.querySelector(selector);
      if (found) setTimeout(function () { then(found); }, 0);
      else requestAnimationFrame(look);
    })();
  }
  function fill(name, value) {
    var field = document.querySelector('[name="' + name + '"]');
    field.value = value;
    field.dispatchEvent(new Event('input', { bubbles: true }));
  }
  whenShown('[data-test="setup-submit"], [data-test="login-submit"]', function (button) {
    var page = button.getAttribute('data-test') === 'setup-submit' ? 'setup' : 'login';
    log('painted ' + page + ' ' + Math.round(performance.now()));
    if (step === 'setup' && page === 'setup') {
      ['businessName', 'managerName', 'username'].forEach(function (name) { fill(name, 'bench'); });
      fill('pin', '1234');
      fill('pinConfirmation', '1234');
      button.click();
      whenShown(SIGNED_IN, function (signOut) {
        signOut.click();
        whenShown('[data-test="login-submit"]', function () { log('signed-out'); });
      });
    } else if (step === 'signin' && page === 'login') {
      fill('username', 'bench');
      fill('pin', '1234');
      button.click();
      whenShown(SIGNED_IN, function () { log('signed-in'); });
    }
  });
})();
