// What the sale return dialog reads and works out: the sales that still have something to
// return, the lines of one sale with what is left of each, the chosen quantities, the return
// total (what the customer paid for those units) and the lines handed to createSaleReturn.
import { getDatabase } from '../data/database'
import { asRecord, finiteOr, parseJsonRecord, trimOrNull, type JsonRecord } from '../data/values'
import { getLocalSale, type LocalSaleRow } from '../pos'
import { searchDialogSales, saleReferenceOf, type DialogSale } from './dialogSales'
import { remainingQuantity, returnLineAmounts, roundQuantity } from './returnAmounts'
import { dialogSaleLine, listSaleItemsWithProducts, type DialogSaleLine } from './saleItems'
import { returnedBySaleLine } from './saleReturns'
import type { SaleReturnLineInput } from './returnTypes'

/** A sale of the list step. */
export interface ReturnableSale extends DialogSale {
  returnable_quantity: number
  /** The payload's payment method, else its payment mode; null: the dialog's own word. */
  payment_label: string | null
  paid_by_nearpay: boolean
}

/** A sale counts as paid by NearPay card when its payload says so or holds the card result. */
export function isNearPaySale(payload: JsonRecord): boolean {
  return String(payload.payment_provider ?? '').trim().toLowerCase() === 'nearpay' || asRecord(payload.nearpay) !== null
}

// What is left to return of each listed sale, from two reads for the whole list.
async function returnableBySale(saleIds: string[]): Promise<Map<string, number>> {
  const db = await getDatabase()
  const ids = JSON.stringify(saleIds)
  const lines = await db.select<{ id: number; sale_id: string; quantity: number }>(
    'SELECT id, sale_id, quantity FROM sale_items WHERE sale_id IN (SELECT value FROM json_each(?))',
    [ids],
  )
  const returned = await db.select<{ sale_item_id: number; returned: number }>(
    `SELECT sri.sale_item_id, SUM(sri.quantity) AS returned
     FROM sale_returns sr JOIN sale_return_items sri ON sri.return_id = sr.id
     WHERE sr.sale_id IN (SELECT value FROM json_each(?)) AND sri.sale_item_id IS NOT NULL
     GROUP BY sri.sale_item_id`,
    [ids],
  )
  const back = new Map(returned.map((r) => [Number(r.sale_item_id), finiteOr(r.returned, 0)]))
  const left = new Map<string, number>()
  for (const line of lines) {
    const rest = remainingQuantity(finiteOr(line.quantity, 0), back.get(Number(line.id)) ?? 0)
    left.set(line.sale_id, roundQuantity((left.get(line.sale_id) ?? 0) + rest))
  }
  return left
}

/** The newest matching sales that still have something to return. */
export async function searchReturnableSales(search: string): Promise<ReturnableSale[]> {
  const sales = await searchDialogSales(search)
  if (sales.length === 0) return []
  const left = await returnableBySale(sales.map((s) => s.id))
  return sales
    .map((sale) => ({
      ...sale,
      returnable_quantity: left.get(sale.id) ?? 0,
      payment_label: trimOrNull(sale.payload.payment_method) ?? trimOrNull(sale.payload.payment_mode),
      paid_by_nearpay: isNearPaySale(sale.payload),
    }))
    .filter((sale) => sale.returnable_quantity > 0)
}

/** A line of the return step. */
export interface ReturnStepLine extends DialogSaleLine {
  returned: number
  returnable: number
  /** (unit price with VAT) × sold: what the line shows, before any discount. */
  line_total: number
  subtotal: number
  payload: string | null
}

export interface ReturnStep {
  sale: LocalSaleRow
  payload: JsonRecord
  reference_no: string
  /** A project sale stores its line totals with VAT as subtotals. */
  project_sale: boolean
  paid_by_nearpay: boolean
  lines: ReturnStepLine[]
}

/** The sale and its lines with what is left of each; null when the sale is gone. */
export async function loadReturnStep(saleId: string): Promise<ReturnStep | null> {
  const sale = await getLocalSale(saleId)
  if (!sale) return null
  const payload = parseJsonRecord(sale.payload)
  const [items, returned] = await Promise.all([listSaleItemsWithProducts(saleId), returnedBySaleLine(saleId)])
  const lines = items.map((item): ReturnStepLine => {
    const line = dialogSaleLine(item)
    const taken = returned.get(item.id) ?? 0
    return {
      ...line,
      returned: taken,
      returnable: remainingQuantity(item.quantity, taken),
      line_total: (item.unit_price + (item.unit_price * line.tax_rate) / 100) * item.quantity,
      subtotal: item.subtotal,
      payload: item.payload,
    }
  })
  return {
    sale,
    payload,
    reference_no: saleReferenceOf(sale.id, payload),
    project_sale: trimOrNull(sale.project_id) !== null,
    paid_by_nearpay: isNearPaySale(payload),
    lines,
  }
}

/** A typed quantity as a number (0 when it is none), within 0 … what is left; fractions stay. */
export function clampReturnQuantity(value: unknown, returnable: number): number {
  const n = Number(value)
  if (!Number.isFinite(n) || n <= 0) return 0
  return Math.min(n, returnable)
}

type Chosen = ReadonlyMap<number, number>

function chosenLines(step: ReturnStep, chosen: Chosen) {
  return step.lines
    .map((line) => ({ line, quantity: chosen.get(line.id) ?? 0 }))
    .filter(({ line, quantity }) => quantity > 0 && line.sold > 0)
}

/** The lines for createSaleReturn: what the customer paid for each chosen quantity. */
export function returnLineInputs(step: ReturnStep, chosen: Chosen): SaleReturnLineInput[] {
  return chosenLines(step, chosen).map(({ line, quantity }) => ({
    sale_item_id: line.id,
    product_id: line.product_id,
    quantity,
    ...returnLineAmounts({ quantity: line.sold, subtotal: line.subtotal, payload: line.payload }, quantity, step.project_sale),
  }))
}

/** The return total: the sum of the lines' refunds. */
export function returnTotal(step: ReturnStep, chosen: Chosen): number {
  return returnLineInputs(step, chosen).reduce((sum, line) => sum + (line.subtotal ?? 0), 0)
}
