// Stores a finished sale: its reference, the day's order number, the stock check of every line,
// then the sales row, its lines and the stock decrements written together (all or nothing), then
// the kitchen order. The reference is drawn before any check, so a refused sale leaves a gap.
// A sale writes no cash movement, no sale_payments row and no audit row.
import { getDatabase } from '../data/database'
import { finiteOr, idOrNull, newLocalId, nowIso, textOrNull, trimOrNull, type JsonRecord } from '../data/values'
import {
  documentCounterStatement,
  logReferenceGenerated,
  nextDocumentNumber,
  referenceOf,
  referenceText,
  takeDocumentNumberStatement,
  type AllocatedNumber,
} from '../data/documentNumbers'
import { GUARD_CHANGED_NOTHING, type BatchResult } from '../data/sqlTypes'
import { writeAllOrNothing, sqlStatement, type BatchStatement } from '../data/allOrNothing'
import type { SqlDatabase } from '../data/sqlClient'
import { createKitchenOrderForSale, kitchenSaleReadStatements, type KitchenSaleRead } from '../kitchen'
import {
  dailyNumberOf,
  localDayBounds,
  nextDailyOrderNumber,
  nextDailyOrderNumberIs,
  nextDailyOrderNumberStatement,
  type LocalDayBounds,
} from './dailyNumbers'
import { kitchenOrderRequest } from './saleKitchen'
import {
  assumedStockedLines,
  checkSaleLines,
  checkSaleLinesAgainst,
  guardedStockDecrement,
  productStockStatement,
  saleItemInsert,
  stockDecrement,
  type SaleLine,
} from './saleLines'
import { ensureSaleProjectColumns } from './saleProjectColumns'
import type { CreateSaleRequest, LocalSaleRow, SalePayload, SqlCondition } from './saleTypes'

export const PROJECT_NOT_FOUND = 'المشروع المحدد غير موجود'
export const WAREHOUSE_MISSING = 'المستودع غير محدد'

const PROJECT_QUERY = 'SELECT id FROM projects WHERE id = ? LIMIT 1'

function projectFound(projectId: string, rows: unknown[]): string {
  if (rows.length === 0) throw new Error(PROJECT_NOT_FOUND)
  return projectId
}

/** The project a document names, trimmed and checked (PROJECT_NOT_FOUND); null when none is named. */
export async function checkedProjectId(value: unknown): Promise<string | null> {
  const projectId = trimOrNull(value)
  if (projectId === null) return null
  const db = await getDatabase()
  return projectFound(projectId, await db.select(PROJECT_QUERY, [projectId]))
}

// What a sale reads before it is stored: the reference it draws first, then what its checks read;
// `take`, when set, is the statement that spends the reference inside the sale's own batch, and
// `burn` spends it for a sale that is refused.
interface SaleReads {
  reference: string
  take: BatchStatement | null
  /** The counter as read, when the batch read it; the day the order number was counted in. */
  counter?: AllocatedNumber
  day?: LocalDayBounds
  burn(): Promise<void>
  projectId(): Promise<string | null>
  orderNumber(): Promise<number>
  lines(): Promise<SaleLine[]>
}

type Rows = Array<Record<string, unknown>>

// Each read on its own call, in the order the checks take them; the reference is spent first.
async function readsOneByOne(payload: SalePayload, warehouseId: number): Promise<SaleReads> {
  return {
    reference: await nextDocumentNumber('sale'),
    take: null,
    burn: async () => {},
    projectId: () => checkedProjectId(payload.project_id),
    orderNumber: nextDailyOrderNumber,
    lines: () => checkSaleLines(payload, warehouseId),
  }
}

// The counter and every read in one call that writes nothing; the number is spent by the sale's
// batch, which fails whole should another document have taken it first. Should the read fail, the
// reads are taken one by one, so a failure spends the number and reads as before. A missing
// counter row is recreated by nextDocumentNumber, after the batch read the rest.
async function readsForSale(
  db: SqlDatabase,
  payload: SalePayload,
  warehouseId: number,
  needsOrderNumber: boolean,
): Promise<SaleReads> {
  const projectId = trimOrNull(payload.project_id)
  const day = localDayBounds()
  const statements: BatchStatement[] = [documentCounterStatement('sale')]
  if (projectId !== null) statements.push({ query: PROJECT_QUERY, values: [projectId], rows: true })
  if (needsOrderNumber) statements.push(nextDailyOrderNumberStatement(day))
  statements.push(productStockStatement(payload, warehouseId))
  let results: Rows[]
  try {
    results = (await db.batchWithRows(statements)) as Rows[]
  } catch {
    return readsOneByOne(payload, warehouseId)
  }
  const [counter] = results.shift() as unknown as AllocatedNumber[]
  const projectRows = projectId !== null ? results.shift()! : []
  const orderRows = needsOrderNumber ? results.shift()! : []
  const stockRows = results.shift()!
  const take = counter ? takeDocumentNumberStatement('sale', counter) : null
  return {
    reference: counter ? referenceOf('sale', counter) : await nextDocumentNumber('sale'),
    take,
    counter,
    day,
    burn: async () => {
      if (take) await db.execute(take.query, take.values)
    },
    projectId: async () => (projectId === null ? null : projectFound(projectId, projectRows)),
    orderNumber: async () => dailyNumberOf(orderRows),
    lines: async () => checkSaleLinesAgainst(payload, stockRows),
  }
}

interface SaleHeader {
  saleId: string
  request: CreateSaleRequest
  stored: JsonRecord
  warehouseId: number
  projectId: string | null
  orderNumber: number
  at: string
}

function saleInsert(h: SaleHeader): BatchStatement {
  const p = h.request.payload
  return sqlStatement(
    `INSERT INTO sales (id, server_id, tenant_id, domain, warehouse_id, customer_id, project_id,
       order_number, total_qty, total_price, grand_total, paid_amount, payment_mode,
       payment_status, sale_status, payment_note, payload, sync_status, zatca_status, zatca_qr,
       zatca_response, zatca_invoice_hash, zatca_icv, zatca_submitted_at, zatca_last_error,
       created_at, updated_at, synced_at)
     VALUES (?, NULL, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 'synced', 'not_required',
       NULL, NULL, NULL, NULL, NULL, NULL, ?, ?, ?)`,
    [h.saleId, textOrNull(h.request.tenant_id), textOrNull(h.request.domain), h.warehouseId,
      idOrNull(p.customer_id), h.projectId, h.orderNumber, finiteOr(p.total_qty, 0),
      finiteOr(p.total_price, 0), finiteOr(p.grand_total, 0), finiteOr(p.paid_amount, 0),
      textOrNull(p.payment_mode), finiteOr(p.payment_status, 0), finiteOr(p.sale_status, 0),
      textOrNull(p.payment_note), JSON.stringify(h.stored), h.at, h.at, h.at],
  )
}

/** Statements of the caller's that ride in the sale's own batch, after the sale (see SaleOptions). */
export type AlongsideSale = (saleId: string) => BatchStatement[]

export interface SaleOptions {
  /**
   * Statements run in the batch that stores the sale, after it, whose answers come back in
   * `CreatedLocalSale.alongside`; should that batch fail they are left out, and the caller runs
   * its own step as it would without them.
   */
  alongside?: AlongsideSale
}

interface StoredSale {
  kitchen?: KitchenSaleRead
  alongside?: BatchResult[]
}

// The sale's document, then the kitchen's reads of the stored sale and the caller's statements,
// in one batch: every answer, and those of the kitchen and the caller apart.
async function batchWithAnswers(
  db: SqlDatabase,
  document: BatchStatement[],
  saleId: string,
  alongside: AlongsideSale | undefined,
): Promise<{ results: BatchResult[]; written: StoredSale }> {
  const kitchen = kitchenSaleReadStatements(saleId)
  const extra = alongside?.(saleId) ?? []
  const results = await db.batchWithRows([...document, ...kitchen, ...extra])
  const kitchenEnd = document.length + kitchen.length
  return {
    results,
    written: {
      kitchen: results.slice(document.length, kitchenEnd) as KitchenSaleRead,
      alongside: alongside ? results.slice(kitchenEnd) : undefined,
    },
  }
}

// The reference spent, the sales row, its lines in cart order and the stock decrements, in one
// atomic batch, followed by the kitchen's reads of the stored sale and the caller's statements,
// whose answers it keeps. Should that batch fail, it is tried once more with the sale alone: a
// failure of the kitchen's or the caller's own never fails the sale (each then takes its step for
// itself), and one of the sale's fails again.
async function storeSale(
  h: SaleHeader,
  lines: SaleLine[],
  take: BatchStatement | null,
  alongside: AlongsideSale | undefined,
): Promise<StoredSale> {
  const payload = h.request.payload
  const document = [
    ...(take ? [take] : []),
    saleInsert(h),
    ...lines.map((line) => saleItemInsert(h.saleId, payload, line, h.at)),
    ...lines.flatMap((line) => stockDecrement(line, h.warehouseId, h.at) ?? []),
  ]
  let answers: StoredSale = {}
  try {
    answers = (await batchWithAnswers(await getDatabase(), document, h.saleId, alongside)).written
  } catch (error) {
    if (error === GUARD_CHANGED_NOTHING) throw error
    await writeAllOrNothing(document)
  }
  logStockDeducted(h, lines)
  return answers
}

function logStockDeducted(h: SaleHeader, lines: SaleLine[]): void {
  for (const line of lines) {
    if (line.isService || line.stockBefore === null) continue
    console.log('Offline stock deducted:', {
      product_id: line.productId,
      warehouse_id: h.warehouseId,
      quantity: line.quantity,
      before: line.stockBefore,
      after: line.stockBefore - line.quantity,
    })
  }
}

// A kitchen failure never undoes the sale: it is logged and the sale goes on.
async function sendToKitchen(h: SaleHeader, reference: string, read?: KitchenSaleRead): Promise<void> {
  try {
    const order = await createKitchenOrderForSale(
      kitchenOrderRequest(h.saleId, h.request.payload, h.orderNumber, reference),
      read,
    )
    if (order === null) console.log('Kitchen order not required:', h.saleId)
  } catch (error) {
    console.error('Kitchen order creation failed:', error)
  }
}

/**
 * Stores one finished sale and answers its id. The caller's payload is left unchanged; the stored
 * copy adds `local_sale_id`, `reference_no` and (when it had to be computed) `order_number`.
 * Fails with PROJECT_NOT_FOUND, WAREHOUSE_MISSING, a line's refusal (see checkSaleLines), the
 * numbering's error or the failing statement's error; then no sales row, line or stock change
 * is stored, and the drawn reference stays unused.
 */
export async function createLocalSale(request: CreateSaleRequest): Promise<string> {
  return (await createLocalSaleRecord(request)).id
}

/** A sale just stored: its id, the numbers it drew and the payload text its row holds. */
export interface CreatedLocalSale {
  id: string
  reference: string
  orderNumber: number
  /** The `payload` column as written. */
  payload: string
  /** The answers of the `alongside` statements, when they ran with the sale. */
  alongside?: BatchResult[]
}

/** createLocalSale, answering what the sale drew, so its caller need not read the row back. */
export async function createLocalSaleRecord(request: CreateSaleRequest, options: SaleOptions = {}): Promise<CreatedLocalSale> {
  const db = await getDatabase()
  await ensureSaleProjectColumns(db)
  const quick = await storeInOneCall(db, request, options, [])
  if (quick) return quick
  try {
    return await storeLocalSale(db, request, options, (payload, warehouseId, needsOrderNumber) =>
      readsForSale(db, payload, warehouseId, needsOrderNumber),
    )
  } catch (error) {
    // Another document took the number between the read and the write: nothing was stored, and
    // the sale is taken again the way that spends its number first.
    if (error !== GUARD_CHANGED_NOTHING) throw error
    return storeLocalSale(db, request, options, (payload, warehouseId) => readsOneByOne(payload, warehouseId))
  }
}

/**
 * createLocalSaleRecord in one call, which also holds to `assuming` (conditions on what the caller
 * read before, checked in the batch); null when the sale cannot be taken so, and then nothing
 * was stored or spent: the caller takes its own steps and createLocalSaleRecord.
 */
export async function createLocalSaleInOneCall(
  request: CreateSaleRequest,
  options: SaleOptions,
  assuming: SqlCondition[],
): Promise<CreatedLocalSale | null> {
  const db = await getDatabase()
  await ensureSaleProjectColumns(db)
  return storeInOneCall(db, request, options, assuming)
}

// What the sale last stored through a handle leaves the next one to assume: the counter as it
// reads now and the local day's next order number. The one-call sale builds its rows on them and
// its batch checks every assumption, so a wrong one stores nothing and the sale is taken the
// usual way; each sale stored sets them again.
interface NextSale {
  counter: AllocatedNumber
  order: { day: LocalDayBounds; next: number } | null
}

const nextSales = new WeakMap<SqlDatabase, NextSale>()

function rememberNextSale(db: SqlDatabase, taken: AllocatedNumber | undefined, day: LocalDayBounds | null, orderNumber: number): void {
  if (!taken || typeof taken.current_number !== 'number' || !Number.isInteger(taken.current_number)) return
  nextSales.set(db, {
    counter: { ...taken, current_number: taken.current_number + 1 },
    order: day ? { day, next: orderNumber + 1 } : null,
  })
}

const sameDay = (a: LocalDayBounds, b: LocalDayBounds) => a.start === b.start && a.end === b.end

// takeDocumentNumberStatement of the assumed counter, which changes its row only when the prefix,
// the padding and every condition still hold, too.
function takeAssumedNumber(counter: AllocatedNumber, conditions: SqlCondition[]): BatchStatement {
  const take = takeDocumentNumberStatement('sale', counter)
  return {
    ...take,
    query: [take.query, 'AND prefix IS ? AND padding IS ?', ...conditions.map((c) => `AND ${c.sql}`)].join('\n     '),
    values: [...(take.values ?? []), counter.prefix, counter.padding, ...conditions.flatMap((c) => c.values)],
  }
}

// The sale in one batch that reads nothing before it: the reference and the order number the last
// sale left, every line a stocked product with stock enough. The guarded statements fail the
// batch whole when any of that is not so; the rows are then those the checks' reads would give,
// in the same order (the stock read rides along for the log's quantities before the sale).
async function storeInOneCall(
  db: SqlDatabase,
  request: CreateSaleRequest,
  options: SaleOptions,
  assuming: SqlCondition[],
): Promise<CreatedLocalSale | null> {
  const next = nextSales.get(db)
  nextSales.delete(db)
  const payload: SalePayload = request.payload ?? {}
  const warehouseId = Number(payload.warehouse_id)
  if (!next || trimOrNull(payload.project_id) !== null) return null
  if (!Number.isFinite(warehouseId) || warehouseId === 0) return null
  const assumed = assumedStockedLines(payload)
  if (!assumed) return null
  let orderNumber = Number(payload.order_number ?? 0)
  const needsOrderNumber = !Number.isFinite(orderNumber) || orderNumber <= 0
  const day = localDayBounds()
  const conditions = [...assuming]
  if (needsOrderNumber) {
    if (!next.order || !sameDay(next.order.day, day)) return null
    orderNumber = next.order.next
    conditions.push(nextDailyOrderNumberIs(orderNumber, day))
  }

  const saleId = newLocalId()
  const at = nowIso()
  const reference = referenceText('sale', next.counter)
  const stored: JsonRecord = { ...payload, local_sale_id: saleId }
  if (reference) stored.reference_no = reference
  if (needsOrderNumber) stored.order_number = orderNumber
  const header: SaleHeader = { saleId, request, stored, warehouseId, projectId: null, orderNumber, at }
  const document = [
    takeAssumedNumber(next.counter, conditions),
    productStockStatement(payload, warehouseId),
    saleInsert(header),
    ...assumed.map((line) => saleItemInsert(saleId, payload, line, at)),
    ...assumed.map((line) => guardedStockDecrement(line, warehouseId, at)),
  ]
  let batch: { results: BatchResult[]; written: StoredSale }
  try {
    batch = await batchWithAnswers(db, document, saleId, options.alongside)
  } catch {
    return null
  }
  const { results, written } = batch
  // Only now is the number spent: a failed guess logs nothing, and the usual way logs its own.
  logReferenceGenerated('sale', next.counter, reference)
  rememberNextSale(db, next.counter, needsOrderNumber ? day : null, orderNumber)
  let lines = assumed
  try {
    lines = checkSaleLinesAgainst(payload, results[1] as Rows)
  } catch (error) {
    console.error('Sale stock read failed:', error)
  }
  logStockDeducted(header, lines)
  return finishStoredSale(header, reference, written)
}

type ReadsOf = (payload: SalePayload, warehouseId: number, needsOrderNumber: boolean) => Promise<SaleReads>

async function storeLocalSale(
  db: SqlDatabase,
  request: CreateSaleRequest,
  options: SaleOptions,
  readsOf: ReadsOf,
): Promise<CreatedLocalSale> {
  const saleId = newLocalId()
  const at = nowIso()
  const payload: SalePayload = request.payload ?? {}
  const warehouseId = Number(payload.warehouse_id)
  let orderNumber = Number(payload.order_number ?? 0)
  const needsOrderNumber = !Number.isFinite(orderNumber) || orderNumber <= 0
  const reads = await readsOf(payload, warehouseId, needsOrderNumber)
  const reference = reads.reference
  const stored: JsonRecord = { ...payload, local_sale_id: saleId }
  if (reference) stored.reference_no = reference

  let header: SaleHeader
  let written: StoredSale
  try {
    const projectId = await reads.projectId()
    if (needsOrderNumber) {
      orderNumber = await reads.orderNumber()
      stored.order_number = orderNumber
    }
    header = { saleId, request, stored, warehouseId, projectId, orderNumber, at }
    try {
      if (!Number.isFinite(warehouseId) || warehouseId === 0) throw new Error(WAREHOUSE_MISSING)
      const lines = await reads.lines()
      written = await storeSale(header, lines, reads.take, options.alongside)
    } catch (error) {
      if (error !== GUARD_CHANGED_NOTHING) console.error('Create local sale database error:', error)
      throw error
    }
  } catch (error) {
    // A refused sale keeps its gap in the numbering; a number taken meanwhile is taken again.
    if (error !== GUARD_CHANGED_NOTHING) await spendRefusedNumber(reads)
    throw error
  }
  rememberNextSale(db, reads.counter, needsOrderNumber ? (reads.day ?? null) : null, orderNumber)
  return finishStoredSale(header, reference, written)
}

// After the sale's batch: the kitchen order, the log, and what the caller hears.
async function finishStoredSale(h: SaleHeader, reference: string, written: StoredSale): Promise<CreatedLocalSale> {
  await sendToKitchen(h, reference, written.kitchen)
  console.log('Local sale created:', {
    id: h.saleId,
    reference_no: reference,
    order_number: h.orderNumber,
    order_type: h.request.payload?.order_type ?? 'takeaway',
  })
  return { id: h.saleId, reference, orderNumber: h.orderNumber, payload: JSON.stringify(h.stored), alongside: written.alongside }
}

// The refusal is what the caller hears; a failure to spend the number is only logged.
async function spendRefusedNumber(reads: SaleReads): Promise<void> {
  try {
    await reads.burn()
  } catch (error) {
    console.error('Sale reference could not be spent:', error)
  }
}

/** The whole sales row, or null. */
export async function getLocalSale(saleId: string): Promise<LocalSaleRow | null> {
  const db = await getDatabase()
  const rows = await db.select<LocalSaleRow>('SELECT * FROM sales WHERE id = ? LIMIT 1', [saleId])
  return rows[0] ?? null
}
