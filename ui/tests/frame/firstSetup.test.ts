import { afterEach, beforeEach, describe, expect, it } from 'vitest'
import { freshDatabase, type FreshDatabase } from '../support/database'
import { runFirstSetup, setupInputError, type SetupForm } from '../../src/frame/setup/firstSetup'
import { getAuthSession } from '../../src/frame/auth/authSession'
import { signInLocal } from '../../src/frame/auth/signIn'
import { addUser } from './frameFixtures'

let env: FreshDatabase
beforeEach(async () => {
  env = await freshDatabase()
})
afterEach(() => env.shell.dispose())

const valid: SetupForm = {
  businessName: '  مطعم النخيل ',
  managerName: ' سارة ',
  username: ' Admin ',
  pin: '1234',
  pinConfirmation: '1234',
}
const keyOf = (promise: Promise<unknown>) => promise.then((v) => String(v), (e: { key?: string }) => e.key ?? String(e))
const row = (sql: string) => env.shell.sqlite().prepare(sql).get() as Record<string, unknown> | undefined

describe('set-up checks', () => {
  // Each line breaks one more rule than the next, so only the first failing check may answer.
  it.each([
    [{ businessName: ' ', managerName: '', username: '', pin: '' }, 'setup.businessNameRequired'],
    [{ managerName: ' ', username: '', pin: '' }, 'setup.managerNameRequired'],
    [{ username: '  ', pin: '' }, 'setup.usernameRequired'],
    [{ username: ' ab ', pin: '' }, 'setup.usernameMinLength'],
    [{ pin: '', pinConfirmation: 'x' }, 'setup.pinRequired'],
    [{ pin: '12a', pinConfirmation: 'x' }, 'setup.pinMinLength'],
    [{ pin: '12a4', pinConfirmation: 'x' }, 'setup.pinDigitsOnly'],
    [{ pin: '1234 ', pinConfirmation: '1234 ' }, 'setup.pinDigitsOnly'],
    [{ pin: '1234', pinConfirmation: '1235' }, 'setup.pinConfirmationMismatch'],
    [{ pin: '123456789012', pinConfirmation: '123456789012' }, null],
  ])('%j gives %s', (over, expected) => {
    expect(setupInputError({ ...valid, ...over })).toBe(expected)
  })
})

describe('first-run set-up', () => {
  it('creates the administrator, names the business and signs them in', async () => {
    expect(await runFirstSetup(valid)).toBe('done')
    const user = row("SELECT id, name, username, role, is_active FROM local_users")
    expect(user).toMatchObject({ name: 'سارة', username: 'Admin', role: 'admin', is_active: 1 })
    expect(row('SELECT business_name FROM business_settings WHERE id = 1')?.business_name).toBe('مطعم النخيل')
    expect(await getAuthSession()).toMatchObject({ user_id: user?.id, user_name: 'سارة' })
    expect(await keyOf(signInLocal('Admin', '1234'))).not.toBe('login.invalidOfflineCredentials')
    expect(await keyOf(signInLocal('admin', '1234'))).toBe('login.invalidOfflineCredentials')
  })

  it('writes nothing when an active administrator already exists', async () => {
    await addUser(env.db, { username: 'first', role: 'admin' })
    expect(await runFirstSetup(valid)).toBe('adminExists')
    expect(row('SELECT COUNT(*) AS n FROM local_users')?.n).toBe(1)
    expect(await getAuthSession()).toBeNull()
  })

  it('refuses a user name a deactivated administrator holds in other letter case', async () => {
    await addUser(env.db, { username: 'ADMIN', role: 'admin', is_active: 0 })
    expect(await keyOf(runFirstSetup(valid))).toBe('setup.usernameTaken')
    expect(row('SELECT COUNT(*) AS n FROM local_users')?.n).toBe(1)
  })

  it('recreates the business settings row when it is missing', async () => {
    await env.db.execute('DELETE FROM business_settings')
    await runFirstSetup(valid)
    expect(row('SELECT business_name FROM business_settings WHERE id = 1')?.business_name).toBe('مطعم النخيل')
  })
})
