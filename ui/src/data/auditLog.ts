// The audit trail. Auditing never stands in the way of the work it records: an entry that cannot
// be written is logged to the console and dropped, and the caller carries on.
import { getDatabase } from './database'
import { nowIso, toJsonText, trimOrNull, finiteOrNull, isMissing, textOrNull } from './values'

export interface AuditEntry {
  user_id?: number | string | null
  action: string
  entity_type: string
  entity_id?: unknown
  old_values?: unknown
  new_values?: unknown
  description?: string | null
}

function requiredText(value: unknown): string {
  return isMissing(value) ? '' : String(value).trim()
}

/**
 * Writes one audit row after the change it records; answers the new row id, or null when the
 * entry was skipped (no action or entity type) or could not be written. Never rejects.
 */
export async function writeAuditLog(entry: AuditEntry): Promise<number | null> {
  try {
    const db = await getDatabase()
    const action = requiredText(entry.action)
    const entityType = requiredText(entry.entity_type)
    if (action === '') {
      console.warn('Audit skipped: action missing')
      return null
    }
    if (entityType === '') {
      console.warn('Audit skipped: entity_type missing')
      return null
    }
    const entityId = textOrNull(entry.entity_id)
    const result = await db.execute(
      `INSERT INTO audit_logs
         (user_id, action, entity_type, entity_id, old_values, new_values, description, created_at)
       VALUES (?, ?, ?, ?, ?, ?, ?, ?)`,
      [
        finiteOrNull(entry.user_id),
        action,
        entityType,
        entityId,
        toJsonText(entry.old_values),
        toJsonText(entry.new_values),
        trimOrNull(entry.description),
        nowIso(),
      ],
    )
    console.log('Audit log created:', { action, entity_type: entityType, entity_id: entityId })
    const id = Number(result?.lastInsertId ?? 0)
    return Number.isFinite(id) && id !== 0 ? id : null
  } catch (error) {
    console.warn('Create audit log failed:', error)
    return null
  }
}
