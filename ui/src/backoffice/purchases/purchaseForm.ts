// The new-purchase dialog's form: its defaults, the live preview (the service's own arithmetic),
// the checks made before saving and the input handed to createPurchase.
import { purchaseLineValues, purchaseTotals, type LineValues, type PurchaseTotals } from './purchaseTotals'
import type { NamedChoice, PurchaseInput } from './purchases'
import { todayUtcDate } from '../dates'

export interface PurchaseFormLine {
  product_id: number | null
  quantity: number | null
  unit_cost: number | null
  discount: number | null
  tax_rate: number | null
}

export interface PurchaseForm {
  supplier_id: number | null
  warehouse_id: number | null
  invoice_no: string
  /** A year-month-day date, or empty. */
  invoice_date: string
  purchase_status: 'received' | 'pending'
  paid_amount: number | null
  discount: number | null
  notes: string
  lines: PurchaseFormLine[]
}

export interface PurchasePreview extends PurchaseTotals {
  lines: LineValues[]
  /** The line discounts alone (`discount` adds the extra discount). */
  items_discount: number
}

export function emptyPurchaseLine(): PurchaseFormLine {
  return { product_id: null, quantity: 1, unit_cost: 0, discount: 0, tax_rate: 15 }
}

/** The form as the dialog opens: the first warehouse (by name), today, received, one empty line. */
export function newPurchaseForm(warehouses: NamedChoice[], now?: Date): PurchaseForm {
  return {
    supplier_id: null,
    warehouse_id: warehouses[0]?.id ?? null,
    invoice_no: '',
    invoice_date: todayUtcDate(now),
    purchase_status: 'received',
    paid_amount: 0,
    discount: 0,
    notes: '',
    lines: [emptyPurchaseLine()],
  }
}

/** Removes a line; removing the only line leaves one fresh empty line. */
export function withoutLine(lines: PurchaseFormLine[], index: number): PurchaseFormLine[] {
  const rest = lines.filter((_, i) => i !== index)
  return rest.length > 0 ? rest : [emptyPurchaseLine()]
}

const atLeastZero = (value: number | null) => Math.max(0, Number(value) || 0)

/** The figures the dialog shows, recomputed on every change; negative entries count as 0. */
export function purchasePreview(form: PurchaseForm): PurchasePreview {
  const entries = form.lines.map((line) => ({
    quantity: atLeastZero(line.quantity),
    unit_cost: atLeastZero(line.unit_cost),
    discount: atLeastZero(line.discount),
    tax_rate: atLeastZero(line.tax_rate),
  }))
  const lines = entries.map(purchaseLineValues)
  const totals = purchaseTotals(
    entries.map((entry, i) => ({ ...entry, tax_amount: lines[i].tax_amount })),
    { discount: atLeastZero(form.discount), paid_amount: atLeastZero(form.paid_amount) },
  )
  return { ...totals, lines, items_discount: lines.reduce((sum, line) => sum + line.discount, 0) }
}

/** The first reason not to save, as a catalogue key of the purchases page, or null. */
export function purchaseFormProblem(form: PurchaseForm, preview: PurchasePreview): string | null {
  if (!form.warehouse_id) return 'purchases.chooseWarehouseError'
  if (form.lines.length === 0) return 'purchases.addOneItemError'
  for (const line of form.lines) {
    if (!line.product_id) return 'purchases.chooseAllItemsError'
    if (!(Number(line.quantity) > 0)) return 'purchases.quantityGreaterThanZeroError'
    if (Number(line.unit_cost) < 0 || !Number.isFinite(Number(line.unit_cost))) return 'purchases.invalidCostError'
  }
  if (preview.paidAboveTotal) return 'purchases.paidGreaterThanTotalError'
  return null
}

/** What the page hands to createPurchase (no acting user, no project). */
export function purchaseInputOf(form: PurchaseForm, preview: PurchasePreview): PurchaseInput {
  return {
    supplier_id: form.supplier_id ? Number(form.supplier_id) : null,
    warehouse_id: Number(form.warehouse_id),
    invoice_no: form.invoice_no.trim() || null,
    invoice_date: form.invoice_date || null,
    items: form.lines.map((line) => ({
      product_id: Number(line.product_id),
      quantity: Number(line.quantity),
      unit_cost: Number(line.unit_cost),
      discount: atLeastZero(line.discount),
      tax_rate: atLeastZero(line.tax_rate),
    })),
    discount: atLeastZero(form.discount),
    paid_amount: atLeastZero(form.paid_amount),
    payment_status: preview.payment_status,
    purchase_status: form.purchase_status,
    notes: form.notes.trim() || null,
  }
}
