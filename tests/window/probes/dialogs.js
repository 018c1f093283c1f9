// The page's own confirm() and alert(), in Arabic and then in English; the test answers them.
zelvoraProbe('dialogs', function (report) {
  var root = document.documentElement;
  var inLanguage = function (lang, then) {
    root.lang = lang;
    setTimeout(then, 200);  // the shell hears <html lang> through its observer first
  };
  inLanguage('ar', function () {
    report('confirm', { lang: root.lang, answer: window.confirm('هل تريد حذف المستخدم؟') });
    inLanguage('en', function () {
      report('confirm', { lang: root.lang, answer: window.confirm('Delete the user?') });
      inLanguage('ar', function () {
        window.alert('تم حفظ الإعدادات');
        report('alert', { lang: root.lang });
      });
    });
  });
});
