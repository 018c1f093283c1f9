// The purchases list as the page shows it: each purchase with its supplier's and warehouse's
// names, and the search over reference, supplier invoice, supplier and warehouse.
import { matchesTerm } from '../search'
import type { NamedChoice, PurchaseRecord, SupplierChoice } from './purchases'

export interface PurchaseRow extends PurchaseRecord {
  supplier_name: string
  warehouse_name: string
}

/** Names a supplier no longer listed "#id"; a purchase without a supplier gets `noSupplier`. */
export function purchaseRows(
  purchases: PurchaseRecord[],
  suppliers: SupplierChoice[],
  warehouses: NamedChoice[],
  noSupplier: string,
): PurchaseRow[] {
  const supplierNames = new Map(suppliers.map((s) => [s.id, s.company_name || s.name]))
  const warehouseNames = new Map(warehouses.map((w) => [w.id, w.name]))
  return purchases.map((p) => ({
    ...p,
    supplier_name: p.supplier_id === null ? noSupplier : supplierNames.get(p.supplier_id) || `#${p.supplier_id}`,
    warehouse_name: warehouseNames.get(p.warehouse_id) || `#${p.warehouse_id}`,
  }))
}

export function purchaseMatches(row: PurchaseRow, term: string): boolean {
  return matchesTerm(term, row.reference_no, row.invoice_no, row.supplier_name, row.warehouse_name)
}
