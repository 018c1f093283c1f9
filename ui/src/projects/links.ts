// Sales, purchases and expenses of a project: ordinary documents made by their own services
// (stock, numbering, kitchen orders and cash movements are theirs), created with their project
// fields in the same write, so a failure can never leave an unlinked document that a retry would
// duplicate. Each link adds the project checks before and one link_project audit row after.
import { getDatabase } from '../data/database'
import { finiteOrNull, idOrNull, roundMoney, trimOrNull } from '../data/values'
import { writeAuditLog } from '../data/auditLog'
import { getAuthSession } from '../frame/auth/authSession'
import { createLocalSale } from '../pos/sales'
import type { SalePayload } from '../pos/saleTypes'
import { PROJECT_NOT_FOUND } from './projects'
import { amountOf } from './readers'
import { saleLineFigures } from './saleLines'
import type { ProjectSaleInput } from './types'

export const PROJECT_REQUIRED = 'المشروع مطلوب'
export const ITEM_NOT_IN_PROJECT = 'أحد بنود المشروع المحددة غير تابع لهذا المشروع'
export const LINES_REQUIRED = 'أضف صنفًا واحدًا على الأقل'
export const WAREHOUSE_REQUIRED = 'المستودع مطلوب'
export const SALE_PRODUCT_REQUIRED = 'اختر الصنف لجميع سطور البيع'
export const SALE_QUANTITY_INVALID = 'كمية البيع يجب أن تكون أكبر من صفر'
export const SALE_PRICE_INVALID = 'سعر البيع غير صحيح'
export const SALE_PAID_ABOVE_TOTAL = 'المبلغ المدفوع أكبر من إجمالي البيع'
export const SESSION_MISSING = 'جلسة تسجيل الدخول غير موجودة'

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
    const discount = Math.max(0, amountOf(line.discount))
    const taxRate = Math.max(0, amountOf(line.tax_rate))
    const figures = saleLineFigures({ quantity, unit_price: unitPrice, discount, tax_rate: taxRate })
    return { line, productId, quantity, unitPrice, discount, taxRate, figures }
  })
  const grandTotal = roundMoney(lines.reduce((sum, l) => sum + l.figures.total, 0))
  const paid = Math.max(0, amountOf(input.paid_amount))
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
