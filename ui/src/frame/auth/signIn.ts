// Local sign-in by user name and PIN, and the PIN reset that an active administrator
// authorises. Every check runs before the one write, so a refusal changes nothing.
import { getDatabase } from '../../data/database'
import { nowIso } from '../../data/values'
import { FrameError } from '../messages'
import { localSessionFor, saveAuthSession } from './authSession'
import { hashPin, verifyPin } from './pinHash'
import { roleOf, type UserRole } from './userRole'

interface UserRow {
  id: number
  name: string
  username: string
  pin_hash: string
  role: string
  is_active: number
}

export interface SignedInUser {
  id: number
  name: string
  username: string
  role: UserRole
}

export interface PinResetInput {
  username: string
  newPin: string
  confirmPin: string
  adminUsername: string
  adminPin: string
}

const RESET_PIN_FORM = /^\d{4,8}$/

// Exact match, letter case included (SQLite compares text byte by byte here).
async function findUser(username: string): Promise<UserRow | null> {
  const db = await getDatabase()
  const rows = await db.select<UserRow>(
    'SELECT id, name, username, pin_hash, role, is_active FROM local_users WHERE username = ? LIMIT 1',
    [username],
  )
  return rows[0] ?? null
}

async function storePin(userId: number, pin: string): Promise<void> {
  const db = await getDatabase()
  await db.execute('UPDATE local_users SET pin_hash = ?, updated_at = ? WHERE id = ?', [
    await hashPin(pin),
    nowIso(),
    userId,
  ])
}

/** The refusal of a sign-in form before anything is read, or null when it may go ahead. */
export function signInInputError(username: string, pin: string): string | null {
  if (username.trim() === '') return 'login.enterUsername'
  if (pin === '') return 'login.enterPin'
  return null
}

/**
 * Signs the user in: checks name and PIN (the PIN untrimmed), upgrades an older unsalted hash,
 * then writes the session. Fails with a FrameError of login.* or with the SQL error.
 */
export async function signInLocal(username: string, pin: string): Promise<SignedInUser> {
  const inputError = signInInputError(username, pin)
  if (inputError) throw new FrameError(inputError)
  const user = await findUser(username.trim())
  if (!user) throw new FrameError('login.invalidOfflineCredentials')
  if (Number(user.is_active) !== 1) throw new FrameError('login.inactiveUser')
  const check = await verifyPin(pin, user.pin_hash)
  if (!check.valid) throw new FrameError('login.invalidOfflineCredentials')
  if (check.legacy) await storePin(user.id, pin)
  await saveAuthSession(await localSessionFor(user))
  return { id: user.id, name: user.name, username: user.username, role: roleOf(user.role) }
}

/** The first refusal of a reset form before anything is read, or null. */
export function pinResetInputError(input: PinResetInput): string | null {
  const newPin = input.newPin.trim()
  const confirmPin = input.confirmPin.trim()
  if (input.username.trim() === '') return 'login.enterUsername'
  if (newPin === '') return 'login.enterNewPin'
  if (!RESET_PIN_FORM.test(newPin)) return 'login.pinMustBeDigits'
  if (confirmPin === '') return 'login.confirmNewPinRequired'
  if (confirmPin !== newPin) return 'login.pinMismatch'
  return null
}

async function authoriseAdmin(username: string, pin: string): Promise<void> {
  const admin = await findUser(username)
  const authorised =
    admin !== null &&
    Number(admin.is_active) === 1 &&
    admin.role === 'admin' &&
    (await verifyPin(pin, admin.pin_hash)).valid
  if (!authorised) throw new FrameError('login.invalidOfflineCredentials')
}

/**
 * Gives the named user a new PIN once an active administrator has authorised it with their own
 * name and PIN; answers the user's stored user name. Fails with a FrameError of login.* (nothing
 * changed) or with the SQL error.
 */
export async function resetPinWithAdmin(input: PinResetInput): Promise<string> {
  const inputError = pinResetInputError(input)
  if (inputError) throw new FrameError(inputError)
  await authoriseAdmin(input.adminUsername.trim(), input.adminPin)
  const user = await findUser(input.username.trim())
  if (!user) throw new FrameError('login.localUserNotFound')
  if (Number(user.is_active) !== 1) throw new FrameError('login.inactiveUser')
  await storePin(user.id, input.newPin.trim())
  return user.username
}
