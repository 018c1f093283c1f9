// A test call whose caller text carries markup: the overlay must appear over the page, right to
// left, with the caller as plain text. The call is sent again until the overlay has subscribed.
zelvoraProbe('incomingCall', function (report) {
  var shell = window.__ZELVORA__;
  var caller = '"<img src=x onerror=\'window.__zelvoraRan = 1\'>" <sip:0551234567@pbx.local>';
  var tries = 0;
  (function ring() {
    var card = document.querySelector('[data-test="incoming-call"]');
    if (card) {
      var text = function (test) {
        var node = card.querySelector('[data-test="' + test + '"]');
        return node ? node.textContent.trim() : null;
      };
      return void setTimeout(function () {
        report('shown', { dir: card.getAttribute('dir'), caller: text('incoming-caller'), full: text('incoming-caller-full'),
                          line: text('incoming-line'), badge: text('incoming-test'),
                          images: card.querySelectorAll('img').length, ran: window.__zelvoraRan === undefined ? null : window.__zelvoraRan });
      }, 400);
    }
    if (tries++ > 20) return void report('failed', 'no overlay');
    shell.invoke('softphone_test_incoming', { callerNumber: caller, lineNumber: '<sip:alice@pbx.local>', lineId: 1 })
      .catch(function (error) { report('failed', String(error)); });
    setTimeout(ring, 300);
  })();
});
