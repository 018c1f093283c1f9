import { describe, expect, it } from 'vitest'
import { shellViewFor } from '../../src/frame/shell/shellPages'
import { pageKeyOf, type ShellContext } from '../../src/frame/shell/pageRegistry'

const ctx = (over: Partial<ShellContext> = {}): ShellContext => ({ userId: 3, warehouseId: 2, routeName: 'pos', ...over })

describe('page shell choice', () => {
  it.each([
    ['pos', 'sales', 'pos'],
    ['projects.create', 'sales', 'projects'],
    ['projects.show', 'sales', 'projects'],
    ['projects.edit', 'sales', 'projects'],
    ['login', 'sales', 'sales'],
    [null, 'kitchen', 'kitchen'],
  ])('route %s with fallback %s shows page %s', (route, fallback, key) => {
    expect(pageKeyOf(route, fallback)).toBe(key)
  })

  it.each([
    ['debts', 'cashier', {}, 'unauthorized'],
    ['settings', null, {}, 'unauthorized'],
    ['settings', 'admin', {}, 'page'],
    ['inventory', 'cashier', {}, 'page'],
    ['shifts', 'cashier', { userId: null }, 'waiting'],
    ['nowhere', 'admin', {}, 'unavailable'],
  ])('%s for %s %j is %s', (key, role, over, kind) => {
    expect(shellViewFor(key, role, ctx(over)).kind).toBe(kind)
  })

  it('passes the signed-in user to the pages that record it', () => {
    expect(shellViewFor('settings', 'admin', ctx())).toMatchObject({ props: { userId: 3 } })
    expect(shellViewFor('expenses', 'admin', ctx())).toMatchObject({ props: { userId: 3 } })
    expect(shellViewFor('shifts', 'cashier', ctx())).toMatchObject({ props: { userId: 3, warehouseId: 2 } })
    expect(shellViewFor('pos', 'cashier', ctx())).toMatchObject({ props: {} })
  })
})
