// First-run set-up: the business name and the first administrator, who is then signed in.
// Statements run one after another; a failure after the user row leaves that row, and the
// guard then leads to sign-in, where the new administrator can continue.
import { getDatabase } from '../../data/database'
import { nowIso } from '../../data/values'
import { FrameError } from '../messages'
import { localSessionFor, saveAuthSession } from '../auth/authSession'
import { hashPin } from '../auth/pinHash'
import { hasActiveAdmin } from '../auth/userRole'

export interface SetupForm {
  businessName: string
  managerName: string
  username: string
  pin: string
  pinConfirmation: string
}

/** `done`: the administrator is signed in; `adminExists`: someone finished set-up first. */
export type SetupOutcome = 'done' | 'adminExists'

/** The first refusal of the form, in the order the page reports them, or null. */
export function setupInputError(form: SetupForm): string | null {
  const username = form.username.trim()
  if (form.businessName.trim() === '') return 'setup.businessNameRequired'
  if (form.managerName.trim() === '') return 'setup.managerNameRequired'
  if (username === '') return 'setup.usernameRequired'
  if (username.length < 3) return 'setup.usernameMinLength'
  if (form.pin === '') return 'setup.pinRequired'
  if (form.pin.length < 4) return 'setup.pinMinLength'
  if (!/^\d+$/.test(form.pin)) return 'setup.pinDigitsOnly'
  if (form.pin !== form.pinConfirmation) return 'setup.pinConfirmationMismatch'
  return null
}

async function idOfUsername(username: string): Promise<number> {
  const db = await getDatabase()
  const rows = await db.select<{ id: number }>(
    'SELECT id FROM local_users WHERE LOWER(username) = LOWER(?) LIMIT 1',
    [username],
  )
  return Number(rows[0]?.id ?? 0)
}

async function createAdministrator(name: string, username: string, pin: string): Promise<number> {
  const db = await getDatabase()
  const now = nowIso()
  const result = await db.execute(
    `INSERT INTO local_users (name, username, pin_hash, role, is_active, created_at, updated_at)
     VALUES (?, ?, ?, 'admin', 1, ?, ?)`,
    [name, username, await hashPin(pin), now, now],
  )
  const id = Number(result.lastInsertId ?? 0) || (await idOfUsername(username))
  if (!id) throw new FrameError('setup.userCreatedIdMissing')
  return id
}

async function storeBusinessName(businessName: string): Promise<void> {
  const db = await getDatabase()
  const now = nowIso()
  await db.execute(
    `INSERT INTO business_settings (id, business_name, created_at, updated_at) VALUES (1, ?, ?, ?)
     ON CONFLICT(id) DO UPDATE SET business_name = excluded.business_name, updated_at = excluded.updated_at`,
    [businessName, now, now],
  )
}

/**
 * Runs set-up from a checked form. Fails with a FrameError of setup.* or with the SQL error.
 */
export async function runFirstSetup(form: SetupForm): Promise<SetupOutcome> {
  const inputError = setupInputError(form)
  if (inputError) throw new FrameError(inputError)
  const managerName = form.managerName.trim()
  const username = form.username.trim()
  if (await hasActiveAdmin()) return 'adminExists'
  if ((await idOfUsername(username)) !== 0) throw new FrameError('setup.usernameTaken')
  const id = await createAdministrator(managerName, username, form.pin)
  await storeBusinessName(form.businessName.trim())
  await saveAuthSession(await localSessionFor({ id, name: managerName }))
  return 'done'
}
