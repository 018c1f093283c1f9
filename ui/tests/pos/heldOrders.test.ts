// Held orders and the cached catalogue lists over a real SQLite. The local day is pinned to
// Riyadh (UTC+3) so that local midnight falls on a different UTC date.
process.env.TZ = 'Asia/Riyadh'

import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest'
import { freshDatabase, type FreshDatabase } from '../support/database'
import {
  countHeldOrders,
  deleteHeldOrder,
  findHeldOrderByTable,
  formatHoldNumber,
  holdOrder,
  listCachedCategories,
  listCachedProducts,
  listHeldOrders,
  nextHoldNumber,
  type HeldOrderInput,
} from '../../src/pos'
import { addCategory, addProduct } from './catalogue'

let env: FreshDatabase
const sqlite = () => env.shell.sqlite()
const cartLine = { id: 1, name: 'Burger', price: 12, quantity: 2, kitchen_note: '', warehouse_id: 1, warehouse_stock: 5 }
const hold = (input: Partial<HeldOrderInput>) => holdOrder({ cart: [cartLine], ...input })

beforeEach(async () => {
  env = await freshDatabase()
  vi.useFakeTimers({ toFake: ['Date'] })
  vi.setSystemTime(new Date('2026-03-01T09:00:00Z'))
})
afterEach(() => {
  env.shell.dispose()
  vi.useRealTimers()
})

describe('hold numbers', () => {
  test('count per local day and start again after local midnight', async () => {
    const numberAt = async (iso: string) => {
      vi.setSystemTime(new Date(iso))
      return (await hold({})).hold_number
    }
    expect(await numberAt('2026-03-01T09:00:00Z')).toBe(1)
    expect(await numberAt('2026-03-01T20:59:00Z')).toBe(2) // 23:59 local
    expect(await numberAt('2026-03-01T21:01:00Z')).toBe(1) // 00:01 local, next day
    expect(await nextHoldNumber()).toBe(2)
  })

  test.each([
    [7, '#H-007'],
    [42, '#H-042'],
    [1234, '#H-1234'],
  ])('hold %i shows as %s', (n, text) => {
    expect(formatHoldNumber(n)).toBe(text)
  })
})

describe('holding an order', () => {
  test('stores the row as written, the cart as JSON text', async () => {
    const order = await hold({ order_type: 'dine_in', table_name: ' T5 ', guest_count: 3.7, customer_id: 4, customer_name: 'Huda', warehouse_id: 1, notes: 'window', created_by: 2 })
    expect(order).toMatchObject({ hold_number: 1, order_type: 'dine_in', table_name: 'T5', guest_count: 3, customer_id: 4 })
    expect(JSON.parse(order.cart_payload)).toEqual([cartLine])
    expect(await listHeldOrders()).toEqual([order])
    expect(await countHeldOrders()).toBe(1)
    await deleteHeldOrder(order.id)
    await deleteHeldOrder('unknown')
    expect(await countHeldOrders()).toBe(0)
  })

  test.each([
    [{ order_type: 'delivery', table_name: '5', guest_count: 3 }, 'delivery', null, null],
    [{ order_type: 'pickup', table_name: '5', guest_count: 3 }, 'takeaway', null, null],
    [{ order_type: 'dine_in', table_name: '  ', guest_count: 0 }, 'dine_in', null, 1],
    [{ order_type: 'dine_in', table_name: 'T2' }, 'dine_in', 'T2', 1],
  ])('%j keeps table and guests for dine-in only', async (input, type, table, guests) => {
    expect(await hold(input)).toMatchObject({ order_type: type, table_name: table, guest_count: guests })
  })
})

describe('finding the hold of a table', () => {
  test('matches dine-in holds ignoring case and surrounding blanks, newest first', async () => {
    await hold({ order_type: 'dine_in', table_name: 'T5', notes: 'older' })
    vi.setSystemTime(new Date('2026-03-01T10:00:00Z'))
    await hold({ order_type: 'dine_in', table_name: 't5 ', notes: 'newer' })
    await hold({ order_type: 'takeaway', notes: 'takeaway' })
    expect((await findHeldOrderByTable(' T5 '))?.notes).toBe('newer')
    expect(await findHeldOrderByTable('T6')).toBeNull()
    expect(await findHeldOrderByTable('   ')).toBeNull()
  })
})

describe('cached lists', () => {
  test('hand out the stored payloads by name; an invalid payload fails the list', async () => {
    addCategory(sqlite(), 10, 'Zaatar')
    addCategory(sqlite(), 11, 'Bread')
    expect((await listCachedCategories()).map((c) => c.id)).toEqual([11, 10, 1])
    addProduct(sqlite(), { id: 1, name: 'Tea' })
    expect(await listCachedProducts()).toEqual([{ id: 1, name: 'Tea', type: 'standard', category_id: null }])
    sqlite().prepare("UPDATE products SET payload = '{broken' WHERE id = 1").run()
    await expect(listCachedProducts()).rejects.toThrow()
  })
})
