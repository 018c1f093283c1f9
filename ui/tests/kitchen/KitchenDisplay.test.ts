// The kitchen display mounted over a real SQLite with sales stored by the real sale creation: its
// refresh rules under fake timers, what a card shows, and the moves it offers.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { flushPromises, mount, type VueWrapper } from '@vue/test-utils'
import { freshDatabase, type FreshDatabase } from '../support/database'
import { addCategory, addProduct, salePayload, saleRequest, type LineFixture } from '../pos/catalogue'
import { appI18n, setAppLocale } from '../../src/frame/i18n/appI18n'
import { messageText } from '../../src/frame/messages'
import KitchenDisplay from '../../src/kitchen/pages/KitchenDisplay.vue'
import { elapsedMinutes, elapsedText, elapsedTone, keepUnchanged } from '../../src/kitchen/displayRules'
import {
  assignCategoryToStation,
  createKitchenStation,
  listKitchenOrders,
  setKitchenItemStatus,
  type KitchenStation,
  type KitchenStatus,
} from '../../src/kitchen'
import { createLocalSale, type SalePayload } from '../../src/pos'

const START = new Date('2026-03-01T10:00:00.000Z')

let env: FreshDatabase
let grill: KitchenStation
let bar: KitchenStation
let view: VueWrapper | null = null
const sqlite = () => env.shell.sqlite()

function sell(lines: LineFixture[], extra: Partial<SalePayload> = {}) {
  return createLocalSale(saleRequest(salePayload(lines, extra)))
}

function orderIdOf(saleId: string): string {
  return (sqlite().prepare('SELECT id FROM kitchen_orders WHERE sale_id = ?').get(saleId) as { id: string }).id
}

function itemIds(orderId: string): string[] {
  return (sqlite().prepare('SELECT id FROM kitchen_order_items WHERE kitchen_order_id = ? ORDER BY rowid').all(orderId) as Array<{ id: string }>).map(
    (r) => r.id,
  )
}

// The list of orders the display reads (not the stations, not the items).
const orderLoads = () => env.shell.calls.filter((c) => String(c.args.query ?? '').includes('FROM kitchen_orders o\n')).length

/** Holds every SQL call whose text matches until `open()`. */
function hold(matches: (query: string) => boolean) {
  let open!: () => void
  const opened = new Promise<void>((resolve) => (open = resolve))
  for (const command of ['select', 'execute']) {
    env.shell.handle(`plugin:sql|${command}`, async (args) => {
      if (matches(String(args.query))) await opened
      return env.shell.usual(`plugin:sql|${command}`, args)
    })
  }
  return open
}

async function settle(): Promise<void> {
  for (let i = 0; i < 6; i++) await flushPromises()
}

async function mountDisplay(): Promise<VueWrapper> {
  view = mount(KitchenDisplay, { attachTo: document.body, global: { plugins: [appI18n] } })
  await settle()
  return view
}

const cards = () => view!.findAll('[data-test="kitchen-order"]')
const card = (label: string) => view!.find(`[data-test="kitchen-order"][data-order="${label}"]`)
const moves = (selector: string, attribute: string) => view!.findAll(selector).map((b) => b.attributes(attribute))

async function advance(ms: number): Promise<void> {
  await vi.advanceTimersByTimeAsync(ms)
  await settle()
}

beforeEach(async () => {
  vi.useFakeTimers({ toFake: ['setInterval', 'clearInterval', 'setTimeout', 'clearTimeout', 'Date'] })
  vi.setSystemTime(START)
  vi.spyOn(console, 'log').mockImplementation(() => {})
  env = await freshDatabase()
  setAppLocale('ar')
  addCategory(sqlite(), 10, 'Grill')
  addCategory(sqlite(), 11, 'Drinks')
  addCategory(sqlite(), 12, 'Retail')
  addProduct(sqlite(), { id: 1, name: 'برجر', category: 10, stock: 50 })
  addProduct(sqlite(), { id: 2, name: 'عصير', category: 11, stock: 50 })
  addProduct(sqlite(), { id: 3, name: 'كوب', category: 12, stock: 50 })
  grill = await createKitchenStation({ name: 'الشواية', sort_order: 1 })
  bar = await createKitchenStation({ name: 'المشروبات', sort_order: 2 })
  await assignCategoryToStation(10, grill.id)
  await assignCategoryToStation(11, bar.id)
}, 30_000)
afterEach(() => {
  view?.unmount()
  view = null
  env.shell.dispose()
  vi.useRealTimers()
  vi.restoreAllMocks()
})

describe('elapsed time', () => {
  const t = appI18n.global.t
  it.each([
    ['just made', 0, '0 د', '0 min', 'good'],
    ['9 minutes 59 seconds', 9 * 60 + 59, '9 د', '9 min', 'good'],
    ['exactly 10 minutes', 10 * 60, '10 د', '10 min', 'warning'],
    ['19 minutes', 19 * 60, '19 د', '19 min', 'warning'],
    ['exactly 20 minutes', 20 * 60, '20 د', '20 min', 'alarm'],
    ['59 minutes', 59 * 60, '59 د', '59 min', 'alarm'],
    ['65 minutes', 65 * 60, '1 س 5 د', '1 h 5 min', 'alarm'],
    ['a time still to come', -300, '0 د', '0 min', 'good'],
  ])('%s', (_case, seconds, arabic, english, tone) => {
    const created = new Date(START.getTime() - seconds * 1000).toISOString()
    const minutes = elapsedMinutes(created, START.getTime())
    setAppLocale('ar')
    expect(messageText(elapsedText(minutes), t)).toBe(arabic)
    setAppLocale('en')
    expect(messageText(elapsedText(minutes), t)).toBe(english)
    expect(elapsedTone(minutes)).toBe(tone)
  })

  it.each([null, '', 'yesterday'])('is 0 minutes for an unreadable time (%j)', (created) => {
    expect(elapsedMinutes(created, START.getTime())).toBe(0)
  })

  it('moves every second from the clock, without reading the orders again', async () => {
    await sell([{ product: 1 }])
    await mountDisplay()
    const elapsed = () => card('#001').find('[data-test="order-elapsed"]')
    expect([elapsed().text(), elapsed().attributes('data-tone')]).toEqual(['0 د', 'good'])
    const loads = orderLoads()
    vi.setSystemTime(START.getTime() + 10 * 60_000)
    await advance(1000)
    expect([elapsed().text(), elapsed().attributes('data-tone')]).toEqual(['10 د', 'warning'])
    expect(orderLoads()).toBe(loads)
  })
})

describe('refresh rules', () => {
  it('polls every 2 seconds, never while a load runs, and stops when the page is left', async () => {
    await sell([{ product: 1 }])
    await mountDisplay()
    expect(orderLoads()).toBe(1)
    await advance(2000)
    expect(orderLoads()).toBe(2)

    const open = hold((q) => q.includes('FROM kitchen_orders o\n'))
    const refresh = () => view!.find('[data-test="kitchen-refresh"]')
    await advance(2000)
    expect(orderLoads()).toBe(3)
    // A poll's load does not show on the refresh button; one asked for does.
    expect([refresh().attributes('disabled'), refresh().find('.kd-hidden').text()]).toEqual([undefined, 'جاري التحديث...'])
    await refresh().trigger('click')
    expect([refresh().attributes('disabled'), refresh().find('.kd-hidden').text()]).toEqual(['', 'تحديث'])
    await advance(6000)
    expect(orderLoads()).toBe(3)
    open()
    await settle()
    expect(orderLoads()).toBe(4)
    await advance(2000)
    expect(orderLoads()).toBe(5)

    view!.unmount()
    view = null
    expect(vi.getTimerCount()).toBe(0)
    await advance(10_000)
    expect(orderLoads()).toBe(5)
  })

  it.each([
    ['an item move', '[data-test="kitchen-item"] [data-move="ready"]', 'UPDATE kitchen_order_items'],
    ['an order move', '[data-order-move="ready"]', 'UPDATE kitchen_order_items'],
  ])('does not poll while %s runs, then reloads once it is done', async (_case, button, write) => {
    await sell([{ product: 1 }])
    await mountDisplay()
    const open = hold((q) => q.startsWith(write))
    await card('#001').find(button).trigger('click')
    const before = orderLoads()
    await advance(6000)
    expect(orderLoads()).toBe(before)
    open()
    await settle()
    expect(orderLoads()).toBe(before + 1)
    expect(card('#001').attributes('data-status')).toBe('ready')
    await advance(2000)
    expect(orderLoads()).toBe(before + 2)
  })

  it('ignores a second item move while one runs, but lets an order move run beside it', async () => {
    await sell([{ product: 1 }, { product: 2 }])
    await mountDisplay()
    const itemWrites = () => env.shell.calls.filter((c) => String(c.args.query ?? '').startsWith('UPDATE kitchen_order_items')).length
    const open = hold((q) => q.startsWith('UPDATE kitchen_order_items'))
    const move = (name: string, to: string) => card('#001').find(`[data-item="${name}"] [data-move="${to}"]`)
    await move('برجر', 'start').trigger('click')
    await settle()
    expect(itemWrites()).toBe(1)
    expect(move('برجر', 'start').attributes('disabled')).toBe('')
    await move('عصير', 'start').trigger('click')
    await settle()
    expect(itemWrites()).toBe(1)
    await card('#001').find('[data-order-move="ready"]').trigger('click')
    await settle()
    expect(itemWrites()).toBe(2)
    open()
    await settle()
    expect(card('#001').attributes('data-status')).toBe('ready')
  })

  it('lets the refresh button and the filters load during a move, and shows only the filter last chosen', async () => {
    await sell([{ product: 1 }, { product: 2 }])
    await mountDisplay()
    const open = hold((q) => q.startsWith('UPDATE kitchen_order_items'))
    await card('#001').find('[data-test="kitchen-item"] [data-move="start"]').trigger('click')
    const before = orderLoads()
    await view!.find('[data-test="kitchen-refresh"]').trigger('click')
    await settle()
    expect(orderLoads()).toBe(before + 1)

    const items = () => card('#001').findAll('[data-test="kitchen-item"]').map((i) => i.attributes('data-item'))
    const forGrill = hold((q) => q.includes('FROM kitchen_orders o\n'))
    await view!.find('[data-test="station-filter"]').setValue(grill.id)
    await view!.find('[data-test="station-filter"]').setValue(bar.id)
    const forBar = hold((q) => q.includes('FROM kitchen_orders o\n'))
    forGrill()
    await settle()
    // The grill's answer came after the bar was chosen: it is not shown.
    expect(items()).toEqual(['برجر', 'عصير'])
    forBar()
    await settle()
    open()
    await settle()
    expect(items()).toEqual(['عصير'])
  })

  it('keeps the orders shown when a load fails and clears the error once one works', async () => {
    await sell([{ product: 1 }])
    await mountDisplay()
    const error = vi.spyOn(console, 'error').mockImplementation(() => {})
    env.shell.handle('plugin:sql|select', (args) => {
      if (String(args.query).includes('FROM kitchen_orders o\n')) throw 'database is locked'
      return env.shell.usual('plugin:sql|select', args)
    })
    await advance(2000)
    expect(view!.find('[data-test="kitchen-error"]').text()).toBe('database is locked')
    expect(cards()).toHaveLength(1)
    expect(error).toHaveBeenCalledWith('Load kitchen orders failed:', expect.anything())
    env.shell.handle('plugin:sql|select', (args) => env.shell.usual('plugin:sql|select', args))
    await advance(2000)
    expect(view!.find('[data-test="kitchen-error"]').exists()).toBe(false)
  })

  it('shows a failed start, and the poll still brings the orders', async () => {
    await sell([{ product: 1 }])
    const logged = vi.spyOn(console, 'error').mockImplementation(() => {})
    env.shell.handle('plugin:sql|select', (args) => {
      if (String(args.query).includes('FROM kitchen_stations')) throw ''
      return env.shell.usual('plugin:sql|select', args)
    })
    await mountDisplay()
    expect(view!.find('[data-test="kitchen-error"]').text()).toBe('تعذر تشغيل شاشة المطبخ')
    expect(logged).toHaveBeenCalledWith('Kitchen display init failed:', '')
    expect(cards()).toHaveLength(0)
    await advance(2000)
    expect(cards().map((c) => c.attributes('data-order'))).toEqual(['#001'])
  })

  it('redraws only the orders that changed', async () => {
    const [a, b] = [orderIdOf(await sell([{ product: 1 }])), orderIdOf(await sell([{ product: 2 }]))]
    const shown = await listKitchenOrders({})
    expect(keepUnchanged(shown, await listKitchenOrders({}))).toBe(shown)
    await setKitchenItemStatus(itemIds(b)[0], 'preparing')
    const next = keepUnchanged(shown, await listKitchenOrders({}))
    expect(next.map((o) => o.id)).toEqual([a, b])
    expect([next[0] === shown[0], next[1] === shown[1]]).toEqual([true, false])
  })
})

describe('order cards', () => {
  it('shows the order of a dine-in sale with its table, note, items and stations, and counts it', async () => {
    await sell([{ product: 1, qty: 2 }, { product: 2, qty: 1.5, note: 'بدون سكر' }, { product: 3 }], {
      order_type: 'dine_in', table_name: 'T4', guest_count: 3, customer_name: 'سارة',
    })
    await mountDisplay()
    const order = card('#001')
    expect(order.find('[data-test="order-status"]').text()).toBe('جديد')
    expect(order.findAll('.kd-tag').map((tag) => tag.text())).toEqual(['محلي', 'طاولة: T4', 'سارة'])
    expect(order.find('.kd-note').text()).toBe('ملاحظة: Guests: 3')
    expect(
      order.findAll('[data-test="kitchen-item"]').map((i) => [i.find('.kd-qty').text(), i.attributes('data-item'), i.find('[data-test="item-station"]').text(), i.find('[data-test="item-status"]').text()]),
    ).toEqual([
      ['2', 'برجر', 'الشواية', 'جديد'],
      ['1.50', 'عصير', 'المشروبات', 'جديد'],
    ])
    expect(order.find('.kd-item-notes').text()).toBe('بدون سكر')
    const counters = ['pending', 'preparing', 'ready', 'total'].map((k) => view!.find(`[data-test="count-${k}"] strong`).text())
    expect(counters).toEqual(['1', '0', '0', '1'])
  })

  it('names an order without reference by the end of its id', async () => {
    const id = orderIdOf(await sell([{ product: 1 }]))
    sqlite().prepare("UPDATE kitchen_orders SET reference_no = NULL WHERE id = ?").run(id)
    sqlite().prepare("INSERT INTO kitchen_orders (id, sale_id, order_type, status, created_at, updated_at) SELECT 'kord_short', sale_id, 'delivery', 'pending', created_at, updated_at FROM kitchen_orders WHERE id = ?").run(id)
    sqlite().prepare("INSERT INTO kitchen_order_items (id, kitchen_order_id, product_id, product_name, kitchen_station_id, quantity, status, created_at, updated_at) VALUES ('kitem_x', 'kord_short', 1, 'برجر', ?, 1, 'pending', 'x', 'x')").run(grill.id)
    await mountDisplay()
    expect(cards().map((c) => c.find('.kd-ref-value').text())).toEqual([id.slice(-8), 'kord_short'])
    expect(card('kord_short').find('.kd-tag-type').text()).toBe('توصيل')
  })

  it.each<[KitchenStatus, string[], string]>([
    ['pending', ['start', 'ready', 'cancel'], 'جديد'],
    ['preparing', ['ready', 'cancel'], 'تحضير'],
    ['ready', ['served', 'cancel'], 'جاهز'],
    ['served', [], 'تم'],
    ['cancelled', ['reset'], 'ملغي'],
  ])('an item %s offers %j', async (status, offered, mark) => {
    const id = orderIdOf(await sell([{ product: 1 }, { product: 2 }]))
    await setKitchenItemStatus(itemIds(id)[0], status)
    await mountDisplay()
    await view!.find('[data-test="status-filter"]').setValue('all')
    await settle()
    const item = card('#001').find(`[data-test="kitchen-item"][data-item="برجر"]`)
    expect(item.findAll('[data-move]').map((b) => b.attributes('data-move'))).toEqual(offered)
    expect(item.find('[data-test="item-status"]').text()).toBe(mark)
    expect(item.classes('kd-item-cancelled')).toBe(status === 'cancelled')
  })

  it.each<[string, KitchenStatus[], string[]]>([
    ['pending', ['pending', 'pending'], ['start', 'ready']],
    ['preparing', ['preparing', 'pending'], ['ready']],
    ['ready', ['ready', 'served'], ['served']],
    ['served', ['served', 'cancelled'], []],
    ['cancelled', ['cancelled', 'cancelled'], []],
  ])('a %s order (items %j) offers its buttons', async (status, items, offered) => {
    const id = orderIdOf(await sell([{ product: 1 }, { product: 2 }]))
    const [first, second] = itemIds(id)
    await setKitchenItemStatus(first, items[0])
    await setKitchenItemStatus(second, items[1])
    await mountDisplay()
    await view!.find('[data-test="status-filter"]').setValue('all')
    await settle()
    expect(card('#001').attributes('data-status')).toBe(status)
    expect(moves('[data-order-move]', 'data-order-move')).toEqual(offered)
  })

  it('resets a cancelled item to new with its times cleared', async () => {
    const id = orderIdOf(await sell([{ product: 1 }]))
    const [item] = itemIds(id)
    await setKitchenItemStatus(item, 'ready')
    await setKitchenItemStatus(item, 'cancelled')
    await mountDisplay()
    await view!.find('[data-test="status-filter"]').setValue('cancelled')
    await settle()
    await card('#001').find('[data-move="reset"]').trigger('click')
    await settle()
    expect(sqlite().prepare('SELECT status, started_at, ready_at, served_at FROM kitchen_order_items WHERE id = ?').get(item)).toEqual({
      status: 'pending', started_at: null, ready_at: null, served_at: null,
    })
    expect(view!.find('[data-test="kitchen-empty"]').text()).toContain('لا توجد طلبات')
  })

  it('starts only the chosen station’s items; the order stays preparing while another station waits', async () => {
    const id = orderIdOf(await sell([{ product: 1 }, { product: 2 }]))
    await mountDisplay()
    await view!.find('[data-test="station-filter"]').setValue(grill.id)
    await settle()
    await card('#001').find('[data-order-move="start"]').trigger('click')
    await settle()
    const stored = sqlite().prepare('SELECT product_name, status FROM kitchen_order_items WHERE kitchen_order_id = ? ORDER BY rowid').all(id)
    expect(stored).toEqual([{ product_name: 'برجر', status: 'preparing' }, { product_name: 'عصير', status: 'pending' }])
    expect(card('#001').attributes('data-status')).toBe('preparing')
    expect(moves('[data-order-move]', 'data-order-move')).toEqual(['ready'])
  })

  it('shows served orders, oldest first, without order buttons', async () => {
    for (const product of [1, 2, 1]) {
      const id = orderIdOf(await sell([{ product }]))
      vi.setSystemTime(Date.now() + 60_000)
      if (product === 1) await setKitchenItemStatus(itemIds(id)[0], 'served')
    }
    await mountDisplay()
    await view!.find('[data-test="status-filter"]').setValue('served')
    await settle()
    expect(cards().map((c) => c.attributes('data-order'))).toEqual(['#001', '#003'])
    expect(view!.findAll('[data-order-move]')).toHaveLength(0)
    expect(view!.find('[data-test="count-total"] strong').text()).toBe('2')
  })

  it('shows nothing before the first load, then the empty state, which stays through the polls', async () => {
    const open = hold((q) => q.includes('FROM kitchen_orders o\n'))
    await mountDisplay()
    expect(view!.find('[data-test="kitchen-empty"]').exists()).toBe(false)
    open()
    await settle()
    const empty = view!.find('[data-test="kitchen-empty"]')
    expect([empty.find('strong').text(), empty.find('span').text()]).toEqual(['لا توجد طلبات', 'الطلبات الجديدة ستظهر هنا تلقائيًا.'])
    const slow = hold((q) => q.includes('FROM kitchen_orders o\n'))
    await advance(2000)
    expect(view!.find('[data-test="kitchen-empty"]').exists()).toBe(true)
    slow()
  })
})
