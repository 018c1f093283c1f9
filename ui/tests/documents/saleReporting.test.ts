import { afterEach, beforeEach, describe, expect, it } from 'vitest'
import {
  LOCAL_REFERENCE_MISSING,
  ZATCA_PATHS,
  countFailedSyncSales,
  countPendingSyncSales,
  getLastSyncedSale,
  saleZatcaStatements,
  submitSaleToZatca,
} from '../../src/documents'
import { createLocalSale, createLocalSaleRecord, getLocalSale } from '../../src/pos'
import { addProduct, salePayload, saleRequest } from '../pos/catalogue'
import { registerAtFake, zatcaEnv, type ZatcaEnv } from './zatcaFixture'

let env: ZatcaEnv
beforeEach(async () => {
  env = await zatcaEnv()
  addProduct(env.sqlite, { id: 1, name: 'قهوة عربية' })
  addProduct(env.sqlite, { id: 2, name: 'كعك' })
  addProduct(env.sqlite, { id: 3, name: 'ماء' })
})
afterEach(async () => {
  await env.dispose()
})

const invoicePosts = () => env.fake.posts(ZATCA_PATHS.invoice)

function addCustomer(): number {
  const payload = { id: 7, name: 'اسم قديم', tax_no: '300000000000003', address: 'شارع التحلية', city: 'جدة', postal: '23411', building_no: '8800' }
  env.sqlite
    .prepare('INSERT INTO customers (id, name, phone, email, payload, updated_at) VALUES (7, ?, ?, NULL, ?, ?)')
    .run('شركة البحر', '0500000000', JSON.stringify(payload), 'now')
  return 7
}

// Three lines: a stored tax, a tax worked out from the rate after a discount, and a third.
async function fixtureSale(customerId: number | null = null): Promise<string> {
  const payload = salePayload([{ product: 1, qty: 1, price: 10 }, { product: 2, qty: 2, price: 10 }, { product: 3, qty: 1, price: 5 }], {
    customer_id: customerId,
    grand_total: 37.456,
  })
  payload.tax = [1.5, 0, 0.75]
  payload.discount = [0, 2, 0]
  return createLocalSale(saleRequest(payload))
}

const zatcaColumns = async (id: string) => {
  const sale = (await getLocalSale(id))!
  return {
    zatca_status: sale.zatca_status,
    zatca_qr: sale.zatca_qr,
    zatca_response: sale.zatca_response,
    zatca_invoice_hash: sale.zatca_invoice_hash,
    zatca_icv: sale.zatca_icv,
    zatca_submitted_at: sale.zatca_submitted_at,
    zatca_last_error: sale.zatca_last_error,
  }
}

describe('reporting a sale', () => {
  it.each(['0', 'true', ''])('with the flag stored as %j reporting is off and the sale is marked not_required', async (flag) => {
    const id = await fixtureSale()
    env.sqlite.prepare("UPDATE sales SET zatca_status = 'pending' WHERE id = ?").run(id)
    env.sqlite
      .prepare("INSERT INTO app_settings (key, value, created_at, updated_at) VALUES ('zatca_enabled', ?, '', '') ON CONFLICT(key) DO UPDATE SET value = excluded.value")
      .run(flag)
    expect(await submitSaleToZatca(id)).toBe(false)
    expect((await zatcaColumns(id)).zatca_status).toBe('not_required')
    expect(env.fake.requests).toEqual([])
  })

  it('with reporting off marks it not_required and sends nothing, even for an unknown id', async () => {
    const id = await fixtureSale()
    expect(await submitSaleToZatca(id)).toBe(false)
    await submitSaleToZatca('no-such-sale')
    expect((await zatcaColumns(id)).zatca_status).toBe('not_required')
    expect(env.fake.requests).toEqual([])
  })

  // The settings read and the mark may ride in the sale's own batch: the answer and the row are
  // the same as by a call of their own, and no further call is made while reporting is off.
  it.each([
    ['off', false, 'not_required', 0],
    ['registered', true, 'reported', 1],
  ] as const)('with reporting %s, the read and mark taken with the sale answer the same', async (_, registered, status, posts) => {
    if (registered) await registerAtFake()
    const sale = await createLocalSaleRecord(saleRequest(salePayload([{ product: 1 }])), { alongside: saleZatcaStatements })
    expect(sale.alongside).toHaveLength(2)
    const callsBefore = env.shell.calls.length
    expect(await submitSaleToZatca(sale.id, sale.alongside)).toBe(registered)
    if (!registered) expect(env.shell.calls.length).toBe(callsBefore)
    expect((await getLocalSale(sale.id))!.zatca_status).toBe(status)
    expect(invoicePosts()).toHaveLength(posts)
  })

  it('sends the invoice record of the sale and its customer, and stores what the service reported', async () => {
    await registerAtFake()
    const id = await fixtureSale(addCustomer())
    await submitSaleToZatca(id)

    const [request] = invoicePosts()
    const sale = (await getLocalSale(id))!
    const reference = JSON.parse(sale.payload).reference_no
    expect(request.body).toEqual({
      device_uuid: env.fake.device().uuid,
      invoice: {
        reference_no: reference,
        timestamp: sale.created_at,
        total_amount: 37.456,
        vat_amount: 4.95,
        buyer_name: 'شركة البحر',
        buyer_address: 'شارع التحلية',
        buyer_tax_number: '300000000000003',
        buyer_city: 'جدة',
        buyer_state: '',
        buyer_postal: '23411',
        buyer_building_no: '8800',
        items: [
          { product_id: 1, name: 'قهوة عربية', quantity: 1, price: 10, vat: 1.5, discount: 0 },
          { product_id: 2, name: 'كعك', quantity: 2, price: 10, vat: 2.7, discount: 2 },
          { product_id: 3, name: 'ماء', quantity: 1, price: 5, vat: 0.75, discount: 0 },
        ],
      },
    })

    const reply = env.fake.device()
    const stored = await zatcaColumns(id)
    expect(stored).toMatchObject({ zatca_status: 'reported', zatca_icv: reply.counter, zatca_last_error: null })
    expect(stored.zatca_qr).toMatch(/^[A-Za-z0-9+/]+=*$/)
    expect(JSON.parse(stored.zatca_response!)).toMatchObject({ status: 'REPORTED', icv: 1 })
    expect(stored.zatca_invoice_hash).toBe(JSON.parse(stored.zatca_response!).pih)
    expect(stored.zatca_submitted_at).toBe(sale.updated_at)
  })

  it('sends the rounded sum of the rounded line VAT values', async () => {
    await registerAtFake()
    const payload = salePayload([{ product: 1 }, { product: 2 }, { product: 3 }])
    payload.tax = [1.111, 2.224, 3.331]
    await submitSaleToZatca(await createLocalSale(saleRequest(payload)))
    const invoice = (invoicePosts()[0].body as { invoice: { vat_amount: number; items: Array<{ vat: number }> } }).invoice
    expect(invoice.items.map((item) => item.vat)).toEqual([1.11, 2.22, 3.33])
    expect(invoice.vat_amount).toBe(6.66)
  })

  it.each([
    ['" cleared "', ' cleared ', 'reported', null],
    ['"reported"', 'reported', 'reported', null],
    ['"ERROR"', 'ERROR', 'pending', 'ZATCA status: ERROR'],
    ['no status', null, 'pending', 'ZATCA status: UNKNOWN'],
  ])('stores a reply with %s as %s', async (_case, status, expected, lastError) => {
    await registerAtFake()
    env.fake.script(ZATCA_PATHS.invoice, {
      body: { success: true, data: { zatca_response: status, qr_code: 'QR-TEXT', invoice_hash: 'H1', invoice_counter_number: 9, full_response: null } },
    })
    const id = await fixtureSale()
    await submitSaleToZatca(id)
    const stored = await zatcaColumns(id)
    expect(stored).toMatchObject({ zatca_status: expected, zatca_last_error: lastError })
    if (expected === 'reported') {
      expect(stored).toMatchObject({ zatca_qr: 'QR-TEXT', zatca_invoice_hash: 'H1', zatca_icv: 9 })
      // Without a full answer the whole result is kept.
      expect(JSON.parse(stored.zatca_response!)).toMatchObject({ zatca_response: status, qr_code: 'QR-TEXT', invoice_counter_number: 9 })
    } else {
      expect(stored).toMatchObject({ zatca_qr: null, zatca_response: null, zatca_invoice_hash: null, zatca_icv: null })
    }
  })

  it.each([
    ['a refusal of the service', { status: 403, body: { success: false, message: 'الجهاز غير مسجل' } }, 'الجهاز غير مسجل'],
    ['a body that is not JSON', { status: 502, body: 'Bad gateway' }, 'السيرفر أعاد استجابة غير JSON (502)'],
  ])('leaves the sale pending with the text of %s', async (_case, reply, text) => {
    await registerAtFake()
    env.fake.script(ZATCA_PATHS.invoice, reply)
    const id = await fixtureSale()
    await expect(submitSaleToZatca(id)).resolves.toBe(true)
    expect(await zatcaColumns(id)).toMatchObject({ zatca_status: 'pending', zatca_last_error: text, zatca_qr: null })
  })

  it('leaves the sale pending with the time-out text when the service never answers', async () => {
    await registerAtFake()
    env.sqlite
      .prepare("INSERT INTO app_settings (key, value, created_at, updated_at) VALUES ('zatca_request_timeout_ms', '500', 'now', 'now')")
      .run()
    env.fake.script(ZATCA_PATHS.invoice, { hang: true })
    const id = await fixtureSale()
    await submitSaleToZatca(id)
    expect(await zatcaColumns(id)).toMatchObject({ zatca_status: 'pending', zatca_last_error: 'انتهت مهلة انتظار رد خدمة ZATCA (0.5 ثانية)' })
  })

  it('throws for a sale without reference and leaves it as stored', async () => {
    await registerAtFake()
    const id = await fixtureSale()
    env.sqlite.prepare("UPDATE sales SET payload = json_remove(payload, '$.reference_no') WHERE id = ?").run(id)
    await expect(submitSaleToZatca(id)).rejects.toThrow(LOCAL_REFERENCE_MISSING)
    expect((await zatcaColumns(id)).zatca_status).toBe('not_required')
    expect(invoicePosts()).toEqual([])
  })
})

describe('sale readers', () => {
  it('count no pending or failed sale and find no synced one among local sales', async () => {
    await fixtureSale()
    expect(await countPendingSyncSales()).toBe(0)
    expect(await countFailedSyncSales()).toBe(0)
    expect(await getLastSyncedSale('t1', 'shop.test')).toBeNull()
  })

  it('find the latest sale kept on the server for the tenant and domain', async () => {
    const [older, newer, other] = [await fixtureSale(), await fixtureSale(), await fixtureSale()]
    const mark = env.sqlite.prepare('UPDATE sales SET server_id = ?, synced_at = ?, tenant_id = ?, sync_status = ? WHERE id = ?')
    mark.run(1, '2026-01-01T10:00:00Z', 't1', 'synced', older)
    mark.run(2, '2026-01-02T10:00:00Z', 't1', 'synced', newer)
    mark.run(3, '2026-01-03T10:00:00Z', 't2', 'pending', other)
    expect((await getLastSyncedSale('t1', 'shop.test'))?.id).toBe(newer)
    expect(await countPendingSyncSales()).toBe(1)
  })
})
