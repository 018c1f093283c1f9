// The menu of the narrow layout, which the window's 800x600 opens in: sets the program up (a
// fresh folder starts on first-run set-up), opens the menu with its button, and reports what
// a person could see and reach: the list's room and content height, the width its scroll bar
// takes, any tooltip left on the button, and whether each entry, scrolled to, is on top.
zelvoraProbe('narrowMenu', function (report) {
  function type(name, value) {
    var input = document.querySelector('[name="' + name + '"]');
    input.value = value;
    input.dispatchEvent(new Event('input', { bubbles: true }));
  }
  function when(ready, then) {
    (function look() {
      if (!ready()) return void setTimeout(look, 100);
      then();
    })();
  }
  when(function () { return document.querySelector('[data-test="setup-submit"]'); }, function () {
    type('businessName', 'مطعم النخيل');
    type('managerName', 'سارة');
    type('username', 'Admin1');
    type('pin', '1234');
    type('pinConfirmation', '1234');
    document.querySelector('[data-test="setup-submit"]').click();
    when(function () { return document.querySelector('.sb-burger'); }, function () {
      var button = document.querySelector('.sb-burger');
      button.click();
      // The menu slides in (0.2 s); look once it has settled.
      setTimeout(function () {
        var nav = document.querySelector('.sb-mobile-open .sb-nav');
        var entries = Array.prototype.slice.call(nav.querySelectorAll('[data-nav]'));
        var covered = entries.filter(function (entry) {
          entry.scrollIntoView({ block: 'nearest' });
          var r = entry.getBoundingClientRect();
          var top = document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2);
          return r.bottom > window.innerHeight || !top || !entry.contains(top);
        }).map(function (entry) { return entry.getAttribute('data-nav'); });
        nav.scrollTop = 0;
        requestAnimationFrame(function () {
          report('menu', {
            width: window.innerWidth,
            height: window.innerHeight,
            buttonShown: getComputedStyle(button).display !== 'none',
            buttonTooltip: button.getAttribute('title'),
            room: nav.clientHeight,
            content: nav.scrollHeight,
            scrollBar: nav.offsetWidth - nav.clientWidth,
            entries: entries.length,
            covered: covered,
          });
        });
      }, 600);
    });
  });
});
