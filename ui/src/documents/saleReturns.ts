// Returns of stored sales. A return puts its goods back into the sale's warehouse (services keep
// no stock), pays a cash refund from the open shift, and gets its credit note. Every check runs
// before anything is written, the shift's included; then the return, its lines, the stock, the
// refund movement and the credit note are stored together or not at all.
import { getDatabase } from '../data/database'
import { sqlStatement, writeAllOrNothing, type BatchStatement } from '../data/allOrNothing'
import { writeAuditLog } from '../data/auditLog'
import { nextDocumentNumber } from '../data/documentNumbers'
import {
  finiteOr,
  finiteOrNull,
  idOrNull,
  isMissing,
  newLocalId,
  nowIso,
  parseJsonRecord,
  trimOrNull,
} from '../data/values'
import { auditCashMovement, cashMovementWrites, isServiceProduct, prepareCashMovement, type CashMovement } from '../pos'
import { auditCreditNote, creditNoteInsert, creditNoteRecord, withCreditNoteZatcaState } from './creditNotes'
import { exceedsQuantity, remainingQuantity, returnLineAmounts } from './returnAmounts'
import { listSaleItemsWithProducts, type SaleItemWithProduct } from './saleItems'
import type {
  CreatedSaleReturn,
  SaleReturnInput,
  SaleReturnLine,
  SaleReturnLineInput,
  SaleReturnRecord,
  SaleReturnWithCreditNote,
} from './returnTypes'

export const ORIGINAL_SALE_REQUIRED = 'الفاتورة الأصلية مطلوبة'
export const RETURN_WAREHOUSE_REQUIRED = 'المستودع مطلوب'
export const RETURN_ITEMS_REQUIRED = 'أضف صنفًا واحدًا على الأقل للمرتجع'
export const ORIGINAL_SALE_NOT_FOUND = 'الفاتورة الأصلية غير موجودة'
export const WAREHOUSE_MISMATCH = 'المستودع لا يطابق مستودع الفاتورة الأصلية'
export const SALE_WITHOUT_RETURNABLE_ITEMS = 'الفاتورة لا تحتوي أصنافًا قابلة للمرتجع'
export const INVALID_RETURN_ITEM = 'أحد أصناف المرتجع غير صحيح'
export const RETURN_QUANTITY_NOT_POSITIVE = 'كمية المرتجع يجب أن تكون أكبر من صفر'
export const AMBIGUOUS_SALE_LINE = 'يوجد أكثر من بند لنفس المنتج في الفاتورة؛ يجب تحديد بند الفاتورة المراد إرجاعه'
export const ITEM_NOT_IN_SALE = 'الصنف غير موجود في الفاتورة الأصلية'
export const returnQuantityTooHigh = (name: string) => `كمية المرتجع للصنف ${name} أكبر من الكمية المتاحة للمرتجع`
export const REFUND_ABOVE_RETURN = 'مبلغ الاسترداد أكبر من قيمة المرتجع'

const RETURN_COLUMNS = `id, reference_no, sale_id, warehouse_id, total_amount, refund_amount, reason,
  created_by, created_at, updated_at`

function normalizeReturn(row: SaleReturnRecord): SaleReturnRecord {
  return {
    ...row,
    warehouse_id: finiteOr(row.warehouse_id, 0),
    total_amount: finiteOr(row.total_amount, 0),
    refund_amount: finiteOr(row.refund_amount, 0),
    created_by: finiteOrNull(row.created_by),
  }
}

/** Every return, newest first. */
export async function listSaleReturns(): Promise<SaleReturnRecord[]> {
  const db = await getDatabase()
  const rows = await db.select<SaleReturnRecord>(`SELECT ${RETURN_COLUMNS} FROM sale_returns ORDER BY created_at DESC`)
  return rows.map(normalizeReturn)
}

/** One return with its credit note's state, or null. */
export async function getSaleReturn(saleReturnId: string): Promise<SaleReturnWithCreditNote | null> {
  const db = await getDatabase()
  const rows = await db.select<SaleReturnRecord>(`SELECT ${RETURN_COLUMNS} FROM sale_returns WHERE id = ? LIMIT 1`, [
    saleReturnId,
  ])
  return rows.length > 0 ? withCreditNoteZatcaState(normalizeReturn(rows[0])) : null
}

/**
 * The quantity already returned from a sale: of one sale line when `saleItemId` is given, else of
 * one product; 0 when none.
 */
export async function returnedQuantity(
  saleId: string,
  saleItemId: number | null | undefined,
  productId: number,
): Promise<number> {
  const db = await getDatabase()
  const byLine = !isMissing(saleItemId)
  const rows = await db.select<{ returned: number | null }>(
    `SELECT COALESCE(SUM(sri.quantity), 0) AS returned
     FROM sale_return_items sri JOIN sale_returns sr ON sr.id = sri.return_id
     WHERE sr.sale_id = ? AND ${byLine ? 'sri.sale_item_id = ?' : 'sri.product_id = ?'}`,
    [saleId, byLine ? Number(saleItemId) : productId],
  )
  return finiteOr(rows[0]?.returned, 0)
}

/** The quantity already returned from each line of a sale, by sale line id. */
export async function returnedBySaleLine(saleId: string): Promise<Map<number, number>> {
  const db = await getDatabase()
  const rows = await db.select<{ sale_item_id: number; returned: number }>(
    `SELECT sri.sale_item_id, SUM(sri.quantity) AS returned
     FROM sale_return_items sri JOIN sale_returns sr ON sr.id = sri.return_id
     WHERE sr.sale_id = ? AND sri.sale_item_id IS NOT NULL
     GROUP BY sri.sale_item_id`,
    [saleId],
  )
  return new Map(rows.map((row) => [Number(row.sale_item_id), finiteOr(row.returned, 0)]))
}

interface ReturnedSale {
  id: string
  warehouse_id: number
  grand_total: number
  payload: string
  project_id: string | null
}

/** A checked line of a request: the sale line it takes from and what it is worth. */
interface CheckedLine {
  saleItem: SaleItemWithProduct
  productId: number
  quantity: number
  unit_price: number
  tax_amount: number
  subtotal: number
  isService: boolean
}

function saleLineFor(input: SaleReturnLineInput, productId: number, lines: SaleItemWithProduct[]): SaleItemWithProduct {
  if (!isMissing(input.sale_item_id)) {
    const line = lines.find((l) => l.id === Number(input.sale_item_id))
    // The line named must hold the product returned.
    if (!line || line.product_id !== productId) throw new Error(ITEM_NOT_IN_SALE)
    return line
  }
  const matching = lines.filter((l) => l.product_id === productId)
  if (matching.length > 1) throw new Error(AMBIGUOUS_SALE_LINE)
  if (matching.length === 0) throw new Error(ITEM_NOT_IN_SALE)
  return matching[0]
}

async function servicesAmong(productIds: number[]): Promise<Set<number>> {
  const db = await getDatabase()
  const rows = await db.select<{ id: number; payload: string | null }>(
    'SELECT id, payload FROM products WHERE id IN (SELECT value FROM json_each(?))',
    [JSON.stringify([...new Set(productIds)])],
  )
  return new Set(rows.filter((row) => isServiceProduct(parseJsonRecord(row.payload))).map((row) => Number(row.id)))
}

// Each line is measured against the returns already stored and the lines before it in the same
// request that take from the same sale line.
async function checkLines(sale: ReturnedSale, inputs: SaleReturnLineInput[], lines: SaleItemWithProduct[]) {
  const returned = await returnedBySaleLine(sale.id)
  const projectSale = trimOrNull(sale.project_id) !== null
  const checked: CheckedLine[] = []
  for (const input of inputs) {
    const productId = finiteOr(input?.product_id, 0)
    if (productId === 0) throw new Error(INVALID_RETURN_ITEM)
    const quantity = isMissing(input.quantity) ? NaN : Number(input.quantity)
    if (!Number.isFinite(quantity) || quantity <= 0) throw new Error(RETURN_QUANTITY_NOT_POSITIVE)
    const saleItem = saleLineFor(input, productId, lines)
    const taken = returned.get(saleItem.id) ?? 0
    if (exceedsQuantity(quantity, remainingQuantity(saleItem.quantity, taken))) {
      throw new Error(returnQuantityTooHigh(trimOrNull(saleItem.product_name) ?? String(productId)))
    }
    returned.set(saleItem.id, taken + quantity)

    const paid = returnLineAmounts(saleItem, quantity, projectSale)
    const unitPrice = isMissing(input.unit_price) ? paid.unit_price : finiteOr(input.unit_price, 0)
    const taxAmount = isMissing(input.tax_amount) ? paid.tax_amount : Math.max(0, finiteOr(input.tax_amount, 0))
    const subtotal = isMissing(input.subtotal) ? quantity * unitPrice + taxAmount : finiteOr(input.subtotal, 0)
    checked.push({ saleItem, productId, quantity, unit_price: unitPrice, tax_amount: taxAmount, subtotal, isService: false })
  }
  const services = await servicesAmong(checked.map((line) => line.productId))
  for (const line of checked) line.isService = services.has(line.productId)
  return checked
}

function returnInsert(r: SaleReturnRecord): BatchStatement {
  return sqlStatement(
    `INSERT INTO sale_returns (${RETURN_COLUMNS}) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)`,
    [r.id, r.reference_no, r.sale_id, r.warehouse_id, r.total_amount, r.refund_amount, r.reason,
      r.created_by, r.created_at, r.updated_at],
  )
}

function returnLineInsert(line: SaleReturnLine): BatchStatement {
  return sqlStatement(
    `INSERT INTO sale_return_items (return_id, sale_item_id, product_id, quantity, unit_price, tax_amount,
       subtotal, created_at)
     VALUES (?, ?, ?, ?, ?, ?, ?, ?)`,
    [line.return_id, line.sale_item_id, line.product_id, line.quantity, line.unit_price, line.tax_amount,
      line.subtotal, line.created_at],
  )
}

function stockBack(productId: number, warehouseId: number, quantity: number, at: string): BatchStatement {
  return sqlStatement(
    `INSERT INTO product_warehouses (product_id, warehouse_id, quantity, created_at, updated_at)
     VALUES (?, ?, ?, ?, ?)
     ON CONFLICT (product_id, warehouse_id) DO UPDATE SET
       quantity = product_warehouses.quantity + excluded.quantity, updated_at = excluded.updated_at`,
    [productId, warehouseId, quantity, at, at],
  )
}

async function readSale(saleId: string): Promise<ReturnedSale | null> {
  const db = await getDatabase()
  const rows = await db.select<ReturnedSale>(
    'SELECT id, warehouse_id, grand_total, payload, project_id FROM sales WHERE id = ? LIMIT 1',
    [saleId],
  )
  return rows[0] ?? null
}

/**
 * Records a return against a stored sale with its credit note and answers the stored return with
 * `credit_note_reference_no`. Checks in order: the request, the sale and its warehouse, its lines,
 * each returned line, the refund, then the shift that pays a cash refund; a refusal fails with its
 * text (or recordCashMovement's) before anything is written or numbered. A failing write stores
 * nothing of the return.
 */
export async function createSaleReturn(input: SaleReturnInput): Promise<CreatedSaleReturn> {
  const saleId = String(input?.sale_id ?? '').trim()
  if (saleId === '') throw new Error(ORIGINAL_SALE_REQUIRED)
  const warehouseId = finiteOr(input.warehouse_id, 0)
  if (warehouseId === 0) throw new Error(RETURN_WAREHOUSE_REQUIRED)
  if (!Array.isArray(input.items) || input.items.length === 0) throw new Error(RETURN_ITEMS_REQUIRED)

  const sale = await readSale(saleId)
  if (!sale) throw new Error(ORIGINAL_SALE_NOT_FOUND)
  if (finiteOr(sale.warehouse_id, 0) !== warehouseId) throw new Error(WAREHOUSE_MISMATCH)
  const saleLines = await listSaleItemsWithProducts(saleId)
  if (saleLines.length === 0) throw new Error(SALE_WITHOUT_RETURNABLE_ITEMS)
  const lines = await checkLines(sale, input.items, saleLines)

  const total = lines.reduce((sum, line) => sum + line.subtotal, 0)
  const refund = isMissing(input.refund_amount) ? total : Math.max(0, finiteOr(input.refund_amount, 0))
  if (exceedsQuantity(refund, total)) throw new Error(REFUND_ABOVE_RETURN)

  const returnId = newLocalId()
  const createdBy = idOrNull(input.created_by)
  const method = String(input.refund_method ?? '').trim().toLowerCase()
  const shiftId = trimOrNull(input.shift_id)
  const refundMovement =
    shiftId !== null && refund > 0 && method === 'cash'
      ? await prepareCashMovement({
          shift_id: shiftId,
          type: 'refund',
          amount: refund,
          reference_type: 'sale_return',
          reference_id: returnId,
          created_by: createdBy,
        })
      : null

  const reference = await nextDocumentNumber('return')
  const creditReference = await nextDocumentNumber('credit_note')
  const at = nowIso()
  const saleReturn: SaleReturnRecord = {
    id: returnId,
    reference_no: reference,
    sale_id: saleId,
    warehouse_id: warehouseId,
    total_amount: total,
    refund_amount: refund,
    reason: trimOrNull(input.reason),
    created_by: createdBy,
    created_at: at,
    updated_at: at,
  }
  const stored: SaleReturnLine[] = lines.map((line) => ({
    return_id: returnId,
    sale_item_id: line.saleItem.id,
    product_id: line.productId,
    quantity: line.quantity,
    unit_price: line.unit_price,
    tax_amount: line.tax_amount,
    subtotal: line.subtotal,
    created_at: at,
  }))
  const movement: CashMovement | null = refundMovement
    ? { ...refundMovement.movement, description: `استرداد مرتجع ${reference}` }
    : null
  const note = creditNoteRecord(saleReturn, stored, creditReference, createdBy, at)

  await writeAllOrNothing([
    returnInsert(saleReturn),
    ...stored.map(returnLineInsert),
    ...lines.filter((line) => !line.isService).map((line) => stockBack(line.productId, warehouseId, line.quantity, at)),
    ...(movement ? cashMovementWrites(movement) : []),
    creditNoteInsert(note),
  ])

  for (const line of lines) {
    if (line.isService) continue
    console.log('Return stock restored:', { product_id: line.productId, warehouse_id: warehouseId, quantity: line.quantity })
  }
  if (movement) await auditCashMovement(movement)
  await auditCreditNote(note, reference)
  console.log('Sale return created:', { id: returnId, reference_no: reference, credit_note_reference_no: creditReference })
  await writeAuditLog({
    user_id: createdBy,
    action: 'create',
    entity_type: 'sale_return',
    entity_id: returnId,
    new_values: {
      sale_id: saleId,
      reference_no: reference,
      warehouse_id: warehouseId,
      items: stored,
      total_amount: total,
      refund_amount: refund,
      credit_note_reference_no: creditReference,
    },
    description: `تم إنشاء المرتجع ${reference}`,
  })
  return { ...saleReturn, credit_note_reference_no: creditReference }
}
