// Sales, purchases and expenses of a project: ordinary documents made by their own services
// (stock, numbering, kitchen orders and cash movements are theirs), created with their project
// fields in the same write, so a failure can never leave an unlinked document that a retry would
// duplicate. Each link adds the project checks before and one link_project audit row after.
import { getDatabase } from '../data/database'
import { finiteOrNull, idOrNull, roundMoney, trimOrNull } from '../data/values'
import { writeAuditLog } from '../data/auditLog'
import { getAuthSession } from '../frame/auth/authSession'
import { createExpense, createPurchase, getOpenShiftForUser, type ExpenseRecord, type PurchaseRecord } from '../backoffice'
import { createLocalSale, type SalePayload } from '../pos'
import { PROJECT_NOT_FOUND } from './projects'
import { amountOf, atLeastZero } from './readers'
import { saleLineFigures } from './saleLines'
import type { ProjectExpenseInput, ProjectPurchaseInput, ProjectSaleInput } from './types'

export const PROJECT_REQUIRED = 'المشروع مطلوب'
export const ITEM_NOT_IN_PROJECT = 'أحد بنود المشروع المحددة غير تابع لهذا المشروع'
export const LINES_REQUIRED = 'أضف صنفًا واحدًا على الأقل'
export const WAREHOUSE_REQUIRED = 'المستودع مطلوب'
export const SALE_PRODUCT_REQUIRED = 'اختر الصنف لجميع سطور البيع'
export const SALE_QUANTITY_INVALID = 'كمية البيع يجب أن تكون أكبر من صفر'
export const SALE_PRICE_INVALID = 'سعر البيع غير صحيح'
export const SALE_PAID_ABOVE_TOTAL = 'المبلغ المدفوع أكبر من إجمالي البيع'
export const SESSION_MISSING = 'جلسة تسجيل الدخول غير موجودة'
export const CASH_EXPENSE_USER_MISSING = 'تعذر تحديد المستخدم الحالي للمصروف النقدي'
export const CASH_EXPENSE_SHIFT_MISSING = 'يجب فتح وردية قبل تسجيل مصروف نقدي'

/** The signed-in user's id when above 0, else null. */
export async function getCurrentUserId(): Promise<number | null> {
  const id = finiteOrNull((await getAuthSession())?.user_id)
  return id !== null && id > 0 ? id : null
}

/** Fails with PROJECT_NOT_FOUND when no project has that id. */
export async function assertProjectExists(projectId: string): Promise<void> {
  const db = await getDatabase()
  const rows = await db.select('SELECT id FROM projects WHERE id = ? LIMIT 1', [projectId])
  if (rows.length === 0) throw new Error(PROJECT_NOT_FOUND)
}

/** Fails with ITEM_NOT_IN_PROJECT when a given (non-empty) item id is not an item of the project. */
export async function assertProjectItemsBelong(projectId: string, itemIds: unknown[]): Promise<void> {
  const ids = [...new Set(itemIds.map(trimOrNull).filter((id): id is string => id !== null))]
  if (ids.length === 0) return
  const db = await getDatabase()
  const rows = await db.select<{ n: number }>(
    `SELECT COUNT(*) AS n FROM project_items
     WHERE project_id = ? AND id IN (SELECT value FROM json_each(?))`,
    [projectId, JSON.stringify(ids)],
  )
  if (Number(rows[0]?.n ?? 0) !== ids.length) throw new Error(ITEM_NOT_IN_PROJECT)
}

async function checkedProject(value: unknown): Promise<string> {
  const projectId = trimOrNull(value)
  if (projectId === null) throw new Error(PROJECT_REQUIRED)
  await assertProjectExists(projectId)
  return projectId
}

// A product or warehouse id: its number, 0 when missing or not a number.
const idNumber = (value: unknown) => finiteOrNull(value) ?? 0

/**
 * Stores a sale of the project (tax-exclusive prices, lines linked to items) through
 * createLocalSale and answers its id. Checks, in order: PROJECT_REQUIRED, PROJECT_NOT_FOUND,
 * LINES_REQUIRED, ITEM_NOT_IN_PROJECT, WAREHOUSE_REQUIRED, per line SALE_PRODUCT_REQUIRED,
 * SALE_QUANTITY_INVALID and SALE_PRICE_INVALID, then SALE_PAID_ABOVE_TOTAL and SESSION_MISSING;
 * then the sale's own refusals (stock and products).
 */
export async function createProjectSale(input: ProjectSaleInput): Promise<string> {
  const projectId = await checkedProject(input.project_id)
  const items = Array.isArray(input.items) ? input.items : []
  if (items.length === 0) throw new Error(LINES_REQUIRED)
  await assertProjectItemsBelong(projectId, items.map((line) => line.project_item_id))
  const warehouseId = idNumber(input.warehouse_id)
  if (warehouseId === 0) throw new Error(WAREHOUSE_REQUIRED)

  const lines = items.map((line) => {
    const productId = idNumber(line.product_id)
    if (productId === 0) throw new Error(SALE_PRODUCT_REQUIRED)
    const quantity = finiteOrNull(line.quantity)
    if (quantity === null || quantity <= 0) throw new Error(SALE_QUANTITY_INVALID)
    const unitPrice = finiteOrNull(line.unit_price)
    if (unitPrice === null || unitPrice < 0) throw new Error(SALE_PRICE_INVALID)
    const discount = atLeastZero(line.discount)
    const taxRate = atLeastZero(line.tax_rate)
    const figures = saleLineFigures({ quantity, unit_price: unitPrice, discount, tax_rate: taxRate })
    return { line, productId, quantity, unitPrice, discount, taxRate, figures }
  })
  const grandTotal = roundMoney(lines.reduce((sum, l) => sum + l.figures.total, 0))
  const paid = atLeastZero(input.paid_amount)
  if (paid > grandTotal) throw new Error(SALE_PAID_ABOVE_TOTAL)

  const session = await getAuthSession()
  if (!session) throw new Error(SESSION_MISSING)
  const itemIds = lines.map((l) => trimOrNull(l.line.project_item_id))
  const payload: SalePayload = {
    warehouse_id: warehouseId,
    customer_id: idOrNull(input.customer_id),
    project_id: projectId,
    project_item_id: itemIds,
    product_id: lines.map((l) => l.productId),
    qty: lines.map((l) => l.quantity),
    net_unit_price: lines.map((l) => l.unitPrice),
    discount: lines.map((l) => l.discount),
    tax_rate: lines.map((l) => l.taxRate),
    tax: lines.map((l) => l.figures.tax),
    subtotal: lines.map((l) => l.figures.total),
    sale_unit: lines.map((l) => trimOrNull(l.line.sale_unit) ?? 'n/a'),
    product_code: lines.map((l) => trimOrNull(l.line.product_code) ?? ''),
    product_batch_id: lines.map(() => null),
    imei_number: lines.map(() => ''),
    total_qty: lines.reduce((sum, l) => sum + l.quantity, 0),
    total_price: roundMoney(lines.reduce((sum, l) => sum + l.quantity * l.unitPrice, 0)),
    grand_total: grandTotal,
    paid_amount: paid,
    sale_status: 1,
    payment_status: grandTotal > 0 && paid >= grandTotal ? 4 : paid > 0 ? 2 : 1,
    payment_mode: trimOrNull(input.payment_mode) ?? 'Credit',
    payment_note: trimOrNull(input.payment_note),
    order_type: 'takeaway',
  }
  const saleId = await createLocalSale({
    tenant_id: session.tenant_id || '',
    domain: session.domain || '',
    payload,
  })
  await writeAuditLog({
    user_id: await getCurrentUserId(),
    action: 'link_project',
    entity_type: 'sale',
    entity_id: saleId,
    new_values: { project_id: projectId, project_item_ids: itemIds },
    description: 'تم ربط عملية البيع بالمشروع',
  })
  return saleId
}

/**
 * Stores a purchase of the project through createPurchase, with the project and the lines' items
 * in the same write, and answers its record. Fails with PROJECT_REQUIRED, PROJECT_NOT_FOUND or
 * ITEM_NOT_IN_PROJECT, then with the purchase's own refusals.
 */
export async function createProjectPurchase(input: ProjectPurchaseInput): Promise<PurchaseRecord> {
  const projectId = await checkedProject(input.project_id)
  const items = Array.isArray(input.items) ? input.items : []
  await assertProjectItemsBelong(projectId, items.map((line) => line.project_item_id))
  const userId = await getCurrentUserId()
  const purchase = await createPurchase({
    supplier_id: idOrNull(input.supplier_id),
    warehouse_id: idNumber(input.warehouse_id),
    project_id: projectId,
    invoice_no: trimOrNull(input.invoice_no),
    invoice_date: trimOrNull(input.invoice_date),
    items: items.map((line) => ({
      product_id: idNumber(line.product_id),
      project_item_id: trimOrNull(line.project_item_id),
      quantity: Number(line.quantity),
      unit_cost: Number(line.unit_cost),
      discount: atLeastZero(line.discount),
      tax_rate: atLeastZero(line.tax_rate),
    })),
    discount: atLeastZero(input.discount),
    paid_amount: atLeastZero(input.paid_amount),
    purchase_status: trimOrNull(input.purchase_status) ?? 'received',
    notes: trimOrNull(input.notes),
    created_by: userId,
  })
  await writeAuditLog({
    user_id: userId,
    action: 'link_project',
    entity_type: 'purchase',
    entity_id: purchase.id,
    new_values: { project_id: projectId, project_item_ids: items.map((line) => trimOrNull(line.project_item_id)) },
    description: `تم ربط فاتورة الشراء ${purchase.reference_no} بالمشروع`,
  })
  return purchase
}

/**
 * Records an expense of the project through createExpense, with the project and its item in the
 * same write (and, for cash, the signed-in user's open shift), and answers its record. Fails with
 * PROJECT_REQUIRED, PROJECT_NOT_FOUND, ITEM_NOT_IN_PROJECT, and for cash CASH_EXPENSE_USER_MISSING
 * or CASH_EXPENSE_SHIFT_MISSING, then with the expense's own refusals.
 */
export async function createProjectExpense(input: ProjectExpenseInput): Promise<ExpenseRecord> {
  const projectId = await checkedProject(input.project_id)
  const itemId = trimOrNull(input.project_item_id)
  await assertProjectItemsBelong(projectId, [itemId])
  const userId = await getCurrentUserId()
  const method = trimOrNull(input.payment_method)
  let shiftId: string | null = null
  if (method !== null && method.toLowerCase() === 'cash') {
    if (userId === null) throw new Error(CASH_EXPENSE_USER_MISSING)
    const shift = await getOpenShiftForUser(userId)
    if (!shift) throw new Error(CASH_EXPENSE_SHIFT_MISSING)
    shiftId = shift.id
  }
  const expense = await createExpense({
    category: String(input.category ?? '').trim(),
    amount: amountOf(input.amount),
    payment_method: method,
    shift_id: shiftId,
    project_id: projectId,
    project_item_id: itemId,
    description: trimOrNull(input.description),
    expense_date: trimOrNull(input.expense_date),
    created_by: userId,
  })
  await writeAuditLog({
    user_id: userId,
    action: 'link_project',
    entity_type: 'expense',
    entity_id: expense.id,
    new_values: { project_id: projectId, project_item_id: itemId },
    description: `تم ربط المصروف ${expense.reference_no} بالمشروع`,
  })
  return expense
}
