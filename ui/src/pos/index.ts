// The point-of-sale services other subsystems use.
export * from './saleTypes'
export { createLocalSale, createLocalSaleRecord, getLocalSale, checkedProjectId, PROJECT_NOT_FOUND, WAREHOUSE_MISSING } from './sales'
export { ensureSaleProjectColumns } from './saleProjectColumns'
export {
  INVALID_PRODUCT_DATA,
  productNotFound,
  productNotInWarehouse,
  quantityNotAvailable,
  isServiceProduct,
} from './saleLines'
export { nextDailyOrderNumber } from './dailyNumbers'
export * from './cashMovements'
export * from './heldOrders'
export * from './cachedLists'
