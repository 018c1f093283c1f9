export default {
  sessionMissing: 'جلسة المستخدم غير موجودة',
  userDataMissing: 'بيانات المستخدم غير موجودة',
  userDisabled: 'هذا المستخدم معطّل',
  userLoadFailed: 'تعذر تحميل بيانات المستخدم',
  internetRequired: 'اتصال بالإنترنت مطلوب',
  loadingUser: 'جاري تحميل بيانات المستخدم...',
  unauthorized: 'غير مصرح',
  unauthorizedDescription: 'ليس لديك صلاحية الدخول إلى هذه الصفحة.',
  pageUnavailable: 'هذه الصفحة غير متاحة في الإصدار الحالي.',
}
