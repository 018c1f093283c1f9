// The product forms' messages, shared by the products page and the sale screen's quick-add.
export default {
  categoryNameRequired: 'اسم التصنيف مطلوب',
  categoryExists: 'التصنيف موجود مسبقاً',
  categoryAddFailed: 'تعذر إضافة التصنيف',
  unitNameRequired: 'اسم الوحدة مطلوب',
  unitCodeRequired: 'رمز الوحدة مطلوب',
  unitCodeExists: 'رمز الوحدة مستخدم مسبقاً',
  unitAddFailed: 'تعذر إضافة الوحدة',
}
