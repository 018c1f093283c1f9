// Kitchen stations, the category map and kitchen orders over a real SQLite, with sales stored by
// the real sale creation.
import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest'
import { freshDatabase, type FreshDatabase } from '../support/database'
import { createLocalSale } from '../../src/pos'
import {
  assignCategoryToStation,
  createKitchenOrderForSale,
  createKitchenStation,
  deleteKitchenStation,
  getKitchenOrder,
  listActiveKitchenOrders,
  listCategoryStations,
  listKitchenOrders,
  listKitchenStations,
  markKitchenOrderReady,
  newPrefixedId,
  setKitchenItemStatus,
  setKitchenStationActive,
  updateKitchenStation,
  type KitchenStation,
  type KitchenStatus,
} from '../../src/kitchen'
import { addCategory, addProduct, salePayload, saleRequest, type LineFixture } from '../pos/catalogue'

let env: FreshDatabase
let grill: KitchenStation
let bar: KitchenStation
const sqlite = () => env.shell.sqlite()
const sell = (lines: LineFixture[]) => createLocalSale(saleRequest(salePayload(lines)))

async function orderOf(lines: LineFixture[]) {
  const saleId = await sell(lines)
  const row = sqlite().prepare('SELECT id FROM kitchen_orders WHERE sale_id = ?').get(saleId) as { id: string }
  return (await getKitchenOrder(row.id))!
}

beforeEach(async () => {
  env = await freshDatabase()
  vi.spyOn(console, 'log').mockImplementation(() => {})
  addCategory(sqlite(), 10, 'Grill')
  addCategory(sqlite(), 11, 'Drinks')
  addCategory(sqlite(), 12, 'Retail')
  addProduct(sqlite(), { id: 1, name: 'Burger', category: 10, stock: 50 })
  addProduct(sqlite(), { id: 2, name: 'Cola', category: 11, stock: 50 })
  addProduct(sqlite(), { id: 3, name: 'Mug', category: 12, stock: 50 })
  grill = await createKitchenStation({ name: ' Grill ', code: 'G', sort_order: 2 })
  bar = await createKitchenStation({ name: 'Bar', sort_order: '' })
  await assignCategoryToStation(10, grill.id)
  await assignCategoryToStation(11, bar.id)
})
afterEach(() => {
  env.shell.dispose()
  vi.useRealTimers()
  vi.restoreAllMocks()
})

describe('kitchen ids', () => {
  test('a prefix and a random UUID, or without a UUID source the time and ten random characters', () => {
    expect(newPrefixedId('kord')).toMatch(/^kord_[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/)
    vi.stubGlobal('crypto', {})
    try {
      expect(newPrefixedId('kst')).toMatch(/^kst_[0-9a-z]+_[0-9a-z]{10}$/)
    } finally {
      vi.unstubAllGlobals()
    }
  })
})

describe('stations and the category map', () => {
  test.each([
    [{ name: 'GRILL' }, 'محطة المطبخ موجودة مسبقاً'],
    [{ name: 'Fryer', code: ' g ' }, 'رمز محطة المطبخ مستخدم مسبقاً'],
    [{ name: '   ' }, 'اسم محطة المطبخ مطلوب'],
  ])('creating %j is refused', async (input, message) => {
    await expect(createKitchenStation(input)).rejects.toThrow(message)
    expect(await listKitchenStations(true)).toHaveLength(2)
  })

  test('names are trimmed, two stations without code may exist, a station keeps its own name', async () => {
    expect([grill.name, grill.code, bar.code, bar.sort_order]).toEqual(['Grill', 'G', null, 0])
    await createKitchenStation({ name: 'Fryer', code: '' })
    expect(await updateKitchenStation(grill.id, { name: 'grill', sort_order: 5 })).toMatchObject({ name: 'grill', code: 'G', sort_order: 5 })
    await expect(updateKitchenStation(grill.id, { code: 'x', name: 'bar' })).rejects.toThrow('محطة المطبخ موجودة مسبقاً')
    await expect(updateKitchenStation('kst_missing', {})).rejects.toThrow('محطة المطبخ غير موجودة')
  })

  test('a deactivated station leaves the active list, keeps its mappings and takes no new ones', async () => {
    await setKitchenStationActive(bar.id, false)
    expect((await listKitchenStations()).map((s) => s.name)).toEqual(['Grill'])
    expect((await listKitchenStations(true)).map((s) => s.name)).toEqual(['Bar', 'Grill'])
    expect((await listCategoryStations()).map((r) => [r.category_name, r.station_name])).toEqual([
      ['Drinks', 'Bar'], ['Grill', 'Grill'], ['Retail', null], ['عام', null],
    ])
    await expect(assignCategoryToStation(12, bar.id)).rejects.toThrow('محطة المطبخ غير مفعلة')
    await expect(assignCategoryToStation(99, grill.id)).rejects.toThrow('التصنيف غير موجود')
  })

  test('assigning a category to a second station replaces the first mapping', async () => {
    await assignCategoryToStation(10, bar.id)
    const rows = sqlite().prepare('SELECT kitchen_station_id FROM kitchen_category_stations WHERE category_id = 10').all()
    expect(rows).toEqual([{ kitchen_station_id: bar.id }])
  })

  test('a station with an active item cannot be deleted; once served it can and the item stays', async () => {
    const order = await orderOf([{ product: 1 }])
    const item = order.items[0]
    await setKitchenItemStatus(item.id, 'ready')
    await expect(deleteKitchenStation(grill.id)).rejects.toThrow('لا يمكن حذف المحطة لوجود طلبات مطبخ نشطة عليها')
    await setKitchenItemStatus(item.id, 'served')
    await deleteKitchenStation(grill.id)
    expect((await getKitchenOrder(order.id))!.items[0]).toMatchObject({
      id: item.id, product_name: 'Burger', kitchen_station_id: null, kitchen_station_name: null,
    })
    expect(sqlite().prepare('SELECT COUNT(*) AS n FROM kitchen_category_stations WHERE category_id = 10').get()).toEqual({ n: 0 })
  })
})

describe('kitchen orders of a sale', () => {
  test('a line goes to the active station of its category with the lowest sort order', async () => {
    const fryer = await createKitchenStation({ name: 'Fryer', sort_order: 1 })
    const closed = await createKitchenStation({ name: 'Old', sort_order: 0 })
    sqlite().prepare('INSERT INTO kitchen_category_stations VALUES (?, 10, ?, ?, ?)').run('kcs_a', fryer.id, 'x', 'x')
    sqlite().prepare('INSERT INTO kitchen_category_stations VALUES (?, 10, ?, ?, ?)').run('kcs_b', closed.id, 'x', 'x')
    await setKitchenStationActive(closed.id, false)
    expect((await orderOf([{ product: 1 }])).items[0].kitchen_station_name).toBe('Fryer')
  })

  test('no mapped line gives null; mapping later and asking again makes the order, a third call writes nothing', async () => {
    const saleId = await sell([{ product: 3 }])
    expect(await createKitchenOrderForSale({ sale_id: saleId })).toBeNull()
    await assignCategoryToStation(12, bar.id)
    const order = await createKitchenOrderForSale({ sale_id: saleId, reference_no: ' #009 ' })
    expect(order).toMatchObject({ reference_no: '#009', order_type: 'takeaway', status: 'pending' })
    expect(await createKitchenOrderForSale({ sale_id: saleId, reference_no: 'other' })).toEqual(order)
    expect(sqlite().prepare('SELECT COUNT(*) AS n FROM kitchen_orders').get()).toEqual({ n: 1 })
    await expect(createKitchenOrderForSale({ sale_id: 'nope' })).rejects.toThrow('الفاتورة غير موجودة')
  })

  // Moves of the two items of one order, and the order status derived after them.
  test.each<[string, KitchenStatus[], KitchenStatus[], KitchenStatus, boolean]>([
    ['nothing moved', [], [], 'pending', false],
    ['one ready, one pending', ['ready'], [], 'preparing', false],
    ['both ready', ['ready'], ['ready'], 'ready', false],
    ['ready and served', ['served'], ['ready'], 'ready', false],
    ['served and cancelled', ['served'], ['cancelled'], 'served', true],
    ['both cancelled', ['cancelled'], ['cancelled'], 'cancelled', true],
    ['cancelled, then one reset', ['cancelled', 'pending'], ['cancelled'], 'pending', false],
    ['served, then back to preparing', ['served', 'preparing'], ['served'], 'preparing', false],
  ])('%s gives %s', async (_, movesA, movesB, expected, completed) => {
    const order = await orderOf([{ product: 1 }, { product: 2 }])
    for (const s of movesA) await setKitchenItemStatus(order.items[0].id, s)
    for (const s of movesB) await setKitchenItemStatus(order.items[1].id, s)
    const stored = (await getKitchenOrder(order.id))!
    expect(stored.status).toBe(expected)
    expect(stored.completed_at !== null).toBe(completed)
  })

  test('time stamps: ready from pending stamps start and ready alike; pending clears; cancelled keeps', async () => {
    vi.useFakeTimers({ toFake: ['Date'] })
    vi.setSystemTime(new Date('2026-03-01T10:00:00Z'))
    const { items: [item] } = await orderOf([{ product: 1 }])
    const ready = await setKitchenItemStatus(item.id, 'ready')
    expect([ready.started_at, ready.ready_at, ready.served_at]).toEqual(['2026-03-01T10:00:00.000Z', '2026-03-01T10:00:00.000Z', null])
    vi.setSystemTime(new Date('2026-03-01T10:05:00Z'))
    const served = await setKitchenItemStatus(item.id, 'served')
    expect([served.started_at, served.served_at]).toEqual(['2026-03-01T10:00:00.000Z', '2026-03-01T10:05:00.000Z'])
    expect((await setKitchenItemStatus(item.id, 'cancelled')).served_at).toBe('2026-03-01T10:05:00.000Z')
    const reset = await setKitchenItemStatus(item.id, 'pending')
    expect([reset.started_at, reset.ready_at, reset.served_at]).toEqual([null, null, null])
    await expect(setKitchenItemStatus('kitem_none', 'ready')).rejects.toThrow('صنف طلب المطبخ غير موجود')
  })

  test('a station filter lists only that station\'s items, and an order-wide move touches only them', async () => {
    const order = await orderOf([{ product: 1 }, { product: 2 }])
    await orderOf([{ product: 2 }])
    const atGrill = await listKitchenOrders({ station_id: grill.id })
    expect(atGrill.map((o) => [o.id, o.items.map((i) => i.product_name)])).toEqual([[order.id, ['Burger']]])
    const moved = await markKitchenOrderReady(order.id, grill.id)
    expect(moved.items.map((i) => [i.product_name, i.status])).toEqual([['Burger', 'ready'], ['Cola', 'pending']])
    expect(moved.status).toBe('preparing')
    expect((await listActiveKitchenOrders()).map((o) => o.status)).toEqual(['pending', 'preparing'])
    expect(await listKitchenOrders({ status: 'ready' })).toEqual([])
    await expect(markKitchenOrderReady('kord_none')).rejects.toThrow('طلب المطبخ غير موجود')
  })

  test.each([
    [0, 100],
    [-5, 100],
    ['many', 100],
    [1000, 500],
    [2.9, 2],
  ])('a list limit of %j gives at most %i orders', async (limit, expected) => {
    const db = sqlite()
    const saleId = await sell([{ product: 3 }])
    const insert = db.prepare(
      `INSERT INTO kitchen_orders (id, sale_id, order_type, status, created_at, updated_at)
       VALUES (?, ?, 'takeaway', 'pending', ?, ?)`,
    )
    db.transaction(() => {
      for (let i = 0; i < 501; i++) insert.run(`kord_${i}`, saleId, '2026-01-01T00:00:00Z', '2026-01-01T00:00:00Z')
    })()
    expect(await listKitchenOrders({ limit })).toHaveLength(expected)
  })
})
