import { afterEach, beforeEach, describe, expect, it } from 'vitest'
import { freshDatabase, type FreshDatabase } from '../support/database'
import {
  deleteLocalUser,
  emptyUserForm,
  filterUsers,
  listLocalUsers,
  saveLocalUser,
  userFormOf,
  type Actor,
  type LocalUser,
  type UserForm,
} from '../../src/frame/users/localUsers'
import { signInLocal } from '../../src/frame/auth/signIn'
import { addShift, addUser } from './frameFixtures'

let env: FreshDatabase
let adminId: number
let admin: Actor
beforeEach(async () => {
  env = await freshDatabase()
  adminId = await addUser(env.db, { name: 'Zed Admin', username: 'boss', role: 'admin' })
  admin = { id: adminId, role: 'admin' }
})
afterEach(() => env.shell.dispose())

const keyOf = (promise: Promise<unknown>) => promise.then((v) => (typeof v === 'string' ? v : 'ok'), (e: { key?: string }) => e.key ?? String(e))
const byUsername = async (username: string): Promise<LocalUser> => (await listLocalUsers()).find((u) => u.username === username)!
const newUser = (over: Partial<UserForm>): UserForm => ({ ...emptyUserForm(), name: 'Nour', username: 'nour', pin: '1234', pin_confirm: '1234', ...over })

describe('users list', () => {
  it('puts administrators first, then orders by name and id, and reads a null status as active', async () => {
    await addUser(env.db, { name: 'Badr', username: 'badr' })
    await addUser(env.db, { name: 'Adel', username: 'adel', role: 'owner' })
    await addUser(env.db, { name: 'Adel', username: 'adel2' })
    await addUser(env.db, { name: 'Yara', username: 'yara', role: 'admin' })
    const users = await listLocalUsers()
    expect(users.map((u) => u.username)).toEqual(['yara', 'boss', 'adel', 'adel2', 'badr'])
    expect(users[2].role).toBe('cashier')
  })

  it('searches names, user names and the role label, ignoring case', async () => {
    await addUser(env.db, { name: 'Badr', username: 'till1' })
    const users = await listLocalUsers()
    const label = (role: string) => (role === 'admin' ? 'مدير' : 'كاشير')
    expect(filterUsers(users, ' BADR ', label).map((u) => u.username)).toEqual(['till1'])
    expect(filterUsers(users, 'TILL', label).map((u) => u.username)).toEqual(['till1'])
    expect(filterUsers(users, 'مدير', label).map((u) => u.username)).toEqual(['boss'])
    expect(filterUsers(users, '', label)).toHaveLength(2)
  })
})

describe('saving a user', () => {
  it.each([
    [{ name: ' ' }, 'users.nameRequired'],
    [{ username: ' ' }, 'users.usernameRequired'],
    [{ username: 'ab' }, 'users.usernameMinLength'],
    [{ pin: '', pin_confirm: '' }, 'users.pinRequired'],
    [{ pin: '123', pin_confirm: '123' }, 'users.pinMinLength'],
    [{ pin: '12345a', pin_confirm: '12345a' }, 'users.pinDigitsOnly'],
    [{ pin_confirm: '4321' }, 'users.pinConfirmationMismatch'],
    [{ username: 'BOSS' }, 'users.usernameTaken'],
  ])('a new user with %j is refused with %s', async (over, expected) => {
    expect(await keyOf(saveLocalUser(newUser(over), null, admin))).toBe(expected)
    expect(await listLocalUsers()).toHaveLength(1)
  })

  it('refuses anyone but an administrator', async () => {
    expect(await keyOf(saveLocalUser(newUser({}), null, { id: 9, role: 'cashier' }))).toBe('users.noManagePermission')
  })

  it('stores a new user name lower-cased, and that user signs in lower-cased', async () => {
    expect(await saveLocalUser(newUser({ username: ' NourA ', pin: '123456789012', pin_confirm: '123456789012' }), null, admin)).toBe('created')
    expect((await byUsername('noura')).role).toBe('cashier')
    expect(await keyOf(signInLocal('noura', '123456789012'))).toBe('ok')
  })

  it('keeps the stored PIN on an edit with both PIN fields empty, and refuses only a confirmation', async () => {
    await saveLocalUser(newUser({}), null, admin)
    const nour = await byUsername('nour')
    expect(await saveLocalUser({ ...userFormOf(nour), name: 'Nour B' }, nour, admin)).toBe('updated')
    expect(await keyOf(signInLocal('nour', '1234'))).toBe('ok')
    expect(await keyOf(saveLocalUser({ ...userFormOf(nour), pin_confirm: '1234' }, nour, admin))).toBe('users.pinConfirmationMismatch')
  })

  it('accepts keeping one\'s own user name and refuses another user\'s in other letter case', async () => {
    await saveLocalUser(newUser({}), null, admin)
    const nour = await byUsername('nour')
    expect(await keyOf(saveLocalUser(userFormOf(nour), nour, admin))).toBe('updated')
    expect(await keyOf(saveLocalUser({ ...userFormOf(nour), username: 'Boss' }, nour, admin))).toBe('users.usernameTaken')
  })

  it.each([
    ['untouched', 'Admin1', 'Admin1'],
    ['retyped in other letter case', ' ADMIN1 ', 'Admin1'],
    ['changed', 'Admin2', 'admin2'],
  ])('an edit of the set-up administrator "Admin1" with the user name %s (typed %j) stores %j', async (_case, typed, stored) => {
    const id = await addUser(env.db, { name: 'Sara', username: 'Admin1', pin: '1234', role: 'admin' })
    const sara = (await listLocalUsers()).find((u) => u.id === id)!
    await saveLocalUser({ ...userFormOf(sara), name: 'Sara A', username: typed }, sara, admin)
    expect((await listLocalUsers()).find((u) => u.id === id)!.username).toBe(stored)
    expect(await keyOf(signInLocal(stored, '1234'))).toBe('ok')
  })

  it('never leaves the system without an active administrator', async () => {
    const boss = await byUsername('boss')
    const other: Actor = { id: 999, role: 'admin' }
    expect(await keyOf(saveLocalUser({ ...userFormOf(boss), role: 'cashier' }, boss, other))).toBe('users.cannotModifyLastAdmin')
    expect(await keyOf(saveLocalUser({ ...userFormOf(boss), is_active: 0 }, boss, other))).toBe('users.cannotModifyLastAdmin')
    await saveLocalUser(newUser({ username: 'second', role: 'admin' }), null, admin)
    expect(await keyOf(saveLocalUser({ ...userFormOf(boss), role: 'cashier' }, boss, other))).toBe('updated')
  })

  it('does not let the signed-in user disable themselves', async () => {
    await saveLocalUser(newUser({ username: 'second', role: 'admin' }), null, admin)
    const boss = await byUsername('boss')
    expect(await keyOf(saveLocalUser({ ...userFormOf(boss), is_active: 0 }, boss, admin))).toBe('users.cannotDisableCurrentUser')
  })
})

describe('deleting a user', () => {
  it.each([
    ['the signed-in user', 'boss', 'users.cannotDeleteCurrentUser'],
    ['the last active administrator', 'boss2', 'users.cannotDeleteLastAdmin'],
    ['a user with a shift', 'shifty', 'users.userLinkedToShifts'],
  ])('refuses %s', async (_case, username, expected) => {
    const actor: Actor = username === 'boss2' ? { id: 999, role: 'admin' } : admin
    if (username === 'boss2') await env.db.execute("UPDATE local_users SET username = 'boss2' WHERE id = ?", [adminId])
    if (username === 'shifty') await addShift(env.db, await addUser(env.db, { username }))
    const before = (await listLocalUsers()).length
    expect(await keyOf(deleteLocalUser(await byUsername(username), actor))).toBe(expected)
    expect(await listLocalUsers()).toHaveLength(before)
  })

  it('refuses anyone but an administrator', async () => {
    const id = await addUser(env.db, { username: 'till' })
    expect(await keyOf(deleteLocalUser(await byUsername('till'), { id: id + 1, role: 'cashier' }))).toBe('users.noDeletePermission')
  })

  it('deletes a disabled administrator and a cashier without shifts', async () => {
    await addUser(env.db, { username: 'former', role: 'admin', is_active: 0 })
    await addUser(env.db, { username: 'till' })
    await deleteLocalUser(await byUsername('former'), admin)
    await deleteLocalUser(await byUsername('till'), admin)
    expect((await listLocalUsers()).map((u) => u.username)).toEqual(['boss'])
  })
})
