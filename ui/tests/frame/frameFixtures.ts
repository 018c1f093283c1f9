// Rows the frame's tests lay out in a fresh database: users with known PINs and sessions.
import type { SqlDatabase } from '../../src/data/sqlClient'
import { hashPin } from '../../src/frame/auth/pinHash'
import { localSessionFor, saveAuthSession } from '../../src/frame/auth/authSession'

export interface UserFixture {
  name?: string
  username: string
  pin?: string
  role?: string
  is_active?: number
  /** A ready-made stored hash instead of hashing `pin`. */
  pin_hash?: string
}

const now = '2025-01-01T00:00:00.000Z'

/** Inserts a user (a cheap hash keeps tests quick) and answers its id. */
export async function addUser(db: SqlDatabase, user: UserFixture): Promise<number> {
  const hash = user.pin_hash ?? (await hashPin(user.pin ?? '1234', 1000))
  const result = await db.execute(
    `INSERT INTO local_users (name, username, pin_hash, role, is_active, created_at, updated_at)
     VALUES (?, ?, ?, ?, ?, ?, ?)`,
    [user.name ?? user.username, user.username, hash, user.role ?? 'cashier', user.is_active ?? 1, now, now],
  )
  return Number(result.lastInsertId)
}

/** Signs the user in the way a local sign-in does. */
export async function signIn(id: number, name = 'User'): Promise<void> {
  await saveAuthSession(await localSessionFor({ id, name }))
}

export async function addShift(db: SqlDatabase, userId: number): Promise<void> {
  await db.execute(
    `INSERT INTO shifts (id, user_id, opened_at, status, created_at, updated_at) VALUES (?, ?, ?, 'closed', ?, ?)`,
    [crypto.randomUUID(), userId, now, now, now],
  )
}
