// The product forms' messages, shared by the products page and the sale screen's quick-add.
export default {
  categoryNameRequired: 'Category name is required',
  categoryExists: 'The category already exists',
  categoryAddFailed: 'Unable to add the category',
  unitNameRequired: 'Unit name is required',
  unitCodeRequired: 'Unit code is required',
  unitCodeExists: 'The unit code is already in use',
  unitAddFailed: 'Unable to add the unit',
}
