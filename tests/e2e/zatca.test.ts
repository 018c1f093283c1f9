// ZATCA reporting against the real program in loopback mode, with the loopback fake of the maker's
// service as its serverApiBase: choose the environment and register the device on the settings
// page, then store sales with the page's own services and report them while the fake answers,
// while it is stopped, and while it never answers.
import { rmSync } from 'node:fs'
import { afterAll, beforeAll, describe, expect, it } from 'vitest'
import type { Page } from 'playwright-core'
import { startApp, type App } from './support/app'
import { buildPageWith, routePage } from './documents/pageBundle'
import { startZatcaFake, ZATCA_FAKE_PATHS, type ZatcaFake } from '../fakes/zatcaApi.mjs'
import type { PageServices } from '../../ui/tests/documents/browser/pageWithServices'
import { DATABASE_URL } from '../../ui/src/data/database'

const DB = DATABASE_URL
const OTP = '482913'

let app: App
let page: Page
let fake: ZatcaFake
let bundle = ''

function sql<T>(query: string, values: unknown[] = []): Promise<T[]> {
  return app.invoke<T[]>('plugin:sql|select', { db: DB, query, values })
}

async function run(query: string, values: unknown[] = []): Promise<void> {
  await app.invoke('plugin:sql|execute', { db: DB, query, values })
}

async function signInAdmin(): Promise<void> {
  await page.waitForFunction(() => window.location.hash.startsWith('#/setup'))
  await run(
    `INSERT INTO local_users (name, username, pin_hash, role, is_active, created_at, updated_at)
     VALUES ('Admin', 'admin', 'unused', 'admin', 1, 'now', 'now')`,
  )
  await run(
    `INSERT INTO auth_session (token, user_id, user_name, tenant_id, domain, created_at, updated_at)
     VALUES ('standalone-till-mode1', 1, 'Admin', 'offline', 'offline.invalid', 'now', 'now')`,
  )
  await run(
    `INSERT INTO products (id, name, category_id, payload, updated_at) VALUES (1, 'قهوة عربية', NULL, ?, 'now')`,
    [JSON.stringify({ id: 1, name: 'قهوة عربية', type: 'standard' })],
  )
  await run(
    `INSERT INTO product_warehouses (product_id, warehouse_id, quantity, created_at, updated_at)
     VALUES (1, 1, 100, 'now', 'now')`,
  )
}

/** Stores a one-line sale with the page's own service, reports it, and answers the stored row. */
async function sellAndReport(): Promise<Record<string, unknown>> {
  return page.evaluate(async () => {
    const services = (window as unknown as { __zatcaE2e: PageServices }).__zatcaE2e
    const id = await services.createLocalSale({
      tenant_id: 'offline',
      domain: 'offline.invalid',
      payload: {
        product_id: [1], qty: [2], net_unit_price: [10], discount: [0], tax_rate: [15], tax: [3], subtotal: [20],
        warehouse_id: 1, customer_id: null, order_type: 'takeaway', total_qty: 2, total_price: 20, grand_total: 23,
        paid_amount: 23, sale_status: 1, payment_status: 4, payment_mode: 'Cash',
      },
    })
    await services.submitSaleToZatca(id)
    return (await services.getLocalSale(id)) as unknown as Record<string, unknown>
  })
}

beforeAll(async () => {
  ;[bundle, fake] = await Promise.all([buildPageWith('tests/documents/browser/pageWithServices.ts'), startZatcaFake()])
  app = await startApp({ env: { ZELVORA_SERVER_API_BASE: `${fake.url}/api` } })
  page = app.page
  page.on('dialog', (dialog) => void dialog.accept())
  await routePage(page, app.origin, bundle)
  await page.reload()
  await page.waitForFunction(() => (window as unknown as { __zatcaE2e?: unknown }).__zatcaE2e !== undefined)
  await signInAdmin()
})

afterAll(async () => {
  await app?.stop()
  await fake?.close()
  if (bundle) rmSync(bundle, { recursive: true, force: true })
})

describe('ZATCA reporting through the real program', () => {
  it('sets the environment and registers the device on the settings page without keeping the OTP', async () => {
    await page.evaluate(() => {
      window.location.hash = '#/settings'
    })
    await page.waitForSelector('[data-test="zatca-registration"]')
    await page.selectOption('[name="zatca_environment"]', 'simulation')
    await page.click('[data-test="zatca-save-environment"]')
    await page.waitForSelector('[data-test="zatca-success"]')
    expect(await page.textContent('[data-test="zatca-success"]')).toBe('تم تحديث بيئة ZATCA بنجاح')

    const identity: Record<string, string> = {
      business_name: 'مؤسسة الورد', tax_number: '310122393500003', commercial_registration: '1010010000',
      business_address: 'طريق الملك فهد', building_number: '1234', plot_identification: '5678',
      district: 'العليا', city: 'الرياض', postal_code: '12211',
    }
    for (const [field, value] of Object.entries(identity)) await page.fill(`[name="zatca_${field}"]`, value)
    await page.fill('[name="zatca_otp"]', OTP)
    await page.click('[data-test="zatca-register"]')
    await page.waitForSelector('[data-test="zatca-registered"]')
    expect(await page.textContent('[data-test="zatca-success"]')).toBe('تم تسجيل جهاز ZATCA بنجاح')
    expect(await page.textContent('[data-test="zatca-current-environment"]')).toContain('simulation')

    const [registration] = fake.posts(ZATCA_FAKE_PATHS.register)
    expect(registration.body).toMatchObject({ ...identity, country: 'SA', otp: OTP })
    expect(registration.headers.origin).toBe(app.origin)
    const values = await sql<{ key: string; value: string | null }>('SELECT key, value FROM app_settings')
    expect(values.filter((row) => String(row.value).includes(OTP))).toEqual([])
    expect(Object.fromEntries(values.filter((row) => row.key.startsWith('zatca_')).map((row) => [row.key, row.value]))).toMatchObject({
      zatca_registered: '1',
      zatca_enabled: '1',
      zatca_environment: 'simulation',
      zatca_device_uuid: fake.device().uuid,
    })
  })

  it('reports a sale and keeps the QR text of the service', async () => {
    const sale = await sellAndReport()
    const [report] = fake.posts(ZATCA_FAKE_PATHS.invoice)
    const answered = report.reply!.body as { data: { qr_code: string; invoice_counter_number: number } }
    expect(sale).toMatchObject({
      zatca_status: 'reported',
      zatca_qr: answered.data.qr_code,
      zatca_icv: answered.data.invoice_counter_number,
      zatca_last_error: null,
    })
    expect(report.body).toMatchObject({ device_uuid: fake.device().uuid, invoice: { total_amount: 23, vat_amount: 3 } })
  })

  it('leaves a sale pending and shows the connectivity notice while the service is unreachable', async () => {
    await fake.close()
    const sale = await sellAndReport()
    expect(sale).toMatchObject({ zatca_status: 'pending', zatca_qr: null })
    expect(String(sale.zatca_last_error)).toMatch(/fetch/i)
    const notice = await page.waitForSelector('[data-test="connectivity-notice"]')
    expect(await notice.textContent()).toContain('إرسال الفاتورة إلى ZATCA Phase 2 يحتاج إلى اتصال بالإنترنت.')
  })

  it('ends a report that gets no answer after the time-out and leaves the sale pending', async () => {
    fake = await startZatcaFake({ port: fake.port })
    fake.script(ZATCA_FAKE_PATHS.invoice, { hang: true })
    await run(
      `INSERT INTO app_settings (key, value, created_at, updated_at) VALUES ('zatca_request_timeout_ms', '1500', 'now', 'now')`,
    )
    const sale = await sellAndReport()
    expect(sale).toMatchObject({ zatca_status: 'pending', zatca_last_error: 'انتهت مهلة انتظار رد خدمة ZATCA (1.5 ثانية)' })
    expect(fake.posts(ZATCA_FAKE_PATHS.invoice)).toHaveLength(1)
  })
})
