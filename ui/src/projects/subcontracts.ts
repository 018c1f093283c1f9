// Subcontracts of a project with suppliers (subcontractors). The only writer of
// project_subcontracts; writes no audit rows.
import { getDatabase } from '../data/database'
import { idOrNull, newLocalId, nowIso, trimOrNull } from '../data/values'
import { nextProjectDocumentNumber, PROJECT_REGISTER_COUNTERS } from './projectNumbers'
import { amountOf, atLeastZero, percentOf, textOf, trimmedOr } from './readers'
import type { NewProjectSubcontract, ProjectSubcontractRecord } from './types'

export const SUBCONTRACTOR_REQUIRED = 'المورد / مقاول الباطن مطلوب'
export const SUPPLIER_NOT_FOUND = 'المورد المحدد غير موجود'
export const SUBCONTRACT_NOT_CREATED = 'تعذر إنشاء عقد مقاول الباطن'
export const SUBCONTRACT_HAS_CERTIFICATES = 'لا يمكن حذف عقد مرتبط بمستخلصات مقاول باطن'

const SUBCONTRACT_SELECT = `SELECT ps.*, s.name AS supplier_name, pi.name AS project_item_name
  FROM project_subcontracts ps
  LEFT JOIN suppliers s ON s.id = ps.supplier_id
  LEFT JOIN project_items pi ON pi.id = ps.project_item_id`

type SubcontractRow = Record<string, unknown>

function subcontractFromRow(row: SubcontractRow): ProjectSubcontractRecord {
  return {
    id: textOf(row.id),
    project_id: textOf(row.project_id),
    supplier_id: amountOf(row.supplier_id),
    supplier_name: trimOrNull(row.supplier_name),
    project_item_id: trimOrNull(row.project_item_id),
    project_item_name: trimOrNull(row.project_item_name),
    contract_number: textOf(row.contract_number),
    description: trimOrNull(row.description),
    contract_value: amountOf(row.contract_value),
    start_date: trimOrNull(row.start_date),
    end_date: trimOrNull(row.end_date),
    status: trimmedOr(row.status, 'draft'),
    retention_percentage: amountOf(row.retention_percentage),
    notes: trimOrNull(row.notes),
    created_at: textOf(row.created_at),
    updated_at: textOf(row.updated_at),
  }
}

/** The project's subcontracts with supplier and item names, newest first. */
export async function listProjectSubcontracts(projectId: string): Promise<ProjectSubcontractRecord[]> {
  const db = await getDatabase()
  const rows = await db.select<SubcontractRow>(
    `${SUBCONTRACT_SELECT} WHERE ps.project_id = ? ORDER BY ps.created_at DESC`,
    [projectId],
  )
  return rows.map(subcontractFromRow)
}

/**
 * Numbers (SUB) and stores a subcontract. Fails with SUBCONTRACTOR_REQUIRED or SUPPLIER_NOT_FOUND
 * before drawing a number; an unknown project or item, or a status outside the subcontract
 * states, fails with the SQL error.
 */
export async function createProjectSubcontract(input: NewProjectSubcontract): Promise<ProjectSubcontractRecord> {
  const supplierId = idOrNull(input.supplier_id)
  if (supplierId === null) throw new Error(SUBCONTRACTOR_REQUIRED)
  const db = await getDatabase()
  const found = await db.select('SELECT id FROM suppliers WHERE id = ? LIMIT 1', [supplierId])
  if (found.length === 0) throw new Error(SUPPLIER_NOT_FOUND)

  const id = newLocalId()
  const { type, prefix } = PROJECT_REGISTER_COUNTERS.subcontract
  const number = await nextProjectDocumentNumber(type, prefix)
  const now = nowIso()
  await db.execute(
    `INSERT INTO project_subcontracts (id, project_id, supplier_id, project_item_id,
       contract_number, description, contract_value, start_date, end_date, status,
       retention_percentage, notes, created_at, updated_at)
     VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)`,
    [id, input.project_id, supplierId, trimOrNull(input.project_item_id), number,
      trimOrNull(input.description), atLeastZero(input.contract_value),
      trimOrNull(input.start_date), trimOrNull(input.end_date), trimmedOr(input.status, 'draft'),
      percentOf(input.retention_percentage), trimOrNull(input.notes), now, now],
  )
  const rows = await db.select<SubcontractRow>(`${SUBCONTRACT_SELECT} WHERE ps.id = ?`, [id])
  if (rows.length === 0) throw new Error(SUBCONTRACT_NOT_CREATED)
  return subcontractFromRow(rows[0])
}

/** Deletes a subcontract; fails with SUBCONTRACT_HAS_CERTIFICATES while it has certificates. */
export async function deleteProjectSubcontract(subcontractId: string): Promise<void> {
  const db = await getDatabase()
  const rows = await db.select<{ n: number }>(
    'SELECT COUNT(*) AS n FROM subcontractor_certificates WHERE project_subcontract_id = ?',
    [subcontractId],
  )
  if (Number(rows[0]?.n ?? 0) > 0) throw new Error(SUBCONTRACT_HAS_CERTIFICATES)
  await db.execute('DELETE FROM project_subcontracts WHERE id = ?', [subcontractId])
}
