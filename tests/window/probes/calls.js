// Calls answered within the main loop's wait and calls that outlast it, side by side and
// overlapping, then in quick succession: each gets its own answer, or its own error text.
zelvoraProbe('calls', function (report) {
  var shell = window.__ZELVORA__;
  var db = 'sqlite:probe-calls.db';
  function select(query) { return shell.invoke('plugin:sql|select', { db: db, query: query, values: [] }); }
  // Some tens of milliseconds of work, far beyond the wait.
  var slow = 'WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 300000) SELECT max(x) AS n FROM c';
  function settled(promise) {
    return promise.then(function (value) { return { value: value }; }, function (error) { return { error: error }; });
  }
  shell.invoke('plugin:sql|load', { db: db }).then(function () {
    return Promise.all([
      settled(select('SELECT 1 AS n')),
      settled(select(slow)),
      settled(select('SELECT 2 AS n')),
      settled(select('SELECT * FROM nowhere')),
      settled(select(slow.replace('300000', '300001'))),
      settled(shell.invoke('zelvora_probe_unknown', {})),
    ]);
  }).then(function (answers) {
    report('answers', answers);
    // Then one after another, each sent as soon as the last is answered (the worker that
    // answered still looks for it), the same statements again with other values.
    var sequence = [];
    var next = Promise.resolve();
    for (var i = 0; i < 30; ++i) {
      (function (i) {
        next = next.then(function () {
          var values = i % 3 === 2 ? [] : [i];
          return settled(shell.invoke('plugin:sql|select', { db: db, query: 'SELECT ? AS n', values: values }));
        }).then(function (answer) { sequence.push(answer); });
      })(i);
    }
    return next.then(function () { report('sequence', sequence); });
  });
});
