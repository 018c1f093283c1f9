// The lines of a stored sale with their product's name and code, as the return and debit-note
// services and dialogs read them.
import { getDatabase } from '../data/database'
import { finiteOr, parseJsonRecord, trimOrNull } from '../data/values'

/** A sale_items row with its product's name and code (empty when the product is gone). */
export interface SaleItemWithProduct {
  id: number
  sale_id: string
  product_id: number
  quantity: number
  unit_price: number
  subtotal: number
  payload: string | null
  product_name: string
  product_code: string
}

/** A sale's line as the return and debit-note dialogs list it. */
export interface DialogSaleLine {
  id: number
  product_id: number
  /** The product's name, else the line's own; null: the dialog's word for a product. */
  name: string | null
  code: string
  sold: number
  unit_price: number
  tax_rate: number
}

/** The sale's lines in ascending line id order. */
export async function listSaleItemsWithProducts(saleId: string): Promise<SaleItemWithProduct[]> {
  const db = await getDatabase()
  const rows = await db.select<SaleItemWithProduct>(
    `SELECT si.id, si.sale_id, si.product_id, si.quantity, si.unit_price, si.subtotal, si.payload,
            COALESCE(p.name, '') AS product_name, COALESCE(p.code, '') AS product_code
     FROM sale_items si LEFT JOIN products p ON p.id = si.product_id
     WHERE si.sale_id = ? ORDER BY si.id ASC`,
    [saleId],
  )
  return rows.map((row) => ({
    ...row,
    id: Number(row.id),
    product_id: Number(row.product_id),
    quantity: finiteOr(row.quantity, 0),
    unit_price: finiteOr(row.unit_price, 0),
    subtotal: finiteOr(row.subtotal, 0),
  }))
}

/** The VAT rate of a line from its stored payload: 0 when absent, never negative. */
export function saleItemTaxRate(item: Pick<SaleItemWithProduct, 'payload'>): number {
  return Math.max(0, finiteOr(parseJsonRecord(item.payload).tax_rate, 0))
}

/** The line with the product's name and code, else those the line stored with the sale. */
export function dialogSaleLine(item: SaleItemWithProduct): DialogSaleLine {
  const payload = parseJsonRecord(item.payload)
  return {
    id: item.id,
    product_id: item.product_id,
    name: trimOrNull(item.product_name) ?? trimOrNull(payload.name),
    code: trimOrNull(item.product_code) ?? trimOrNull(payload.code) ?? '',
    sold: item.quantity,
    unit_price: item.unit_price,
    tax_rate: saleItemTaxRate(item),
  }
}
