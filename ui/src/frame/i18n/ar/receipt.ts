// Receipts read back for reprinting.
export default {
  loadFailed: 'تعذر تحميل الإيصال',
  reprintFailed: 'تعذر إعادة طباعة آخر فاتورة',
}
