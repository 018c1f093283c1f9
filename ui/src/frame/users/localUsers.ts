// The users page's reads and writes of local_users, under its three guards: at least one active
// administrator remains, the signed-in user neither disables nor deletes themselves, and a user
// with shifts is never deleted. The guards are reads before the write; no audit row is written.
import { getDatabase } from '../../data/database'
import { nowIso } from '../../data/values'
import { FrameError } from '../messages'
import { hashPin } from '../auth/pinHash'
import { getAuthSession, sessionUserId } from '../auth/authSession'
import { readUserStanding, roleOf, type UserRole } from '../auth/userRole'

export interface LocalUser {
  id: number
  name: string
  username: string
  role: UserRole
  is_active: number
  created_at: string
  updated_at: string
}

export interface UserForm {
  name: string
  username: string
  pin: string
  pin_confirm: string
  role: UserRole
  is_active: number
}

/** Who is acting on the page: the signed-in user's id and role, either null when unknown. */
export interface Actor {
  id: number | null
  role: UserRole | null
}

export function emptyUserForm(): UserForm {
  return { name: '', username: '', pin: '', pin_confirm: '', role: 'cashier', is_active: 1 }
}

export function userFormOf(user: LocalUser): UserForm {
  return { name: user.name, username: user.username, pin: '', pin_confirm: '', role: user.role, is_active: user.is_active }
}

function toLocalUser(row: Record<string, unknown>): LocalUser {
  return {
    id: Number(row.id),
    name: String(row.name ?? ''),
    username: String(row.username ?? ''),
    role: roleOf(row.role),
    // An unset status reads as active.
    is_active: row.is_active === null || row.is_active === undefined ? 1 : Number(row.is_active) === 1 ? 1 : 0,
    created_at: String(row.created_at ?? ''),
    updated_at: String(row.updated_at ?? ''),
  }
}

/** Every user, administrators first, then by name and id. Fails with the SQL error. */
export async function listLocalUsers(): Promise<LocalUser[]> {
  const db = await getDatabase()
  const rows = await db.select<Record<string, unknown>>(
    `SELECT id, name, username, role, is_active, created_at, updated_at FROM local_users
     ORDER BY CASE WHEN role = 'admin' THEN 0 ELSE 1 END, name ASC, id ASC`,
  )
  return rows.map(toLocalUser)
}

/** The users whose name, user name or role label holds the search text, ignoring case. */
export function filterUsers(users: LocalUser[], search: string, roleLabel: (role: UserRole) => string): LocalUser[] {
  const needle = search.trim().toLowerCase()
  if (needle === '') return users
  return users.filter((user) =>
    [user.name, user.username, roleLabel(user.role)].some((text) => text.toLowerCase().includes(needle)),
  )
}

async function usernameTakenByOther(username: string, ownId: number): Promise<boolean> {
  const db = await getDatabase()
  const rows = await db.select(
    'SELECT id FROM local_users WHERE LOWER(username) = LOWER(?) AND id <> ? LIMIT 1',
    [username, ownId],
  )
  return rows.length > 0
}

async function otherActiveAdmins(ownId: number): Promise<number> {
  const db = await getDatabase()
  const rows = await db.select<{ total: number }>(
    "SELECT COUNT(*) AS total FROM local_users WHERE role = 'admin' AND is_active = 1 AND id <> ?",
    [ownId],
  )
  return Number(rows[0]?.total ?? 0)
}

function formError(form: UserForm, adding: boolean): string | null {
  const username = form.username.trim().toLowerCase()
  if (form.name.trim() === '') return 'users.nameRequired'
  if (username === '') return 'users.usernameRequired'
  if (username.length < 3) return 'users.usernameMinLength'
  if (adding && form.pin === '') return 'users.pinRequired'
  if (form.pin !== '' && form.pin.length < 4) return 'users.pinMinLength'
  if (form.pin !== '' && !/^\d+$/.test(form.pin)) return 'users.pinDigitsOnly'
  if (form.pin !== form.pin_confirm) return 'users.pinConfirmationMismatch'
  return null
}

async function guardError(form: UserForm, editing: LocalUser | null, actor: Actor): Promise<string | null> {
  const ownId = editing?.id ?? 0
  if (await usernameTakenByOther(form.username.trim().toLowerCase(), ownId)) return 'users.usernameTaken'
  if (editing) {
    const losesAdmin = editing.role === 'admin' && (form.role !== 'admin' || form.is_active !== 1)
    if (losesAdmin && (await otherActiveAdmins(editing.id)) < 1) return 'users.cannotModifyLastAdmin'
    if (editing.id === actor.id && form.is_active !== 1) return 'users.cannotDisableCurrentUser'
  }
  return null
}

/**
 * The user name to store: lower-cased, except that an edit which keeps the stored name (ignoring
 * case) keeps it as stored. The set-up administrator's name keeps its capitals ("Admin1"), and
 * sign-in compares exactly: lower-casing it on an unrelated edit would lock them out.
 */
function storedUsername(typed: string, editing: LocalUser | null): string {
  const username = typed.trim().toLowerCase()
  return editing && editing.username.toLowerCase() === username ? editing.username : username
}

/**
 * Adds a user (`editing` null) or updates `editing` from the form; an edit with an empty PIN keeps
 * the stored one. Answers whether a user was created. Fails with a FrameError of users.* (nothing
 * written) or with the SQL error.
 */
export async function saveLocalUser(form: UserForm, editing: LocalUser | null, actor: Actor): Promise<'created' | 'updated'> {
  if (actor.role !== 'admin') throw new FrameError('users.noManagePermission')
  const refusal = formError(form, editing === null) ?? (await guardError(form, editing, actor))
  if (refusal) throw new FrameError(refusal)

  const db = await getDatabase()
  const now = nowIso()
  const name = form.name.trim()
  const username = storedUsername(form.username, editing)
  const isActive = form.is_active === 1 ? 1 : 0
  if (!editing) {
    await db.execute(
      `INSERT INTO local_users (name, username, pin_hash, role, is_active, created_at, updated_at)
       VALUES (?, ?, ?, ?, ?, ?, ?)`,
      [name, username, await hashPin(form.pin), form.role, isActive, now, now],
    )
    return 'created'
  }
  if (form.pin !== '') {
    await db.execute(
      'UPDATE local_users SET name = ?, username = ?, pin_hash = ?, role = ?, is_active = ?, updated_at = ? WHERE id = ?',
      [name, username, await hashPin(form.pin), form.role, isActive, now, editing.id],
    )
  } else {
    await db.execute(
      'UPDATE local_users SET name = ?, username = ?, role = ?, is_active = ?, updated_at = ? WHERE id = ?',
      [name, username, form.role, isActive, now, editing.id],
    )
  }
  return 'updated'
}

async function hasShifts(userId: number): Promise<boolean> {
  const db = await getDatabase()
  const rows = await db.select('SELECT id FROM shifts WHERE user_id = ? LIMIT 1', [userId])
  return rows.length > 0
}

/**
 * Deletes `user` unless a guard refuses: the signed-in user, the last active administrator, a
 * user with shifts. Fails with a FrameError of users.* (nothing deleted) or with the SQL error.
 */
export async function deleteLocalUser(user: LocalUser, actor: Actor): Promise<void> {
  if (actor.role !== 'admin') throw new FrameError('users.noDeletePermission')
  if (user.id === actor.id) throw new FrameError('users.cannotDeleteCurrentUser')
  if (user.role === 'admin' && user.is_active === 1 && (await otherActiveAdmins(user.id)) < 1) {
    throw new FrameError('users.cannotDeleteLastAdmin')
  }
  if (await hasShifts(user.id)) throw new FrameError('users.userLinkedToShifts')
  const db = await getDatabase()
  await db.execute('DELETE FROM local_users WHERE id = ?', [user.id])
}

/** The signed-in user as the page sees them; unknown when signed out, missing or disabled. */
export async function currentActor(): Promise<Actor> {
  const id = sessionUserId(await getAuthSession())
  if (id === 0) return { id: null, role: null }
  const standing = await readUserStanding(id)
  return { id, role: standing.kind === 'active' ? standing.role : null }
}
