import { createHash } from 'node:crypto'
import { afterEach, beforeEach, describe, expect, it } from 'vitest'
import { freshDatabase, type FreshDatabase } from '../support/database'
import { resetPinWithAdmin, signInLocal, type PinResetInput } from '../../src/frame/auth/signIn'
import { getAuthSession } from '../../src/frame/auth/authSession'
import { verifyPin } from '../../src/frame/auth/pinHash'
import { addUser } from './frameFixtures'

let env: FreshDatabase
beforeEach(async () => {
  env = await freshDatabase()
})
afterEach(() => env.shell.dispose())

const keyOf = (promise: Promise<unknown>) => promise.then(() => 'ok', (e: { key?: string }) => e.key ?? String(e))
const storedHash = (id: number) =>
  env.shell.sqlite().prepare('SELECT pin_hash FROM local_users WHERE id = ?').pluck().get(id) as string

describe('sign-in', () => {
  beforeEach(async () => {
    await addUser(env.db, { name: 'Sara', username: 'Sara', pin: '2468', role: 'admin' })
    await addUser(env.db, { username: 'off', pin: '1357', is_active: 0 })
  })

  it.each([
    ['blank user name', '   ', '2468', 'login.enterUsername'],
    ['empty PIN', 'Sara', '', 'login.enterPin'],
    ['unknown user', 'nobody', '2468', 'login.invalidOfflineCredentials'],
    ['other letter case', 'sara', '2468', 'login.invalidOfflineCredentials'],
    ['wrong PIN', 'Sara', '2469', 'login.invalidOfflineCredentials'],
    ['PIN with a trailing space', 'Sara', '2468 ', 'login.invalidOfflineCredentials'],
    ['deactivated user, right PIN', 'off', '1357', 'login.inactiveUser'],
    ['name with spaces around it', '  Sara ', '2468', 'ok'],
  ])('%s gives %s', async (_case, username, pin, expected) => {
    expect(await keyOf(signInLocal(username, pin))).toBe(expected)
    expect((await getAuthSession()) !== null).toBe(expected === 'ok')
  })

  it('writes the session of the user, replacing an earlier one', async () => {
    await addUser(env.db, { name: 'Omar', username: 'omar', pin: '9999' })
    await signInLocal('Sara', '2468')
    const user = await signInLocal('omar', '9999')
    const session = await getAuthSession()
    expect(session).toMatchObject({
      user_id: user.id,
      user_name: 'Omar',
      user_email: null,
      tenant_id: 'offline',
      domain: 'offline.invalid',
      token: 'standalone-till-mode1',
    })
    expect(env.shell.sqlite().prepare('SELECT COUNT(*) FROM auth_session').pluck().get()).toBe(1)
  })

  it('takes the session token from its setting when one is stored', async () => {
    await env.db.execute(
      "INSERT INTO app_settings (key, value, created_at, updated_at) VALUES ('local_session_token', 'till-7', 'x', 'x')",
    )
    await signInLocal('Sara', '2468')
    expect((await getAuthSession())?.token).toBe('till-7')
  })

  it('accepts the older unsalted hash once and stores a salted one that still works', async () => {
    const legacy = createHash('sha256').update('4321').digest('hex')
    const id = await addUser(env.db, { username: 'veteran', pin_hash: legacy })
    await signInLocal('veteran', '4321')
    const upgraded = storedHash(id)
    expect(upgraded).toMatch(/^pbkdf2-sha256\$/)
    expect(await verifyPin('4321', upgraded)).toEqual({ valid: true, legacy: false })
    await signInLocal('veteran', '4321')
    expect(storedHash(id)).toBe(upgraded)
  })
})

describe('PIN reset', () => {
  let cashierId: number
  beforeEach(async () => {
    await addUser(env.db, { username: 'boss', pin: '1234567890', role: 'admin' })
    await addUser(env.db, { username: 'sleepy', pin: '5555', role: 'admin', is_active: 0 })
    cashierId = await addUser(env.db, { username: 'cash', pin: '1111' })
  })

  const input = (over: Partial<PinResetInput>): PinResetInput => ({
    username: 'cash',
    newPin: '2222',
    confirmPin: '2222',
    adminUsername: 'boss',
    adminPin: '1234567890',
    ...over,
  })

  it.each([
    [{ username: ' ' }, 'login.enterUsername'],
    [{ newPin: '' }, 'login.enterNewPin'],
    [{ newPin: '123', confirmPin: '123' }, 'login.pinMustBeDigits'],
    [{ newPin: '123456789', confirmPin: '123456789' }, 'login.pinMustBeDigits'],
    [{ newPin: '12a4', confirmPin: '12a4' }, 'login.pinMustBeDigits'],
    [{ confirmPin: '' }, 'login.confirmNewPinRequired'],
    [{ confirmPin: '2223' }, 'login.pinMismatch'],
    [{ adminPin: '123456789' }, 'login.invalidOfflineCredentials'],
    [{ adminUsername: 'cash', adminPin: '1111' }, 'login.invalidOfflineCredentials'],
    [{ adminUsername: 'sleepy', adminPin: '5555' }, 'login.invalidOfflineCredentials'],
    [{ username: 'ghost' }, 'login.localUserNotFound'],
    [{ username: 'sleepy' }, 'login.inactiveUser'],
  ])('%j is refused with %s and changes nothing', async (over, expected) => {
    const before = storedHash(cashierId)
    expect(await keyOf(resetPinWithAdmin(input(over)))).toBe(expected)
    expect(storedHash(cashierId)).toBe(before)
  })

  it('lets an administrator with a long PIN set a new one', async () => {
    expect(await resetPinWithAdmin(input({ username: ' cash ' }))).toBe('cash')
    expect((await verifyPin('2222', storedHash(cashierId))).valid).toBe(true)
    expect(await keyOf(signInLocal('cash', '1111'))).toBe('login.invalidOfflineCredentials')
  })

  it('lets an administrator reset their own PIN', async () => {
    await resetPinWithAdmin(input({ username: 'boss', newPin: '87654321', confirmPin: '87654321' }))
    expect(await keyOf(signInLocal('boss', '87654321'))).toBe('ok')
  })
})
