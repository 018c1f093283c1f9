// Supplier invoices. A purchase is written once, whole or not at all (header, lines and, when
// received, the stock it adds), and never changed afterwards: no later receiving or payment.
import { getDatabase } from '../../data/database'
import { nextDocumentNumber } from '../../data/documentNumbers'
import { writeAuditLog } from '../../data/auditLog'
import { sqlStatement, writeAllOrNothing, type BatchStatement } from '../../data/allOrNothing'
import { finiteOr, finiteOrNull, idOrNull, isMissing, newLocalId, nowIso, trimOrNull } from '../../data/values'
import { checkedProjectId } from '../../pos'
import { purchaseTotals, purchaseLineValues, type LineValues, type PaymentStatus } from './purchaseTotals'

export const WAREHOUSE_REQUIRED = 'المستودع مطلوب'
export const NO_LINES = 'أضف صنفًا واحدًا على الأقل'
export const INVALID_LINE_PRODUCT = 'أحد أصناف المشتريات غير صحيح'
export const QUANTITY_NOT_POSITIVE = 'كمية الشراء يجب أن تكون أكبر من صفر'
export const INVALID_UNIT_COST = 'سعر تكلفة الصنف غير صحيح'
export const PAID_ABOVE_TOTAL = 'المبلغ المدفوع أكبر من إجمالي فاتورة الشراء'

export interface PurchaseLineInput {
  product_id: number
  project_item_id?: string | null
  quantity: number
  unit_cost: number
  discount?: number | null
  tax_rate?: number | null
  /** When present (null counts as 0) it replaces the computed line tax. */
  tax_amount?: number | null
  /** When present (null counts as 0) it replaces the computed after-tax value. */
  subtotal?: number | null
}

export interface PurchaseInput {
  supplier_id?: number | null
  warehouse_id: number
  project_id?: string | null
  invoice_no?: string | null
  invoice_date?: string | null
  items: PurchaseLineInput[]
  discount?: number | null
  /** When present (null counts as 0) it replaces the sum of the line taxes. */
  tax_total?: number | null
  paid_amount?: number | null
  /** Not used: the stored status is derived from the paid amount. */
  payment_status?: string | null
  purchase_status?: string | null
  notes?: string | null
  created_by?: number | null
}

export interface PurchaseRecord {
  id: string
  reference_no: string
  supplier_id: number | null
  project_id: string | null
  warehouse_id: number
  invoice_no: string | null
  invoice_date: string | null
  subtotal: number
  discount: number
  tax_total: number
  grand_total: number
  paid_amount: number
  due_amount: number
  payment_status: PaymentStatus | string
  purchase_status: string
  notes: string | null
  created_by: number | null
  created_at: string
  updated_at: string
}

/** A stored purchase line as the service computes it. */
export interface PurchaseLine extends LineValues {
  product_id: number
  project_item_id: string | null
  quantity: number
  unit_cost: number
}

/** A purchase_items row with its product's name and code (null when the product is gone). */
export interface PurchaseItemRecord extends PurchaseLine {
  id: number
  purchase_id: string
  created_at: string
  product_name: string | null
  product_code: string | null
}

const PURCHASE_COLUMNS = `id, reference_no, supplier_id, project_id, warehouse_id, invoice_no,
  invoice_date, subtotal, discount, tax_total, grand_total, paid_amount, due_amount,
  payment_status, purchase_status, notes, created_by, created_at, updated_at`

function purchaseFromRow(row: Record<string, unknown>): PurchaseRecord {
  const money = (key: string) => finiteOr(row[key], 0)
  return {
    ...(row as unknown as PurchaseRecord),
    supplier_id: finiteOrNull(row.supplier_id),
    warehouse_id: finiteOr(row.warehouse_id, 0),
    subtotal: money('subtotal'),
    discount: money('discount'),
    tax_total: money('tax_total'),
    grand_total: money('grand_total'),
    paid_amount: money('paid_amount'),
    due_amount: money('due_amount'),
  }
}

/** Every purchase, the latest created first. */
export async function listPurchases(): Promise<PurchaseRecord[]> {
  const db = await getDatabase()
  const rows = await db.select<Record<string, unknown>>(
    `SELECT ${PURCHASE_COLUMNS} FROM purchases ORDER BY created_at DESC`,
  )
  return rows.map(purchaseFromRow)
}

/** The purchase's lines in their input order. */
export async function listPurchaseItems(purchaseId: string): Promise<PurchaseItemRecord[]> {
  const db = await getDatabase()
  return db.select<PurchaseItemRecord>(
    `SELECT pi.*, p.name AS product_name, p.code AS product_code
     FROM purchase_items pi LEFT JOIN products p ON p.id = pi.product_id
     WHERE pi.purchase_id = ? ORDER BY pi.id ASC`,
    [String(purchaseId)],
  )
}

// A line's override: absent keeps the computed value, a present null counts as 0.
function override(line: object, key: string): number | undefined {
  if (!Object.prototype.hasOwnProperty.call(line, key)) return undefined
  const value = (line as Record<string, unknown>)[key]
  return value === undefined ? undefined : finiteOr(value, 0)
}

// Refuses the first bad line: product, then quantity, then unit cost.
function checkLines(items: unknown): PurchaseLineInput[] {
  if (!Array.isArray(items) || items.length === 0) throw new Error(NO_LINES)
  for (const item of items as PurchaseLineInput[]) {
    if (finiteOr(item?.product_id, 0) === 0) throw new Error(INVALID_LINE_PRODUCT)
    const quantity = finiteOrNull(item.quantity)
    if (quantity === null || quantity <= 0) throw new Error(QUANTITY_NOT_POSITIVE)
    const unitCost = finiteOrNull(item.unit_cost)
    if (unitCost === null || unitCost < 0) throw new Error(INVALID_UNIT_COST)
  }
  return items as PurchaseLineInput[]
}

function computedLine(item: PurchaseLineInput): PurchaseLine {
  const values = purchaseLineValues({
    quantity: Number(item.quantity),
    unit_cost: Number(item.unit_cost),
    discount: finiteOr(item.discount, 0),
    tax_rate: finiteOr(item.tax_rate, 0),
    tax_amount: override(item, 'tax_amount'),
    subtotal: override(item, 'subtotal'),
  })
  return {
    product_id: Number(item.product_id),
    project_item_id: trimOrNull(item.project_item_id),
    quantity: Number(item.quantity),
    unit_cost: Number(item.unit_cost),
    ...values,
  }
}

function purchaseInsert(p: PurchaseRecord): BatchStatement {
  return sqlStatement(
    `INSERT INTO purchases (${PURCHASE_COLUMNS})
     VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)`,
    [p.id, p.reference_no, p.supplier_id, p.project_id, p.warehouse_id, p.invoice_no,
      p.invoice_date, p.subtotal, p.discount, p.tax_total, p.grand_total, p.paid_amount,
      p.due_amount, p.payment_status, p.purchase_status, p.notes, p.created_by, p.created_at,
      p.updated_at],
  )
}

function lineInsert(purchaseId: string, line: PurchaseLine, at: string): BatchStatement {
  return sqlStatement(
    `INSERT INTO purchase_items (purchase_id, product_id, project_item_id, quantity, unit_cost,
       discount, tax_rate, tax_amount, price_before_tax, price_after_tax, subtotal, created_at)
     VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)`,
    [purchaseId, line.product_id, line.project_item_id, line.quantity, line.unit_cost,
      line.discount, line.tax_rate, line.tax_amount, line.price_before_tax, line.price_after_tax,
      line.subtotal, at],
  )
}

/** Adds a quantity to a product's stock in a warehouse, creating the stock row when missing. */
export function stockAddition(productId: number, warehouseId: number, quantity: number, at: string): BatchStatement {
  return sqlStatement(
    `INSERT INTO product_warehouses (product_id, warehouse_id, quantity, created_at, updated_at)
     VALUES (?, ?, ?, ?, ?)
     ON CONFLICT (product_id, warehouse_id)
       DO UPDATE SET quantity = quantity + excluded.quantity, updated_at = excluded.updated_at`,
    [productId, warehouseId, quantity, at, at],
  )
}

/**
 * Stores a purchase and answers it. Fails before drawing a reference with the project,
 * warehouse or line refusals; after it (the number stays unused) with PAID_ABOVE_TOTAL, or with
 * the database's error (a missing supplier, warehouse or product): then nothing is stored.
 */
export async function createPurchase(input: PurchaseInput): Promise<PurchaseRecord> {
  const projectId = await checkedProjectId(input.project_id)
  const warehouseId = finiteOr(input.warehouse_id, 0)
  if (warehouseId === 0) throw new Error(WAREHOUSE_REQUIRED)
  const items = checkLines(input.items)

  const id = newLocalId()
  const reference = await nextDocumentNumber('purchase')
  const now = nowIso()
  const lines = items.map(computedLine)
  const totals = purchaseTotals(lines, {
    discount: finiteOr(input.discount, 0),
    tax_total: override(input, 'tax_total'),
    paid_amount: finiteOr(input.paid_amount, 0),
  })
  if (totals.paidAboveTotal) throw new Error(PAID_ABOVE_TOTAL)

  const purchaseStatus = trimOrNull(input.purchase_status) ?? 'received'
  const purchase: PurchaseRecord = {
    id,
    reference_no: reference,
    supplier_id: idOrNull(input.supplier_id),
    project_id: projectId,
    warehouse_id: warehouseId,
    invoice_no: trimOrNull(input.invoice_no),
    invoice_date: isMissing(input.invoice_date) || input.invoice_date === '' ? now : input.invoice_date,
    subtotal: totals.subtotal,
    discount: totals.discount,
    tax_total: totals.tax_total,
    grand_total: totals.grand_total,
    paid_amount: totals.paid_amount,
    due_amount: totals.due_amount,
    payment_status: totals.payment_status,
    purchase_status: purchaseStatus,
    notes: trimOrNull(input.notes),
    created_by: idOrNull(input.created_by),
    created_at: now,
    updated_at: now,
  }
  const received = purchaseStatus === 'received'
  await writeAllOrNothing([
    purchaseInsert(purchase),
    ...lines.flatMap((line) => [
      lineInsert(id, line, now),
      ...(received ? [stockAddition(line.product_id, warehouseId, line.quantity, now)] : []),
    ]),
  ])
  if (received) {
    for (const line of lines) {
      console.log('Offline stock added:', { product_id: line.product_id, warehouse_id: warehouseId, quantity: line.quantity })
    }
  }
  await writeAuditLog({
    user_id: purchase.created_by,
    action: 'create',
    entity_type: 'purchase',
    entity_id: id,
    new_values: {
      reference_no: reference,
      supplier_id: isMissing(input.supplier_id) ? null : input.supplier_id,
      project_id: projectId,
      warehouse_id: warehouseId,
      items: lines,
      grand_total: purchase.grand_total,
    },
    description: 'تم إنشاء فاتورة شراء ' + reference,
  })
  console.log('Purchase created:', purchase)
  return purchase
}

export interface SupplierChoice {
  id: number
  name: string
  company_name: string | null
}

export interface NamedChoice {
  id: number
  name: string | null
}

export interface ProductChoice extends NamedChoice {
  code: string | null
  barcode: string | null
  price: number | null
  payload: string
}

/** What the new-purchase form offers: every supplier (active or not), warehouses and products. */
export async function loadPurchaseChoices(): Promise<{
  suppliers: SupplierChoice[]
  warehouses: NamedChoice[]
  products: ProductChoice[]
}> {
  const db = await getDatabase()
  const suppliers = await db.select<SupplierChoice>(
    'SELECT id, name, company_name FROM suppliers ORDER BY company_name, name',
  )
  const warehouses = await db.select<NamedChoice>('SELECT id, name FROM warehouses ORDER BY name')
  const products = await db.select<ProductChoice>(
    'SELECT id, name, code, barcode, price, payload FROM products ORDER BY name',
  )
  return { suppliers, warehouses, products }
}
