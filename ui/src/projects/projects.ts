// Contracting projects: a contract with an optional customer, a value, dates, a status and a
// progress. The only writer of projects. Each change writes one audit row afterwards; a project
// that money records point at is never deleted (it is meant to be cancelled instead).
import { getDatabase } from '../data/database'
import { finiteOrNull, idOrNull, newLocalId, nowIso, trimOrNull } from '../data/values'
import { writeAuditLog } from '../data/auditLog'
import { nextProjectNumber } from './projectNumbers'
import { amountOf, isBlank, numberOrNull, oneOf, percentOf, textOf } from './readers'
import {
  PROJECT_STATUSES,
  type NewProject,
  type ProjectChanges,
  type ProjectRecord,
  type ProjectStatus,
} from './types'

export const PROJECT_NAME_REQUIRED = 'اسم المشروع مطلوب'
export const CUSTOMER_INVALID = 'العميل المحدد غير صحيح'
export const CUSTOMER_NOT_FOUND = 'العميل المحدد غير موجود'
export const CONTRACT_VALUE_NEGATIVE = 'قيمة العقد لا يمكن أن تكون سالبة'
export const PROJECT_STATUS_INVALID = 'حالة المشروع غير صحيحة'
export const PROJECT_NOT_FOUND = 'المشروع غير موجود'
export const PROJECT_CREATED_UNREADABLE = 'تم إنشاء المشروع لكن تعذر قراءته'
export const PROJECT_UPDATED_UNREADABLE = 'تعذر قراءة المشروع بعد التعديل'
export const PROJECT_HAS_MONEY_RECORDS =
  'لا يمكن حذف مشروع مرتبط بعمليات مالية. غيّر حالته إلى ملغي بدلًا من الحذف.'

const PROJECT_SELECT = `SELECT p.*, c.name AS customer_name
  FROM projects p LEFT JOIN customers c ON c.id = p.customer_id`

type ProjectRow = Record<string, unknown>

/** A projects row (with the joined customer name) as the services answer it. */
export function projectFromRow(row: ProjectRow): ProjectRecord {
  return {
    id: textOf(row.id),
    project_number: textOf(row.project_number),
    customer_id: numberOrNull(row.customer_id),
    customer_name: trimOrNull(row.customer_name),
    name: textOf(row.name),
    description: trimOrNull(row.description),
    location: trimOrNull(row.location),
    contract_value: amountOf(row.contract_value),
    start_date: trimOrNull(row.start_date),
    expected_end_date: trimOrNull(row.expected_end_date),
    actual_end_date: trimOrNull(row.actual_end_date),
    status: oneOf(row.status, PROJECT_STATUSES, 'draft'),
    progress_percentage: percentOf(row.progress_percentage),
    notes: trimOrNull(row.notes),
    created_by: numberOrNull(row.created_by),
    created_at: textOf(row.created_at),
    updated_at: textOf(row.updated_at),
  }
}

/** Fails with CUSTOMER_NOT_FOUND when a non-null id names no customer. */
export async function assertCustomerExists(customerId: number | null): Promise<void> {
  if (customerId === null) return
  const db = await getDatabase()
  const rows = await db.select('SELECT id FROM customers WHERE id = ? LIMIT 1', [customerId])
  if (rows.length === 0) throw new Error(CUSTOMER_NOT_FOUND)
}

// null for none (null, absent or empty); CUSTOMER_INVALID for a value that is no id above 0.
async function checkedCustomer(value: unknown): Promise<number | null> {
  if (isBlank(value)) return null
  const id = finiteOrNull(value)
  if (id === null || id <= 0) throw new Error(CUSTOMER_INVALID)
  await assertCustomerExists(id)
  return id
}

function checkedName(value: unknown): string {
  const name = trimOrNull(value)
  if (name === null) throw new Error(PROJECT_NAME_REQUIRED)
  return name
}

function checkedContractValue(value: unknown): number {
  const amount = amountOf(value)
  if (amount < 0) throw new Error(CONTRACT_VALUE_NEGATIVE)
  return amount
}

function checkedStatus(value: unknown): ProjectStatus {
  const status = trimOrNull(value) ?? 'draft'
  if (!(PROJECT_STATUSES as readonly string[]).includes(status)) throw new Error(PROJECT_STATUS_INVALID)
  return status as ProjectStatus
}

/** Every project with its customer's name: active, draft, on hold, completed, then the rest; newest first within each. */
export async function listProjects(): Promise<ProjectRecord[]> {
  const db = await getDatabase()
  const rows = await db.select<ProjectRow>(
    `${PROJECT_SELECT}
     ORDER BY CASE p.status WHEN 'active' THEN 1 WHEN 'draft' THEN 2 WHEN 'on_hold' THEN 3
                            WHEN 'completed' THEN 4 ELSE 5 END,
              p.created_at DESC`,
  )
  return rows.map(projectFromRow)
}

/** The project with its customer's name, or null (also for an empty id). */
export async function getProject(projectId: string): Promise<ProjectRecord | null> {
  const id = trimOrNull(projectId)
  if (id === null) return null
  const db = await getDatabase()
  const rows = await db.select<ProjectRow>(`${PROJECT_SELECT} WHERE p.id = ? LIMIT 1`, [id])
  return rows.length > 0 ? projectFromRow(rows[0]) : null
}

/**
 * Creates a project numbered from the PRJ counter. Checks, in order: PROJECT_NAME_REQUIRED,
 * CUSTOMER_INVALID, CUSTOMER_NOT_FOUND, CONTRACT_VALUE_NEGATIVE, PROJECT_STATUS_INVALID; nothing
 * is written before they pass. A progress outside 0..100 is clamped, not refused. An actual end
 * date is kept when given (the form offers one for a project created as completed).
 */
export async function createProject(input: NewProject): Promise<ProjectRecord> {
  const name = checkedName(input.name)
  const customerId = await checkedCustomer(input.customer_id)
  const contractValue = checkedContractValue(input.contract_value)
  const progress = percentOf(input.progress_percentage)
  const status = checkedStatus(input.status)

  const now = nowIso()
  const id = newLocalId()
  const number = await nextProjectNumber()
  const createdBy = idOrNull(input.created_by)
  const db = await getDatabase()
  await db.execute(
    `INSERT INTO projects (id, project_number, customer_id, name, description, location,
       contract_value, start_date, expected_end_date, actual_end_date, status, progress_percentage,
       notes, created_by, created_at, updated_at)
     VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)`,
    [id, number, customerId, name, trimOrNull(input.description), trimOrNull(input.location),
      contractValue, trimOrNull(input.start_date), trimOrNull(input.expected_end_date),
      trimOrNull(input.actual_end_date), status, progress, trimOrNull(input.notes), createdBy, now,
      now],
  )
  const project = await getProject(id)
  if (!project) throw new Error(PROJECT_CREATED_UNREADABLE)
  await writeAuditLog({
    user_id: createdBy,
    action: 'create',
    entity_type: 'project',
    entity_id: id,
    new_values: project,
    description: 'تم إنشاء المشروع ' + project.project_number,
  })
  return project
}

/**
 * Applies the given changes; absent fields keep their values, the number and the creator never
 * change. Fails with PROJECT_NOT_FOUND, then the checks of createProject in the order customer,
 * name, contract value, status.
 */
export async function updateProject(
  projectId: string,
  changes: ProjectChanges,
  userId?: number | null,
): Promise<ProjectRecord> {
  const current = await getProject(projectId)
  if (!current) throw new Error(PROJECT_NOT_FOUND)
  const given = <K extends keyof ProjectChanges>(key: K) => changes[key] !== undefined
  const text = (key: keyof ProjectChanges, old: string | null) =>
    given(key) ? trimOrNull(changes[key]) : old

  const customerId = given('customer_id') ? await checkedCustomer(changes.customer_id) : current.customer_id
  const name = given('name') ? checkedName(changes.name) : current.name
  const contractValue = given('contract_value')
    ? checkedContractValue(changes.contract_value)
    : current.contract_value
  const progress = given('progress_percentage')
    ? percentOf(changes.progress_percentage)
    : current.progress_percentage
  const status = given('status') ? checkedStatus(changes.status) : current.status

  const db = await getDatabase()
  await db.execute(
    `UPDATE projects SET customer_id = ?, name = ?, description = ?, location = ?,
       contract_value = ?, start_date = ?, expected_end_date = ?, actual_end_date = ?, status = ?,
       progress_percentage = ?, notes = ?, updated_at = ?
     WHERE id = ?`,
    [customerId, name, text('description', current.description), text('location', current.location),
      contractValue, text('start_date', current.start_date),
      text('expected_end_date', current.expected_end_date),
      text('actual_end_date', current.actual_end_date), status, progress,
      text('notes', current.notes), nowIso(), current.id],
  )
  const updated = await getProject(current.id)
  if (!updated) throw new Error(PROJECT_UPDATED_UNREADABLE)
  await writeAuditLog({
    user_id: idOrNull(userId),
    action: 'update',
    entity_type: 'project',
    entity_id: current.id,
    old_values: current,
    new_values: updated,
    description: 'تم تعديل المشروع ' + updated.project_number,
  })
  return updated
}

/**
 * Deletes a project with its items. Fails with PROJECT_NOT_FOUND, or with
 * PROJECT_HAS_MONEY_RECORDS while any sale, purchase, expense, certificate, payment, subcontract
 * or document points at it.
 */
export async function deleteProject(projectId: string, userId?: number | null): Promise<void> {
  const project = await getProject(projectId)
  if (!project) throw new Error(PROJECT_NOT_FOUND)
  const db = await getDatabase()
  const rows = await db.select<{ linked: number }>(
    `WITH target(id) AS (SELECT ?)
     SELECT (SELECT COUNT(*) FROM sales, target WHERE project_id = target.id)
          + (SELECT COUNT(*) FROM purchases, target WHERE project_id = target.id)
          + (SELECT COUNT(*) FROM expenses, target WHERE project_id = target.id)
          + (SELECT COUNT(*) FROM project_certificates, target WHERE project_id = target.id)
          + (SELECT COUNT(*) FROM project_payments, target WHERE project_id = target.id)
          + (SELECT COUNT(*) FROM project_subcontracts, target WHERE project_id = target.id)
          + (SELECT COUNT(*) FROM project_documents, target WHERE project_id = target.id) AS linked`,
    [project.id],
  )
  if (Number(rows[0]?.linked ?? 0) > 0) throw new Error(PROJECT_HAS_MONEY_RECORDS)
  await db.execute('DELETE FROM projects WHERE id = ?', [project.id])
  await writeAuditLog({
    user_id: idOrNull(userId),
    action: 'delete',
    entity_type: 'project',
    entity_id: project.id,
    old_values: project,
    description: 'تم حذف المشروع ' + project.project_number,
  })
}
