// A date in the locale that the page's date helper pins for Arabic (the test puts its tag in
// zelvoraDateTag, read from ui/src/frame/i18n/dates.ts), as that helper formats it.
zelvoraProbe('dates', function (report) {
  var moment = new Date(2026, 11, 31, 15, 45);
  var day = new Intl.DateTimeFormat(zelvoraDateTag, { year: 'numeric', month: 'numeric', day: 'numeric' });
  var plain = new Intl.DateTimeFormat('ar-SA', { year: 'numeric', month: 'numeric', day: 'numeric' });
  report('formatted', {
    tag: zelvoraDateTag,
    day: day.format(moment),
    calendar: day.resolvedOptions().calendar,
    numbering: day.resolvedOptions().numberingSystem,
    dateTime: moment.toLocaleString(zelvoraDateTag),
    plain: plain.format(moment),
    plainCalendar: plain.resolvedOptions().calendar,
  });
});
