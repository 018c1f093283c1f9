// Arabic words with marks above alif (أ, آ) typed into a field, shown as its placeholder and as a
// select's choice, and the same words as plain labels in the field's own font: the test compares
// their pixels. The controls are the page's own (.z-field, with its stylesheet); a white sheet
// covers the rest.
zelvoraProbe('marks', function (report) {
  var marks = 'أحمد أإآ';
  var bare = 'احمد اإا';  // the same word as it reads with its marks above lost
  var hint = '4 أرقام أو أكثر';
  if (document.activeElement) document.activeElement.blur();
  var sheet = document.createElement('div');
  sheet.dir = 'rtl';
  sheet.style.cssText = 'position:fixed;inset:0;z-index:2147483647;background:#fff;padding:24px;' +
    'display:flex;flex-direction:column;align-items:flex-start;gap:28px';
  document.body.appendChild(sheet);

  function field(tag, setUp) {
    var label = document.createElement('label');
    label.className = 'z-field';
    label.style.width = '340px';
    var control = document.createElement(tag);
    setUp(control);
    label.appendChild(control);
    sheet.appendChild(label);
    return control;
  }
  var typed = field('input', function (input) { input.value = marks; });
  var hinted = field('input', function (input) { input.placeholder = hint; });
  var chosen = field('select', function (select) { select.add(new Option(marks)); });
  var font = getComputedStyle(typed);
  function label(word) {
    var span = document.createElement('span');
    span.textContent = word;
    span.style.cssText = 'display:inline-block;font-family:' + font.fontFamily + ';font-size:' + font.fontSize +
      ';font-weight:' + font.fontWeight + ';color:' + font.color;
    sheet.appendChild(span);
    return span;
  }
  var labels = { marks: label(marks), bare: label(bare), hint: label(hint) };

  // Where to look, in whole pixels of the viewport: a control's inside (within its border, and
  // between its side paddings, clear of rounded corners and a select's arrow), or a label with
  // room around it for marks that rise above it.
  function inside(control) {
    var r = control.getBoundingClientRect();
    var style = getComputedStyle(control);
    var start = parseFloat(style.paddingLeft), end = parseFloat(style.paddingRight);
    return zelvoraBox(r.left + control.clientLeft + start, r.top + control.clientTop,
      control.clientWidth - start - end, control.clientHeight);
  }
  function around(span) {
    var r = span.getBoundingClientRect();
    var room = parseFloat(font.fontSize);
    return zelvoraBox(r.left - 6, r.top - room, r.width + 12, r.height + 2 * room);
  }
  requestAnimationFrame(function () {
    requestAnimationFrame(function () {
      report('boxes', {
        scale: window.devicePixelRatio,
        fontSize: font.fontSize,
        typed: inside(typed), hinted: inside(hinted), chosen: inside(chosen),
        marks: around(labels.marks), bare: around(labels.bare), hint: around(labels.hint),
      });
    });
  });
});
