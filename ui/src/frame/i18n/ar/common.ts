// Messages the sale screen shares with its dialogs.
export default {
  loginSessionMissing: 'جلسة تسجيل الدخول غير موجودة',
}
