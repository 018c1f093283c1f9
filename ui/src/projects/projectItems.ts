// The work items of a project: the budget lines that sales, purchases, expenses and subcontracts
// are booked against. The only writer of project_items; each change writes one audit row, and an
// item that a money record points at is never deleted.
import { getDatabase } from '../data/database'
import { finiteOrNull, idOrNull, newLocalId, nowIso, trimOrNull } from '../data/values'
import { writeAuditLog } from '../data/auditLog'
import { getProject, PROJECT_NOT_FOUND } from './projects'
import { amountOf, isBlank, percentOf, textOf } from './readers'
import type { NewProjectItem, ProjectItemChanges, ProjectItemRecord } from './types'

export const ITEM_NAME_REQUIRED = 'اسم بند المشروع مطلوب'
export const ITEM_BUDGET_NEGATIVE = 'ميزانية البند لا يمكن أن تكون سالبة'
export const ITEM_SORT_INVALID = 'ترتيب البند غير صحيح'
export const ITEM_NOT_FOUND = 'بند المشروع غير موجود'
export const ITEM_CREATED_UNREADABLE = 'تم إنشاء البند لكن تعذر قراءته'
export const ITEM_UPDATED_UNREADABLE = 'تعذر قراءة بند المشروع بعد التعديل'
export const ITEM_HAS_MONEY_RECORDS = 'لا يمكن حذف بند مرتبط بعمليات مالية'

const SORT_STEP = 10

type ItemRow = Record<string, unknown>

function itemFromRow(row: ItemRow): ProjectItemRecord {
  return {
    id: textOf(row.id),
    project_id: textOf(row.project_id),
    code: trimOrNull(row.code),
    name: textOf(row.name),
    category: trimOrNull(row.category),
    budget_amount: amountOf(row.budget_amount),
    progress_percentage: percentOf(row.progress_percentage),
    sort_order: amountOf(row.sort_order),
    notes: trimOrNull(row.notes),
    created_at: textOf(row.created_at),
    updated_at: textOf(row.updated_at),
  }
}

function checkedName(value: unknown): string {
  const name = trimOrNull(value)
  if (name === null) throw new Error(ITEM_NAME_REQUIRED)
  return name
}

function checkedBudget(value: unknown): number {
  const budget = amountOf(value)
  if (budget < 0) throw new Error(ITEM_BUDGET_NEGATIVE)
  return budget
}

/** The project's items by sort order, then creation time. */
export async function listProjectItems(projectId: string): Promise<ProjectItemRecord[]> {
  const db = await getDatabase()
  const rows = await db.select<ItemRow>(
    'SELECT * FROM project_items WHERE project_id = ? ORDER BY sort_order ASC, created_at ASC',
    [projectId],
  )
  return rows.map(itemFromRow)
}

/** The item, or null. */
export async function getProjectItem(itemId: string): Promise<ProjectItemRecord | null> {
  const db = await getDatabase()
  const rows = await db.select<ItemRow>('SELECT * FROM project_items WHERE id = ? LIMIT 1', [itemId])
  return rows.length > 0 ? itemFromRow(rows[0]) : null
}

/**
 * Adds an item to an existing project. Fails with PROJECT_NOT_FOUND, ITEM_NAME_REQUIRED or
 * ITEM_BUDGET_NEGATIVE before writing. Without a sort order the item goes last: the project's
 * largest sort order plus 10.
 */
export async function createProjectItem(
  input: NewProjectItem,
  userId?: number | null,
): Promise<ProjectItemRecord> {
  const project = await getProject(input.project_id)
  if (!project) throw new Error(PROJECT_NOT_FOUND)
  const name = checkedName(input.name)
  const budget = checkedBudget(input.budget_amount)
  const progress = percentOf(input.progress_percentage)
  const db = await getDatabase()
  let sortOrder = isBlank(input.sort_order) ? null : finiteOrNull(input.sort_order)
  if (sortOrder === null) {
    const rows = await db.select<{ last: number | null }>(
      'SELECT MAX(sort_order) AS last FROM project_items WHERE project_id = ?',
      [project.id],
    )
    sortOrder = amountOf(rows[0]?.last) + SORT_STEP
  }

  const id = newLocalId()
  const now = nowIso()
  await db.execute(
    `INSERT INTO project_items (id, project_id, code, name, category, budget_amount,
       progress_percentage, sort_order, notes, created_at, updated_at)
     VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)`,
    [id, project.id, trimOrNull(input.code), name, trimOrNull(input.category), budget, progress,
      sortOrder, trimOrNull(input.notes), now, now],
  )
  const item = await getProjectItem(id)
  if (!item) throw new Error(ITEM_CREATED_UNREADABLE)
  await writeAuditLog({
    user_id: idOrNull(userId),
    action: 'create',
    entity_type: 'project_item',
    entity_id: id,
    new_values: item,
    description: 'تم إنشاء بند مشروع: ' + item.name,
  })
  return item
}

/**
 * Applies the given changes; absent fields keep their values. Fails with ITEM_NOT_FOUND,
 * ITEM_NAME_REQUIRED, ITEM_BUDGET_NEGATIVE or ITEM_SORT_INVALID before writing.
 */
export async function updateProjectItem(
  itemId: string,
  changes: ProjectItemChanges,
  userId?: number | null,
): Promise<ProjectItemRecord> {
  const current = await getProjectItem(itemId)
  if (!current) throw new Error(ITEM_NOT_FOUND)
  const given = (key: keyof ProjectItemChanges) => changes[key] !== undefined
  const name = given('name') ? checkedName(changes.name) : current.name
  const budget = given('budget_amount') ? checkedBudget(changes.budget_amount) : current.budget_amount
  const progress = given('progress_percentage')
    ? percentOf(changes.progress_percentage)
    : current.progress_percentage
  let sortOrder = current.sort_order
  if (!isBlank(changes.sort_order)) {
    const n = finiteOrNull(changes.sort_order)
    if (n === null) throw new Error(ITEM_SORT_INVALID)
    sortOrder = n
  }
  const code = given('code') ? trimOrNull(changes.code) : current.code
  const category = given('category') ? trimOrNull(changes.category) : current.category
  const notes = given('notes') ? trimOrNull(changes.notes) : current.notes

  const db = await getDatabase()
  await db.execute(
    `UPDATE project_items SET code = ?, name = ?, category = ?, budget_amount = ?,
       progress_percentage = ?, sort_order = ?, notes = ?, updated_at = ?
     WHERE id = ?`,
    [code, name, category, budget, progress, sortOrder, notes, nowIso(), current.id],
  )
  const updated = await getProjectItem(current.id)
  if (!updated) throw new Error(ITEM_UPDATED_UNREADABLE)
  await writeAuditLog({
    user_id: idOrNull(userId),
    action: 'update',
    entity_type: 'project_item',
    entity_id: current.id,
    old_values: current,
    new_values: updated,
    description: 'تم تعديل بند مشروع: ' + updated.name,
  })
  return updated
}

/**
 * Deletes an item. Fails with ITEM_NOT_FOUND, or with ITEM_HAS_MONEY_RECORDS while a sale line,
 * purchase line, expense, certificate line or subcontract points at it.
 */
export async function deleteProjectItem(itemId: string, userId?: number | null): Promise<void> {
  const item = await getProjectItem(itemId)
  if (!item) throw new Error(ITEM_NOT_FOUND)
  const db = await getDatabase()
  const rows = await db.select<{ linked: number }>(
    `WITH target(id) AS (SELECT ?)
     SELECT (SELECT COUNT(*) FROM sale_items, target WHERE project_item_id = target.id)
          + (SELECT COUNT(*) FROM purchase_items, target WHERE project_item_id = target.id)
          + (SELECT COUNT(*) FROM expenses, target WHERE project_item_id = target.id)
          + (SELECT COUNT(*) FROM project_certificate_items, target WHERE project_item_id = target.id)
          + (SELECT COUNT(*) FROM project_subcontracts, target WHERE project_item_id = target.id) AS linked`,
    [item.id],
  )
  if (Number(rows[0]?.linked ?? 0) > 0) throw new Error(ITEM_HAS_MONEY_RECORDS)
  await db.execute('DELETE FROM project_items WHERE id = ?', [item.id])
  await writeAuditLog({
    user_id: idOrNull(userId),
    action: 'delete',
    entity_type: 'project_item',
    entity_id: item.id,
    old_values: item,
    description: 'تم حذف بند مشروع: ' + item.name,
  })
}
