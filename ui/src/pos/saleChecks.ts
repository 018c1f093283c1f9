// The refusals before a sale, in the order the cashier meets them: when the payment dialog opens,
// and again when the sale is confirmed. Each answers the first refusal (a catalogue key with its
// values) or null.
import { finiteOr } from '../data/values'
import { isServiceItem } from './catalogue'
import type { PaymentMode } from './salePayload'
import type { CartLine } from './saleTypes'

export interface Refusal {
  key: string
  values?: Record<string, unknown>
}

export interface CartCheckInput {
  lines: readonly CartLine[]
  warehouseId: number | null
  /** The line's product's stock in the selected warehouse now (the catalogue may have reloaded). */
  currentStock: (line: CartLine) => number
  /** The name the screen shows for the line. */
  lineName: (line: CartLine) => string
}

export interface SaleCheckInput extends CartCheckInput {
  customerId: number | null
  paidAmount: unknown
  paymentMode: PaymentMode
  /** The amount due. */
  total: number
}

function lineBeyondStock(input: CartCheckInput): Refusal | null {
  for (const line of input.lines) {
    if (isServiceItem(line)) continue
    if (finiteOr(line.quantity, 0) > input.currentStock(line)) {
      return { key: 'pos.insufficientProductQuantity', values: { p1: input.lineName(line) } }
    }
  }
  return null
}

const otherWarehouse = (input: CartCheckInput) =>
  input.lines.some((line) => Number(line.warehouse_id) !== input.warehouseId)

/** Before the payment dialog opens. */
export function paymentOpeningRefusal(input: CartCheckInput): Refusal | null {
  if (input.lines.length === 0) return { key: 'pos.msg096' }
  if (input.warehouseId === null) return { key: 'pos.msg067' }
  if (otherWarehouse(input)) return { key: 'pos.msg097' }
  return lineBeyondStock(input)
}

/** When the sale is confirmed. A card sale here takes any paid amount of 0 or more. */
export function saleRefusal(input: SaleCheckInput): Refusal | null {
  if (input.lines.length === 0) return { key: 'pos.msg096' }
  if (input.warehouseId === null) return { key: 'pos.msg071' }
  if (input.customerId === null) return { key: 'pos.msg099' }
  if (otherWarehouse(input)) return { key: 'pos.msg100' }
  const stock = lineBeyondStock(input)
  if (stock) return stock
  const paid = finiteOr(input.paidAmount, 0)
  if (paid < 0) return { key: 'pos.msg101' }
  if (input.paymentMode === 'Cash' && paid < input.total) return { key: 'pos.msg102' }
  return null
}
