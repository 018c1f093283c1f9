// Reads answered at once on the main loop, and the same reads answered by workers (run the first
// time, or sent while a slow read is still out, which no call may pass), give the same answers; a
// write sent as a select runs once, on a worker.
zelvoraProbe('atOnce', function (report) {
  var shell = window.__ZELVORA__;
  var db = 'sqlite:probe-at-once.db';
  function sql(cmd, query, values) {
    return shell.invoke('plugin:sql|' + cmd, { db: db, query: query, values: values || [] });
  }
  function settled(promise) {
    return promise.then(function (value) { return { value: value }; }, function (error) { return { error: error }; });
  }
  var slow = 'WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 300000) SELECT max(x) AS n FROM c';
  var reads = [
    ['SELECT 1', []],
    ['SELECT id, name, price, picture FROM goods ORDER BY id', []],
    ['SELECT name FROM goods WHERE id = ?', [2]],
    ['SELECT 1 AS a, 2 AS a, 2.5 AS f, NULL AS n, ? AS t', ['نص\n']],
    ['SELECT * FROM nowhere', []],
    ['SELECT ? AS n', []],
    ['SELECT count(*) AS n FROM goods WHERE price > ?', [1]],
  ];
  // Each sent once the one before is answered.
  function inTurn(list) {
    var answers = [];
    var next = Promise.resolve();
    list.forEach(function (read) {
      next = next.then(function () { return settled(sql('select', read[0], read[1])); })
        .then(function (answer) { answers.push(answer); });
    });
    return next.then(function () { return answers; });
  }
  function behindSlow(list) {
    var first = settled(sql('select', slow));
    return Promise.all(list.map(function (read) { return settled(sql('select', read[0], read[1])); }))
      .then(function (answers) { return first.then(function (slowAnswer) { return { slow: slowAnswer, answers: answers }; }); });
  }
  var found = {};
  shell.invoke('plugin:sql|load', { db: db })
    .then(function () { return sql('execute', 'CREATE TABLE goods (id INTEGER PRIMARY KEY, name TEXT, price REAL, picture BLOB)'); })
    .then(function () { return sql('execute', "INSERT INTO goods (name, price, picture) VALUES ('شاي', 4.25, X'00FF10'), ('tea \"x\"', NULL, NULL)"); })
    // A statement is answered at once only once it is kept from a run on a worker.
    .then(function () { return inTurn(reads); })
    .then(function (answers) { found.first = answers; return inTurn(reads); })
    .then(function (answers) { found.atOnce = answers; return behindSlow(reads); })
    .then(function (behind) { found.slow = behind.slow; found.workers = behind.answers; return inTurn(reads); })
    .then(function (answers) {
      found.again = answers;
      var write = ['INSERT INTO goods (name) VALUES (?) RETURNING name', ['new']];
      return inTurn([write, write, ['SELECT count(*) AS n FROM goods WHERE name = ?', ['new']]]);
    })
    .then(function (answers) { found.writes = answers; report('answers', found); });
});
