// The sale screen mounted in the real app over a real SQLite, with a product of stock 3 (Tea, id
// 1, code TEA-1, barcode 628001) and a service (Repair, id 2), both at 10.00; and the small
// helpers the screen's tests drive it with.
import { expect, vi } from 'vitest'
import type { VueWrapper } from '@vue/test-utils'
import { freshDatabase, type FreshDatabase } from '../support/database'
import { mountApp } from '../frame/mountApp'
import { until } from '../support/until'
import { setAppLocale } from '../../src/frame/i18n/appI18n'
import { addProduct } from './catalogue'
// The screen is compiled when this file loads rather than on the first mount: on a loaded machine
// that compilation alone can outlast a hook's time.
import '../../src/pos/pages/PosView.vue'

export interface MountedSaleScreen {
  env: FreshDatabase
  wrapper: VueWrapper
  sqlite: () => ReturnType<FreshDatabase['shell']['sqlite']>
  count: (table: string) => number
  until: (check: () => boolean) => Promise<void>
  find: VueWrapper['find']
  text: (selector: string) => string
  /** A key pressed on `target` (the window by default), as the keyboard sends it. */
  press: (key: string, target?: EventTarget) => void
  quantity: (id: number) => string
  keypad: (key: string) => Promise<void>
  scan: (code: string) => Promise<void>
  unmount: () => void
}

export async function mountSaleScreen(): Promise<MountedSaleScreen> {
  const env = await freshDatabase()
  vi.spyOn(console, 'log').mockImplementation(() => {})
  vi.spyOn(console, 'error').mockImplementation(() => {})
  setAppLocale('ar')
  const db = env.shell.sqlite()
  db.exec(`INSERT INTO local_users (id, name, username, pin_hash, role, is_active, created_at, updated_at)
           VALUES (1, 'Sara', 'sara', 'x', 'admin', 1, '', '')`)
  db.exec(`INSERT INTO auth_session (token, user_id, user_name, tenant_id, domain, created_at, updated_at)
           VALUES ('tok', 1, 'Sara', 'offline', 'offline.invalid', '', '')`)
  db.exec(`INSERT INTO app_settings (key, value, created_at, updated_at)
           VALUES ('printer_auto_print', '0', '', ''), ('printer_open_cash_drawer', '0', '', '')`)
  addProduct(db, { id: 1, name: 'Tea', stock: 3 })
  db.prepare("UPDATE products SET payload = json_set(payload, '$.code', 'TEA-1', '$.barcode', '628001', '$.price', 10) WHERE id = 1").run()
  addProduct(db, { id: 2, name: 'Repair', type: 'service', stock: null })
  db.prepare("UPDATE products SET payload = json_set(payload, '$.price', 10) WHERE id = 2").run()
  const { wrapper } = await mountApp('/pos')
  const find = ((selector: string) => wrapper.find(selector)) as VueWrapper['find']
  const text = (selector: string) => (find(selector).exists() ? find(selector).text() : '')
  const screen: MountedSaleScreen = {
    env,
    wrapper,
    sqlite: () => env.shell.sqlite(),
    count: (table) => (env.shell.sqlite().prepare(`SELECT COUNT(*) AS n FROM ${table}`).get() as { n: number }).n,
    until,
    find,
    text,
    press: (key, target = window) => void target.dispatchEvent(new KeyboardEvent('keydown', { key, cancelable: true, bubbles: true })),
    quantity: (id) => text(`[data-line="${id}"] [data-test="line-quantity"]`),
    keypad: async (key) => {
      await find(`[data-test="keypad"] [data-key="${key}"]`).trigger('click')
    },
    scan: async (code) => {
      const field = find('[data-test="product-search"]')
      await field.setValue(code)
      await field.trigger('keydown', { key: 'Enter' })
    },
    unmount: () => {
      wrapper.unmount()
      vi.restoreAllMocks()
      env.shell.dispose()
    },
  }
  await until(() => find('[data-product="1"]').exists())
  expect(find('[data-product="2"]').exists()).toBe(true)
  return screen
}
