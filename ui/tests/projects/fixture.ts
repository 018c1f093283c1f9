// Rows the project tests need, written straight into the test's real SQLite file, and a
// signed-in session for the links that need one.
import type Database from 'better-sqlite3'

const AT = '2026-01-01T00:00:00.000Z'

export function addCustomer(db: Database.Database, id: number, name: string, phone: string | null = null): void {
  db.prepare('INSERT INTO customers (id, name, phone, payload, updated_at) VALUES (?, ?, ?, ?, ?)').run(
    id, name, phone, JSON.stringify({ id, name, phone }), AT,
  )
}

export function addSupplier(db: Database.Database, id: number, name: string, active = true): void {
  db.prepare(
    'INSERT INTO suppliers (id, name, is_active, created_at, updated_at) VALUES (?, ?, ?, ?, ?)',
  ).run(id, name, active ? 1 : 0, AT, AT)
}

export function signIn(db: Database.Database, userId = 7): void {
  db.prepare(
    `INSERT INTO auth_session (token, user_id, user_name, tenant_id, domain, created_at, updated_at)
     VALUES ('tok', ?, 'admin', 'offline', 'offline.invalid', ?, ?)`,
  ).run(userId, AT, AT)
}

export function counterOf(db: Database.Database, type: string): { next_number: number; padding: number } | undefined {
  return db
    .prepare('SELECT next_number, padding FROM document_sequences WHERE document_type = ?')
    .get(type) as { next_number: number; padding: number } | undefined
}

export function auditRows(db: Database.Database, entityType: string) {
  return db
    .prepare('SELECT user_id, action, entity_id, old_values, new_values, description FROM audit_logs WHERE entity_type = ? ORDER BY id')
    .all(entityType) as Array<{
      user_id: number | null
      action: string
      entity_id: string
      old_values: string | null
      new_values: string | null
      description: string
    }>
}
