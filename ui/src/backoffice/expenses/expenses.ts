// Money paid out by the business under a free-text category. A cash expense named against a
// shift takes its amount out of that shift's drawer: the expense and its cash movement are
// written together, so a refused movement leaves no expense behind.
import { getDatabase } from '../../data/database'
import { nextDocumentNumber } from '../../data/documentNumbers'
import { writeAuditLog } from '../../data/auditLog'
import { sqlStatement, writeAllOrNothing, type BatchStatement } from '../../data/allOrNothing'
import { finiteOr, finiteOrNull, idOrNull, newLocalId, nowIso, trimOrNull } from '../../data/values'
import { auditCashMovement, checkedProjectId, prepareCashMovement, type CashMovement } from '../../pos'

export const CATEGORY_REQUIRED = 'تصنيف المصروف مطلوب'
export const AMOUNT_NOT_POSITIVE = 'قيمة المصروف يجب أن تكون أكبر من صفر'
export const EXPENSE_NOT_FOUND = 'المصروف غير موجود'
export const PROJECT_ITEM_WITHOUT_PROJECT = 'لا يمكن ربط بند مشروع بدون مشروع'
export const PROJECT_ITEM_NOT_IN_PROJECT = 'بند المشروع المحدد غير تابع لهذا المشروع'

export const expensePaymentMethods = ['cash', 'card', 'bank_transfer', 'other'] as const

export interface ExpenseInput {
  category: string
  amount: number
  payment_method?: string | null
  shift_id?: string | null
  project_id?: string | null
  project_item_id?: string | null
  description?: string | null
  expense_date?: string | null
  created_by?: number | null
}

export interface ExpenseRecord {
  id: string
  reference_no: string
  category: string
  amount: number
  payment_method: string | null
  shift_id: string | null
  project_id: string | null
  project_item_id: string | null
  description: string | null
  expense_date: string
  created_by: number | null
  created_at: string
  updated_at: string
}

const EXPENSE_COLUMNS = `id, reference_no, category, amount, payment_method, shift_id, project_id,
  project_item_id, description, expense_date, created_by, created_at, updated_at`

function expenseFromRow(row: Record<string, unknown>): ExpenseRecord {
  return {
    ...(row as unknown as ExpenseRecord),
    amount: finiteOr(row.amount, 0),
    created_by: finiteOrNull(row.created_by),
  }
}

/** Every expense, the latest expense date first, then the latest created. */
export async function listExpenses(): Promise<ExpenseRecord[]> {
  const db = await getDatabase()
  const rows = await db.select<Record<string, unknown>>(
    `SELECT ${EXPENSE_COLUMNS} FROM expenses ORDER BY expense_date DESC, created_at DESC`,
  )
  return rows.map(expenseFromRow)
}

export async function getExpense(expenseId: string): Promise<ExpenseRecord | null> {
  const db = await getDatabase()
  const rows = await db.select<Record<string, unknown>>(
    `SELECT ${EXPENSE_COLUMNS} FROM expenses WHERE id = ? LIMIT 1`,
    [String(expenseId)],
  )
  return rows.length > 0 ? expenseFromRow(rows[0]) : null
}

// The project item an expense names, trimmed and checked against its project; null for none.
async function checkedProjectItemId(projectId: string | null, value: unknown): Promise<string | null> {
  const itemId = trimOrNull(value)
  if (itemId === null) return null
  if (projectId === null) throw new Error(PROJECT_ITEM_WITHOUT_PROJECT)
  const db = await getDatabase()
  const rows = await db.select('SELECT id FROM project_items WHERE id = ? AND project_id = ? LIMIT 1', [
    itemId,
    projectId,
  ])
  if (rows.length === 0) throw new Error(PROJECT_ITEM_NOT_IN_PROJECT)
  return itemId
}

function isCash(method: string | null): boolean {
  return method !== null && method.toLowerCase() === 'cash'
}

function expenseInsert(expense: ExpenseRecord): BatchStatement {
  return sqlStatement(
    `INSERT INTO expenses (${EXPENSE_COLUMNS}) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)`,
    [expense.id, expense.reference_no, expense.category, expense.amount, expense.payment_method,
      expense.shift_id, expense.project_id, expense.project_item_id, expense.description,
      expense.expense_date, expense.created_by, expense.created_at, expense.updated_at],
  )
}

/**
 * Records an expense and answers it. The caller names the shift of a cash expense (this service
 * does not look for one); a non-cash expense never moves cash. Fails with the project checks'
 * texts, CATEGORY_REQUIRED or AMOUNT_NOT_POSITIVE before a reference is drawn, or with the cash
 * movement's refusal (closed or missing shift) after it: then nothing is stored.
 */
export async function createExpense(input: ExpenseInput): Promise<ExpenseRecord> {
  const projectId = await checkedProjectId(input.project_id)
  const projectItemId = await checkedProjectItemId(projectId, input.project_item_id)
  const category = String(input.category ?? '').trim()
  if (category === '') throw new Error(CATEGORY_REQUIRED)
  const amount = finiteOr(input.amount, 0)
  if (amount <= 0) throw new Error(AMOUNT_NOT_POSITIVE)

  const id = newLocalId()
  const reference = await nextDocumentNumber('expense')
  const now = nowIso()
  const expense: ExpenseRecord = {
    id,
    reference_no: reference,
    category,
    amount,
    payment_method: trimOrNull(input.payment_method),
    shift_id: trimOrNull(input.shift_id),
    project_id: projectId,
    project_item_id: projectItemId,
    description: trimOrNull(input.description),
    expense_date: trimOrNull(input.expense_date) === null ? now : String(input.expense_date),
    created_by: idOrNull(input.created_by),
    created_at: now,
    updated_at: now,
  }

  let movement: CashMovement | null = null
  const statements = [expenseInsert(expense)]
  if (expense.shift_id !== null && isCash(expense.payment_method)) {
    const prepared = await prepareCashMovement({
      shift_id: expense.shift_id,
      type: 'expense',
      amount,
      reference_type: 'expense',
      reference_id: id,
      description: 'مصروف ' + reference,
      created_by: expense.created_by,
    })
    if (!prepared.existing) {
      movement = prepared.movement
      statements.push(...prepared.statements)
    }
  }
  await writeAllOrNothing(statements)
  if (movement) await auditCashMovement(movement)
  await writeAuditLog({
    user_id: expense.created_by,
    action: 'create',
    entity_type: 'expense',
    entity_id: id,
    new_values: expense,
    description: 'تم إنشاء المصروف ' + reference,
  })
  console.log('Expense created:', expense)
  return expense
}

/**
 * Deletes the expense with its cash movements, whatever their shift. The shift's stored
 * expected cash follows at its next movement or its closing; the summary shows it at once.
 */
export async function deleteExpense(expenseId: string, userId?: number | null): Promise<void> {
  const expense = await getExpense(expenseId)
  if (!expense) throw new Error(EXPENSE_NOT_FOUND)
  await writeAllOrNothing([
    sqlStatement("DELETE FROM cash_movements WHERE reference_type = 'expense' AND reference_id = ?", [expense.id]),
    sqlStatement('DELETE FROM expenses WHERE id = ?', [expense.id]),
  ])
  await writeAuditLog({
    user_id: idOrNull(userId),
    action: 'delete',
    entity_type: 'expense',
    entity_id: expense.id,
    old_values: expense,
    description: 'تم حذف المصروف ' + expense.reference_no,
  })
}
