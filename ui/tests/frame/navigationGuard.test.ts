import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { createMemoryHistory, type Router } from 'vue-router'
import { freshDatabase, type FreshDatabase } from '../support/database'
import { createAppRouter } from '../../src/frame/router/appRouter'
import { getAuthSession } from '../../src/frame/auth/authSession'
import { addUser, signIn } from './frameFixtures'

let env: FreshDatabase
let router: Router

async function landOn(path: string): Promise<string> {
  await router.push(path).catch(() => undefined)
  return router.currentRoute.value.path
}

beforeEach(async () => {
  env = await freshDatabase()
  router = createAppRouter(createMemoryHistory())
})
afterEach(() => env.shell.dispose())

const SHELL_PATHS = ['/pos', '/sales', '/debts', '/users', '/settings', '/settings/kitchen', '/projects/7']

describe('navigation guard', () => {
  it.each(['/', '/login', '/setup', '/nowhere', ...SHELL_PATHS])('a fresh database sends %s to /setup', async (path) => {
    expect(await landOn(path)).toBe('/setup')
  })

  it.each(['/', '/setup', '/nowhere', ...SHELL_PATHS])('signed out, %s ends on /login', async (path) => {
    await addUser(env.db, { username: 'admin', role: 'admin' })
    expect(await landOn(path)).toBe('/login')
  })

  it('signed out, /login is shown', async () => {
    await addUser(env.db, { username: 'admin', role: 'admin' })
    expect(await landOn('/login')).toBe('/login')
  })

  it.each([
    ['admin', '/login', '/pos'],
    ['admin', '/setup', '/pos'],
    ['admin', '/', '/pos'],
    ['admin', '/nowhere/at/all', '/pos'],
    ['admin', '/users', '/users'],
    ['admin', '/settings/kitchen', '/settings/kitchen'],
    ['cashier', '/login', '/pos'],
    ['cashier', '/users', '/pos'],
    ['cashier', '/settings/kitchen', '/pos'],
    ['cashier', '/settings', '/pos'],
    ['cashier', '/projects/create', '/pos'],
    ['cashier', '/debts', '/debts'],
    ['cashier', '/inventory', '/inventory'],
    ['cashier-like role', '/reports', '/pos'],
  ])('signed in as %s, %s ends on %s', async (role, path, expected) => {
    await addUser(env.db, { username: 'boss', role: 'admin' })
    const id = await addUser(env.db, { username: 'me', role: role === 'cashier-like role' ? 'manager' : role })
    await signIn(id)
    expect(await landOn(path)).toBe(expected)
  })

  it('shows the project form for /projects/create, not a project called "create"', async () => {
    await signIn(await addUser(env.db, { username: 'admin', role: 'admin' }))
    await landOn('/projects/create')
    expect(router.currentRoute.value.name).toBe('projects.create')
    await landOn('/projects/12/edit')
    expect(router.currentRoute.value.name).toBe('projects.edit')
    expect(router.currentRoute.value.params.id).toBe('12')
  })

  it('sends everything to /setup once no active administrator remains', async () => {
    const id = await addUser(env.db, { username: 'admin', role: 'admin' })
    await signIn(id)
    await env.db.execute('UPDATE local_users SET is_active = 0 WHERE id = ?', [id])
    expect(await landOn('/pos')).toBe('/setup')
  })

  it('a deactivated signed-in user is kept off administrator pages', async () => {
    await addUser(env.db, { username: 'boss', role: 'admin' })
    const id = await addUser(env.db, { username: 'old', role: 'admin', is_active: 0 })
    await signIn(id)
    expect(await landOn('/users')).toBe('/pos')
  })

  it('clears a session without token or domain and goes to /login instead of looping', async () => {
    const id = await addUser(env.db, { username: 'admin', role: 'admin' })
    await signIn(id)
    await env.db.execute("UPDATE auth_session SET domain = ''")
    expect(await landOn('/pos')).toBe('/login')
    expect(await getAuthSession()).toBeNull()
  })

  it('asks for the administrator while the session read is still out, and decides as before', async () => {
    await signIn(await addUser(env.db, { username: 'admin', role: 'admin' }))
    const asked: string[] = []
    let releaseSession: () => void = () => undefined
    const sessionHeld = new Promise<void>((resolve) => (releaseSession = resolve))
    let sessionAnswered = false
    let answeredBeforeAdmin: boolean | null = null
    env.shell.handle('plugin:sql|select', async (args) => {
      const query = String(args.query)
      asked.push(query)
      if (/role = 'admin'/.test(query) && answeredBeforeAdmin === null) answeredBeforeAdmin = sessionAnswered
      // Held until the administrator is asked (or a while, so a guard that waits fails below, not by a time-out).
      if (/FROM auth_session/.test(query)) await Promise.race([sessionHeld, new Promise((resolve) => setTimeout(resolve, 200))])
      if (/role = 'admin'/.test(query)) releaseSession()
      if (/FROM auth_session/.test(query)) sessionAnswered = true
      return env.shell.usual('plugin:sql|select', args)
    })
    expect(await landOn('/login')).toBe('/pos')
    expect(asked.filter((q) => /FROM auth_session|role = 'admin'/.test(q)).slice(0, 2).map((q) => /FROM auth_session/.test(q))).toEqual([true, false])
    expect(answeredBeforeAdmin).toBe(false)
  })

  it('on a failing query sends protected pages to /login and lets others through', async () => {
    await signIn(await addUser(env.db, { username: 'admin', role: 'admin' }))
    const error = vi.spyOn(console, 'error').mockImplementation(() => undefined)
    env.shell.handle('plugin:sql|select', () => {
      throw 'disk I/O error'
    })
    expect(await landOn('/users')).toBe('/login')
    expect(error).toHaveBeenCalledWith('Router SQLite guard error:', 'disk I/O error')
    error.mockRestore()
  })
})
