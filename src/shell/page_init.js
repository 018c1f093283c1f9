function zelvoraInstallShell(boot) {
  'use strict';
  if (window.__ZELVORA__) return;

  var callbacks = new Map();
  var nextCallback = 1;

  function transformCallback(callback, once) {
    var id = nextCallback++;
    callbacks.set(id, { fn: callback, once: !!once });
    return id;
  }

  function unregisterCallback(id) {
    callbacks.delete(id);
  }

  // Native side -> page: one event object for one page callback.
  function deliver(handler, event) {
    var entry = callbacks.get(handler);
    if (!entry) return;
    if (entry.once) callbacks.delete(handler);
    try {
      entry.fn(event);
    } catch (e) {
      console.error(e);
    }
  }

  // The rejection the page sees is the error text itself, never an Error object.
  function errorText(error) {
    if (typeof error === 'string') return error;
    if (error && typeof error.message === 'string') return error.message;
    return String(error);
  }

  var invoke;
  if (boot.transport === 'window') {
    invoke = function (cmd, args) {
      var message = JSON.stringify({ cmd: cmd, args: args === undefined ? {} : args });
      return window.webkit.messageHandlers.zelvora.postMessage(message).then(
        function (answer) { return answer === undefined || answer === null ? null : JSON.parse(answer); },
        function (error) { throw errorText(error); });
    };
  } else {
    // Loopback: the token comes with the first address and lives in this tab's session only.
    var TOKEN_KEY = 'zelvora_bridge_token';
    var here = new URL(window.location.href);
    var token = here.searchParams.get('token');
    if (token) {
      window.sessionStorage.setItem(TOKEN_KEY, token);
      here.searchParams.delete('token');
      window.history.replaceState(window.history.state, '', here.pathname + here.search + here.hash);
    } else {
      token = window.sessionStorage.getItem(TOKEN_KEY) || '';
    }
    var pageId = (window.crypto && window.crypto.randomUUID)
      ? window.crypto.randomUUID()
      : String(Date.now()) + '-' + String(Math.random()).slice(2);

    // Calls wait for the event stream, so a listen answered before it was open cannot miss events.
    // A refused stream (no or a stale token) is closed for good: calls then fail with a text
    // instead of waiting forever.
    var streamOpen = new Promise(function (resolve, reject) {
      var source = new EventSource('/events?token=' + encodeURIComponent(token) +
        '&page=' + encodeURIComponent(pageId));
      source.onopen = function () { resolve(); };
      source.onerror = function () {
        if (source.readyState === EventSource.CLOSED) reject('the bridge refused this page: missing or wrong token');
      };
      source.onmessage = function (message) {
        var data;
        try { data = JSON.parse(message.data); } catch (e) { return; }
        deliver(data.handler, { event: data.event, id: data.id, payload: data.payload });
      };
    });
    streamOpen.catch(function () {});

    invoke = function (cmd, args) {
      var body = JSON.stringify({ cmd: cmd, args: args === undefined ? {} : args });
      return streamOpen.then(function () {
        return fetch('/ipc', {
          method: 'POST',
          headers: { 'Content-Type': 'application/json', 'X-Zelvora-Token': token, 'X-Zelvora-Page': pageId },
          body: body,
        });
      }).then(function (response) {
        if (!response.ok) {
          return response.text().then(function (text) { throw text || ('HTTP ' + response.status); });
        }
        return response.json().then(function (reply) {
          if (reply.ok) return reply.value === undefined ? null : reply.value;
          throw reply.error;
        });
      }, function (error) { throw errorText(error); });
    };
  }

  var shell = {
    invoke: function (cmd, args, _options) { return invoke(cmd, args); },
    transformCallback: transformCallback,
    unregisterCallback: unregisterCallback,
    platform: boot.platform,
    serverApiBase: boot.serverApiBase,
  };
  Object.defineProperty(shell, '__deliver', { value: deliver, enumerable: false });
  Object.defineProperty(window, '__ZELVORA__', { value: Object.freeze(shell), enumerable: false, configurable: true });

  if (boot.transport === 'window') {
    writeConsoleAsText();
    reportLanguage();
  }

  // The window writes the page's console to standard output, where an object would read
  // "[object Object]": each argument becomes the text the page means (objects as JSON).
  function writeConsoleAsText() {
    function shown(value) {
      if (typeof value === 'string') return value;
      if (value instanceof Error) return String(value);
      if (value === null || typeof value !== 'object') return String(value);
      var seen = [];
      try {
        var text = JSON.stringify(value, function (key, item) {
          if (typeof item === 'bigint') return String(item);
          if (item instanceof Error) return String(item);
          if (item !== null && typeof item === 'object') {
            if (seen.indexOf(item) >= 0) return '[Circular]';
            seen.push(item);
          }
          return item;
        });
        return text === undefined ? String(value) : text;
      } catch (e) {
        return String(value);
      }
    }
    ['log', 'info', 'warn', 'error', 'debug'].forEach(function (level) {
      var original = console[level];
      if (typeof original !== 'function') return;
      console[level] = function () {
        original.call(console, Array.prototype.map.call(arguments, shown).join(' '));
      };
    });
  }

  // The shell's own alert and confirm dialogs speak the page's language: it hears <html lang>
  // now and at every change.
  function reportLanguage() {
    var channel = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.zelvora_lang;
    var root = document.documentElement;
    if (!channel || !root) return;
    var tell = function () { channel.postMessage(root.lang || ''); };
    new MutationObserver(tell).observe(root, { attributes: true, attributeFilter: ['lang'] });
    tell();
  }

  if (boot.selfTest) {
    shell.invoke('plugin:event|listen', { event: 'zelvora://self-test', target: { kind: 'Any' }, handler: transformCallback(function (e) { console.log('ZELVORA self-test event ' + JSON.stringify(e.payload)); }, false) })
      .then(function () { return shell.invoke('zelvora_self_test_unknown', {}); })
      .catch(function (text) { console.log('ZELVORA self-test rejected ' + JSON.stringify(text)); })
      .then(function () { return shell.invoke('plugin:event|emit', { event: 'zelvora://self-test', payload: { ok: true } }); });
    window.addEventListener('load', function () { selfTestPage(boot.selfTestLocale); });
  }

  // The loaded page as the window's test sees it: the language the frame applied, the platform
  // name and the secure-context facilities; then `locale` (if any) is saved for the next start.
  function selfTestPage(locale) {
    var root = document.documentElement;
    console.log('ZELVORA self-test page ' + JSON.stringify({ lang: root.lang, dir: root.dir, platform: shell.platform }));
    var uuid;
    try { uuid = window.crypto.randomUUID(); } catch (e) { uuid = String(e); }
    var v4 = /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/;
    var digest = window.crypto && window.crypto.subtle
      ? window.crypto.subtle.digest('SHA-256', new TextEncoder().encode('zelvora')).then(function (bytes) {
        return Array.from(new Uint8Array(bytes), function (b) { return b.toString(16).padStart(2, '0'); }).join('');
      }, String)
      : Promise.resolve('no crypto.subtle');
    digest.then(function (sha256) {
      console.log('ZELVORA self-test secure ' + JSON.stringify({
        secureContext: window.isSecureContext, uuid: v4.test(uuid) ? 'v4' : uuid, sha256: sha256 }));
      if (!locale) return;
      window.localStorage.setItem('zelvora_locale', locale);
      console.log('ZELVORA self-test saved ' + JSON.stringify({ locale: window.localStorage.getItem('zelvora_locale') }));
    });
  }


  // Times `calls` SQL round trips of each kind from the page, once the page has started, and
  // logs one line per kind. The page's clock ticks in whole milliseconds here, so calls are timed
  // per batch of 100: the median and 99th percentile are those of the batches' means.
  function runBench(shell, calls) {
    var db = 'sqlite:bench.db';
    var BATCH = 100;
    function timed(label, call) {
      var batches = [];
      var started = performance.now();
      function batch(left, t) {
        if (left === 0) { batches.push((performance.now() - t) * 1000 / BATCH); return Promise.resolve(); }
        return call().then(function () { return batch(left - 1, t); });
      }
      function next(i) {
        if (i * BATCH >= calls) return Promise.resolve();
        return batch(BATCH, performance.now()).then(function () { return next(i + 1); });
      }
      return next(0).then(function () {
        var total = performance.now() - started;
        batches.sort(function (a, b) { return a - b; });
        console.log('ZELVORA bench ' + label + ' ' + JSON.stringify({
          calls_per_second: batches.length * BATCH / (total / 1000),
          median_us: batches[batches.length >> 1],
          p99_us: batches[Math.min(batches.length - 1, Math.floor(batches.length * 0.99))],
        }));
      });
    }
    function select() { return shell.invoke('plugin:sql|select', { db: db, query: 'SELECT 1', values: [] }); }
    var warm = 0;
    function warmUp() { return warm++ < 200 ? select().then(warmUp) : Promise.resolve(); }
    shell.invoke('plugin:sql|load', { db: db })
      .then(function () { return shell.invoke('plugin:sql|execute', { db: db, query: 'CREATE TABLE IF NOT EXISTS bench (id INTEGER PRIMARY KEY, v TEXT)', values: [] }); })
      .then(warmUp)
      .then(function () { return timed('select', select); })
      .then(function () { return timed('insert', function () { return shell.invoke('plugin:sql|execute', { db: db, query: 'INSERT INTO bench (v) VALUES (?)', values: ['x'] }); }); })
      .catch(function (text) { console.log('ZELVORA bench failed ' + JSON.stringify(text)); });
  }

  // The page's own start-up runs first, so the calls are timed on a settled page.
  if (boot.benchCalls > 0) {
    var settled = function () {
      var app = document.getElementById('app');
      if (!app || app.children.length === 0) return void setTimeout(settled, 100);
      setTimeout(function () { runBench(shell, boot.benchCalls); }, 500);
    };
    window.addEventListener('load', settled);
  }
}
