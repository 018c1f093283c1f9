// Every page of the program: the first-run set-up, then each signed-in page in Arabic and then in
// English, then sign-in. Sets the program up as its administrator, writes a few rows so the pages show names, money and dates, then opens each
// route of zelvoraPages (the test puts them there, read from the page registry) and, once the page
// has settled, reports what is wrong on it: catalogue keys shown as text, a placeholder instead
// of the page, a page wider than the window, a Hijri date, a console error. After each report it
// waits for the test to take its picture (the test presses Shift when it has).
zelvoraProbe('pages', function (report) {
  var errors = [];
  var consoleError = console.error;
  console.error = function () {
    errors.push(Array.prototype.map.call(arguments, String).join(' '));
    return consoleError.apply(console, arguments);
  };
  window.addEventListener('error', function (event) { errors.push('error: ' + event.message); });
  window.addEventListener('unhandledrejection', function (event) { errors.push('rejection: ' + String(event.reason)); });

  function when(ready, then) {
    (function look() {
      if (!ready()) return void setTimeout(look, 100);
      then();
    })();
  }
  function type(name, value) {
    var input = document.querySelector('[name="' + name + '"]');
    input.value = value;
    input.dispatchEvent(new Event('input', { bubbles: true }));
  }
  function sql(query, values) {
    return window.__ZELVORA__.invoke('plugin:sql|execute',
      { db: 'sqlite:zelvora_pos_offline_v2.db', query: query, values: values || [] });
  }
  function seed() {
    var at = new Date(Date.UTC(2026, 0, 5, 10)).toISOString();
    return [
      ["INSERT INTO customers (id, name, phone, payload, updated_at) VALUES (5, 'أحمد آل إبراهيم', '0501234567', '{}', ?)", [at]],
      ["INSERT INTO products (id, name, code, barcode, price, category_id, payload, updated_at) VALUES (7, 'شاي أحمر', 'TEA', '6281000000017', 11.5, 1, ?, ?)",
        [JSON.stringify({ id: 7, name: 'شاي أحمر', code: 'TEA', price: 11.5, cost: 8, type: 'standard', category_id: 1, unit_id: 1 }), at]],
      ["INSERT INTO products (id, name, code, barcode, price, category_id, payload, updated_at) VALUES (8, 'آيس كريم', 'ICE', '6281000000024', 7, 1, ?, ?)",
        [JSON.stringify({ id: 8, name: 'آيس كريم', code: 'ICE', price: 7, cost: 4, type: 'standard', category_id: 1, unit_id: 1 }), at]],
      ['INSERT INTO product_warehouses (product_id, warehouse_id, quantity, created_at, updated_at) VALUES (7, 1, 42, ?, ?), (8, 1, 10, ?, ?)', [at, at, at, at]],
      ["INSERT INTO suppliers (name, phone, is_active, created_at, updated_at) VALUES ('مؤسسة البناء الحديث', '0112345678', 1, ?, ?)", [at, at]],
      ["INSERT INTO sales (id, tenant_id, domain, warehouse_id, grand_total, paid_amount, payment_mode, payload, created_at, updated_at) " +
        "VALUES ('sale-1', 'offline', 'offline.invalid', 1, 1250.75, 1000, 'Cash', '{\"reference_no\":\"INV-000001\"}', ?, ?)", [at, at]],
      ["INSERT INTO projects (id, project_number, customer_id, name, location, contract_value, start_date, status, progress_percentage, created_at, updated_at) " +
        "VALUES ('p1', 'PRJ-0001', 5, 'فيلا سكنية - حي النرجس', 'الرياض', 100000, '2026-03-01', 'active', 35, ?, ?)", [at, at]],
    ].reduce(function (done, row) {
      return done.then(function () { return sql(row[0], row[1]); });
    }, Promise.resolve());
  }

  // Settled: the route is the one asked for, no spinner or busy region is left, and nothing in
  // the document has changed for a while (a page that never settles is reported as it stands).
  function settle(path, then) {
    var changed = Date.now();
    var observer = new MutationObserver(function () { changed = Date.now(); });
    observer.observe(document.body, { subtree: true, childList: true, characterData: true, attributes: true });
    var started = Date.now();
    (function look() {
      var busy = decodeURI(location.hash) !== '#' + path ||
        document.querySelector('.z-spinner, [aria-busy="true"], [data-test="shell-loading"]') !== null;
      var quiet = Date.now() - changed > 400;
      if ((busy || !quiet) && Date.now() - started < 15000) return void setTimeout(look, 100);
      observer.disconnect();
      requestAnimationFrame(function () { requestAnimationFrame(function () { then(!busy); }); });
    })();
  }

  var keyPattern = /^[a-z][A-Za-z0-9]*(\.[a-z][A-Za-z0-9]*)+$/;
  function shownTexts() {
    var texts = [];
    var walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
    for (var node = walker.nextNode(); node; node = walker.nextNode()) {
      var parent = node.parentElement;
      if (parent && !parent.closest('script, style') && node.nodeValue.trim()) texts.push(node.nodeValue.trim());
    }
    document.querySelectorAll('[placeholder], [title], [aria-label]').forEach(function (el) {
      ['placeholder', 'title', 'aria-label'].forEach(function (name) {
        if (el.hasAttribute(name)) texts.push(el.getAttribute(name).trim());
      });
    });
    return texts;
  }
  function look(path) {
    var texts = shownTexts();
    var root = document.documentElement;
    return {
      lang: root.lang,
      dir: root.dir || getComputedStyle(document.body).direction,
      path: path,
      rawKeys: texts.filter(function (text) { return keyPattern.test(text); }),
      hijri: texts.filter(function (text) { return text.indexOf('هـ') !== -1; }),
      placeholder: Array.prototype.map.call(
        document.querySelectorAll('.coming-soon, [data-test="shell-unavailable"], [data-test="shell-unauthorized"], [data-test="shell-error"]'),
        function (el) { return el.className || el.getAttribute('data-test'); }),
      width: { scroll: root.scrollWidth, client: root.clientWidth },
      // Boxes that clip their text (a product name cut to two lines): the test reads their ink.
      clipping: Array.prototype.map.call(document.querySelectorAll('.pos-card-name'), function (el) {
        var r = el.getBoundingClientRect();
        return zelvoraBox(r.left + el.clientLeft, r.top + el.clientTop, el.clientWidth, el.clientHeight);
      }),
      errors: errors.splice(0),
    };
  }

  var shot = null;
  window.addEventListener('keyup', function (event) {
    if (event.key === 'Shift' && shot) {
      var next = shot;
      shot = null;
      next();
    }
  }, true);

  // Reports the page of `path` once settled, and goes on once the test has its picture.
  function show(path, then) {
    settle(path, function (settled) {
      var seen = look(path);
      seen.settled = settled;
      shot = then;
      report('shown', seen);
    });
  }
  function visit(path, then) {
    location.hash = '#' + path;
    show(path, then);
  }
  function inLanguage(lang, then) {
    location.hash = '#/users';
    when(function () { return document.querySelector('[data-test="language-switch"] [lang="' + lang + '"]'); }, function () {
      document.querySelector('[data-test="language-switch"] [lang="' + lang + '"]').click();
      when(function () { return document.documentElement.lang === lang; }, then);
    });
  }
  function visitAll(lang, then) {
    inLanguage(lang, function () {
      var paths = zelvoraPages.slice();
      (function next() {
        if (paths.length === 0) return void then();
        visit(paths.shift(), next);
      })();
    });
  }

  function signOut() {
    document.querySelector('[data-test="sign-out"]').click();
    show('/login', function () { report('done', true); });
  }
  // The first start's own pages: set-up in Arabic before anything is saved, sign-in after.
  // The test sets the window to a desktop's size once the program runs.
  when(function () { return document.querySelector('[data-test="setup-submit"]') && window.innerWidth === zelvoraWidth; },
    function () { show('/setup', setUp); });
  function setUp() {
    type('businessName', 'متجر الورد');
    type('managerName', 'سارة');
    type('username', 'admin');
    type('pin', '1234');
    type('pinConfirmation', '1234');
    document.querySelector('[data-test="setup-submit"]').click();
    when(function () { return document.querySelector('[data-test="sign-out"]'); }, function () {
      seed().then(function () {
        visitAll('ar', function () { visitAll('en', signOut); });
      }, function (error) { report('failed', String(error)); });
    });
  }
});
