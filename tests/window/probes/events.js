// A native event whose texts look like script: the listener must get them as they are, and none
// of them may run.
zelvoraProbe('events', function (report) {
  var shell = window.__ZELVORA__;
  var payload = {
    closing: '</script><script>window.__zelvoraRan = "closing"</script>',
    quote: '"); window.__zelvoraRan = "quote"; ("',
    apostrophe: "'); window.__zelvoraRan = 'apostrophe'; ('",
    template: '${window.__zelvoraRan = "template"}',
    separators: '\u2028window.__zelvoraRan = "separators"\u2029',
    html: '<img src=x onerror="window.__zelvoraRan = \'html\'">',
    backslash: '\\\\"; window.__zelvoraRan = "backslash"; //',
  };
  var handler = shell.transformCallback(function (event) {
    setTimeout(function () {
      report('received', { same: JSON.stringify(event.payload) === JSON.stringify(payload),
                           payload: event.payload, ran: window.__zelvoraRan === undefined ? null : window.__zelvoraRan });
    }, 200);
  }, false);
  shell.invoke('plugin:event|listen', { event: 'zelvora://probe', target: { kind: 'Any' }, handler: handler })
    .then(function () { return shell.invoke('plugin:event|emit', { event: 'zelvora://probe', payload: payload }); })
    .catch(function (text) { report('failed', String(text)); });
});
