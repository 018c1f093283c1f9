// A user's standing as the guard, the shell, the sidebar and the users page see it: read afresh
// from local_users at every use, so a role change or a deactivation counts at the next look.
import { getDatabase } from '../../data/database'

export type UserRole = 'admin' | 'cashier'

export type UserStanding = { kind: 'missing' } | { kind: 'disabled' } | { kind: 'active'; role: UserRole }

/** Any stored role other than "admin" counts as a cashier. */
export function roleOf(stored: unknown): UserRole {
  return stored === 'admin' ? 'admin' : 'cashier'
}

/** Reads the user's row; fails with the SQL error. */
export async function readUserStanding(userId: number): Promise<UserStanding> {
  const db = await getDatabase()
  const rows = await db.select<{ role: unknown; is_active: unknown }>(
    'SELECT role, is_active FROM local_users WHERE id = ? LIMIT 1',
    [userId],
  )
  const row = rows[0]
  if (!row) return { kind: 'missing' }
  if (Number(row.is_active) !== 1) return { kind: 'disabled' }
  return { kind: 'active', role: roleOf(row.role) }
}

/** The role of an active user; null for no id, no row or a disabled user. Fails with the SQL error. */
export async function getUserRole(userId: number | null | undefined): Promise<UserRole | null> {
  if (!userId) return null
  const standing = await readUserStanding(userId)
  return standing.kind === 'active' ? standing.role : null
}

/** Whether at least one active administrator exists. Fails with the SQL error. */
export async function hasActiveAdmin(): Promise<boolean> {
  const db = await getDatabase()
  const rows = await db.select("SELECT id FROM local_users WHERE role = 'admin' AND is_active = 1 LIMIT 1")
  return rows.length > 0
}
