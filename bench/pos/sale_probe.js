// Runs in the program's page for bench/pos/sale_window (the bench puts `var zelvoraBenchSales = N;`
// before it). On a fresh data folder: the first-run set-up, a shop of 20,000 products with their
// stock, sign-out and sign-in (so the screen loads them), then N sales of 10 lines, cash, printing
// and the drawer off. Logs per sale "ZELVORA bench sale DOM FRAME CALLS": ms from the confirm
// click until the toast is in the page, until the frame that draws it begins, and
// the calls the page made meanwhile; then "ZELVORA bench floor COMMIT SELECT FRAME" (means of one
// call committing one row, one SELECT 1 and one frame, timed here in the same window) and
// "ZELVORA bench done".
(function () {
  'use strict';
  var SALES = typeof zelvoraBenchSales === 'number' ? zelvoraBenchSales : 30;
  var LINES = 10;
  var PRODUCTS = 20000;
  var DB = 'sqlite:zelvora_pos_offline_v2.db';
  function log(what) { console.log('ZELVORA bench ' + what); }
  function fail(error) { log('failed ' + String(error && error.stack || error)); }
  var shell = window.__ZELVORA__;
  function sql(query, values) { return shell.invoke('plugin:sql|execute', { db: DB, query: query, values: values || [] }); }
  function frame() { return new Promise(function (r) { requestAnimationFrame(function () { r(); }); }); }
  // Resolves once `selector` matches (checked once a frame).
  function shown(selector) {
    return new Promise(function (resolve) {
      (function look() {
        var found = document.querySelector(selector);
        if (found) resolve(found);
        else requestAnimationFrame(look);
      })();
    });
  }
  function gone(selector) {
    return new Promise(function (resolve) {
      (function look() {
        if (!document.querySelector(selector)) resolve();
        else requestAnimationFrame(look);
      })();
    });
  }
  function fill(name, value) {
    var field = document.querySelector('[name="' + name + '"]');
    field.value = value;
    field.dispatchEvent(new Event('input', { bubbles: true }));
  }
  var barcodeOf = function (i) { return '629' + String(i).padStart(10, '0'); };

  async function setUp() {
    var button = await shown('[data-test="setup-submit"]');
    ['businessName', 'managerName', 'username'].forEach(function (name) { fill(name, 'bench'); });
    fill('pin', '1234');
    fill('pinConfirmation', '1234');
    button.click();
    await shown('[data-test="pos-screen"]');
  }

  async function seed() {
    var rows = 'WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ' + PRODUCTS + ')';
    await sql(rows + " INSERT INTO products (id, name, code, barcode, price, category_id, payload, updated_at)" +
      " SELECT 1000 + i, 'منتج ' || i, 'P' || i, '629' || printf('%010d', i), 5 + (i % 50), 1," +
      " json_object('id', 1000 + i, 'name', 'منتج ' || i, 'code', 'P' || i, 'barcode', '629' || printf('%010d', i)," +
      " 'price', 5 + (i % 50), 'type', 'standard', 'category_id', 1, 'tax_rate', 15), '2026-01-01T00:00:00.000Z' FROM n");
    await sql(rows + " INSERT INTO product_warehouses (product_id, warehouse_id, quantity, created_at, updated_at)" +
      " SELECT 1000 + i, 1, 1000000, '', '' FROM n");
    var at = new Date().toISOString();
    await sql("INSERT INTO app_settings (key, value, created_at, updated_at) VALUES ('printer_auto_print', '0', ?, ?)," +
      " ('printer_open_cash_drawer', '0', ?, ?) ON CONFLICT(key) DO UPDATE SET value = excluded.value", [at, at, at, at]);
    await sql('CREATE TABLE bench_floor (id INTEGER PRIMARY KEY, v TEXT)');
  }

  async function signInAgain() {
    (await shown('[data-test="pos-logout"]')).click();
    var button = await shown('[data-test="login-submit"]');
    fill('username', 'bench');
    fill('pin', '1234');
    button.click();
    await shown('[data-product]');
  }

  async function scan(code, id) {
    var field = await shown('[data-test="product-search"]');
    field.value = code;
    field.dispatchEvent(new Event('input', { bubbles: true }));
    await frame();
    field.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', bubbles: true, cancelable: true }));
    await shown('[data-line="' + id + '"]');
  }

  // The confirm click, then the toast: in the page (a mutation), then the frame that draws it
  // (its callbacks run before it is painted). Calls are counted by a stand-in for the shell's
  // interface.
  function confirmToToast() {
    var calls = 0;
    var counting = Object.assign({}, shell, {
      invoke: function (cmd, args, options) { calls++; return shell.invoke(cmd, args, options); },
    });
    Object.defineProperty(window, '__ZELVORA__', { value: counting, enumerable: false, configurable: true });
    return new Promise(function (resolve) {
      var started;
      var observer = new MutationObserver(function () {
        if (!document.querySelector('[data-test="sale-toast"]')) return;
        observer.disconnect();
        var dom = performance.now() - started;
        var seen = calls;
        // A frame's callbacks run before it is drawn: this is the frame that draws the toast.
        requestAnimationFrame(function () {
          var frame = performance.now() - started;
          Object.defineProperty(window, '__ZELVORA__', { value: shell, enumerable: false, configurable: true });
          resolve({ dom: dom, frame: frame, calls: seen });
        });
      });
      observer.observe(document.body, { childList: true, subtree: true });
      started = performance.now();
      document.querySelector('[data-test="payment-confirm"]').click();
    });
  }

  // The page's clock ticks in whole milliseconds here: each floor is the mean of a run of calls.
  async function meanOf(times, call) {
    var before = performance.now();
    for (var i = 0; i < times; i++) await call();
    return (performance.now() - before) / times;
  }

  async function floors() {
    var commit = await meanOf(200, function () {
      return shell.invoke('plugin:sql|execute', { db: DB, query: 'INSERT INTO bench_floor (v) VALUES (?)', values: ['x'] });
    });
    var select = await meanOf(200, function () {
      return shell.invoke('plugin:sql|select', { db: DB, query: 'SELECT 1', values: [] });
    });
    var frameMs = await meanOf(60, frame);
    log('floor ' + commit.toFixed(3) + ' ' + select.toFixed(3) + ' ' + frameMs.toFixed(2));
  }

  async function run() {
    await setUp();
    await seed();
    await signInAgain();
    for (var s = 0; s < SALES; s++) {
      for (var l = 1; l <= LINES; l++) await scan(barcodeOf(5000 + s * LINES + l), 6000 + s * LINES + l);
      (await shown('[data-test="complete-sale"]')).click();
      await shown('[data-test="payment-confirm"]:not([disabled])');
      await frame();
      var r = await confirmToToast();
      log('sale ' + r.dom.toFixed(2) + ' ' + r.frame.toFixed(2) + ' ' + r.calls);
      await gone('[data-test="payment-dialog"]');
      document.querySelector('[data-test="sale-toast"] button').click();
      await frame();
    }
    await floors();
    log('done');
  }

  (function wait() {
    if (!document.querySelector('[data-test="setup-submit"]')) return void setTimeout(wait, 50);
    run().catch(fail);
  })();
})();
