import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import {
  BAD_ENVIRONMENT_DATA,
  BAD_REGISTRATION_DATA,
  INVALID_ENVIRONMENT,
  INVOICE_REFERENCE_REQUIRED,
  INVOICE_WITHOUT_ITEMS,
  NO_INVOICE_DATA,
  OTP_REQUIRED,
  ZATCA_PATHS,
  loadZatcaSettings,
  registerZatcaDevice,
  resetZatcaRegistration,
  setZatcaEnvironment,
  storeZatcaReply,
  submitInvoiceToZatca,
  type ZatcaInvoice,
} from '../../src/documents'
import { connectivityNotice } from '../../src/frame/connectivity'
import { IDENTITY, registerAtFake, zatcaEnv, type ZatcaEnv } from './zatcaFixture'

let env: ZatcaEnv
beforeEach(async () => {
  env = await zatcaEnv()
})
afterEach(async () => {
  vi.restoreAllMocks()
  await env.dispose()
})

const invoice = (extra: Partial<ZatcaInvoice> = {}): ZatcaInvoice => ({
  reference_no: 'INV-000001',
  timestamp: '2026-01-01T10:00:00.000Z',
  total_amount: 11.5,
  vat_amount: 1.5,
  buyer_name: '',
  buyer_address: '',
  buyer_tax_number: '',
  buyer_city: '',
  buyer_state: '',
  buyer_postal: '',
  buyer_building_no: '',
  items: [{ product_id: 1, name: 'قهوة', quantity: 1, price: 10, vat: 1.5, discount: 0 }],
  ...extra,
})

describe('ZATCA calls', () => {
  it('post JSON to the origin of serverApiBase, port kept, with the installation credentials', async () => {
    env.sqlite
      .prepare(
        `INSERT INTO auth_session (token, user_id, user_name, tenant_id, domain, created_at, updated_at)
         VALUES ('till-token', 1, 'Admin', 'offline', 'offline.invalid', 'now', 'now')`,
      )
      .run()
    await setZatcaEnvironment(' Production ')
    const [request] = env.fake.posts(ZATCA_PATHS.environment)
    expect(request.body).toEqual({ environment: 'production' })
    expect(request.headers).toMatchObject({
      'content-type': 'application/json',
      accept: 'application/json',
      authorization: 'Bearer till-token',
      'x-tenant-domain': 'offline.invalid',
      host: `127.0.0.1:${env.fake.port}`,
    })
    expect((await loadZatcaSettings()).zatca_environment).toBe('production')
  })

  it.each([
    ['an unknown environment', () => setZatcaEnvironment('test'), INVALID_ENVIRONMENT],
    ['an OTP of spaces', () => registerZatcaDevice({ ...IDENTITY, otp: '   ' }), OTP_REQUIRED],
    ['an invoice without reference', () => submitInvoiceToZatca(invoice({ reference_no: ' ' })), INVOICE_REFERENCE_REQUIRED],
    ['an invoice without lines', () => submitInvoiceToZatca(invoice({ items: [] })), INVOICE_WITHOUT_ITEMS],
  ])('refuse %s before any request', async (_case, call, text) => {
    await expect(call()).rejects.toThrow(text)
    expect(env.fake.requests).toEqual([])
  })

  it.each([
    ['an empty body', { status: 500, body: '' }, 'السيرفر أعاد استجابة فارغة (500)'],
    ['a body that is not JSON', { status: 502, body: '<html>Bad gateway</html>' }, 'السيرفر أعاد استجابة غير JSON (502)'],
    ['success false with a message', { body: { success: false, message: 'رمز OTP منتهي', error: 'expired' } }, 'رمز OTP منتهي'],
    ['success false with an error only', { body: { success: false, error: 'OTP expired' } }, 'OTP expired'],
    ['a status outside 2xx that names nothing', { status: 422, body: { success: true } }, 'تعذر تسجيل جهاز ZATCA'],
    ['a success without data', { body: { success: true, message: 'ok' } }, BAD_REGISTRATION_DATA],
  ])('fail on %s and change no setting', async (_case, reply, text) => {
    const before = env.zatcaRows()
    env.fake.script(ZATCA_PATHS.register, reply)
    await expect(registerZatcaDevice({ ...IDENTITY, otp: '111222' })).rejects.toThrow(text)
    expect(env.zatcaRows()).toEqual(before)
  })

  it.each([
    ['environment', ZATCA_PATHS.environment, () => setZatcaEnvironment('simulation'), BAD_ENVIRONMENT_DATA],
    ['invoice', ZATCA_PATHS.invoice, () => submitInvoiceToZatca(invoice()), NO_INVOICE_DATA],
  ])('fail the %s call on a reply without data', async (_case, path, call, text) => {
    env.fake.script(path, { body: { success: true } })
    await expect(call()).rejects.toThrow(text)
  })

  it('register the device with the OTP trimmed, never storing it', async () => {
    await registerZatcaDevice({ ...IDENTITY, country: '', otp: ' 987654 ' })
    const [request] = env.fake.posts(ZATCA_PATHS.register)
    expect(request.body).toEqual({ ...IDENTITY, country: 'SA', otp: '987654' })
    const settings = await loadZatcaSettings()
    expect(settings).toMatchObject({ ...IDENTITY, zatca_registered: true, zatca_enabled: true, zatca_environment: 'sandbox' })
    expect(settings.zatca_device_uuid).toBe(env.fake.device().uuid)
    const everyValue = env.sqlite.prepare('SELECT key, value FROM app_settings').all() as Array<{ value: string | null }>
    expect(everyValue.filter((row) => String(row.value).includes('987654'))).toEqual([])
  })

  it('reset the registration and keep the identity', async () => {
    await registerAtFake()
    await resetZatcaRegistration()
    expect(env.fake.posts(ZATCA_PATHS.reset)[0].body).toEqual({ confirm: true })
    expect(await loadZatcaSettings()).toMatchObject({
      ...IDENTITY,
      zatca_registered: false,
      zatca_enabled: false,
      zatca_device_uuid: '',
      zatca_environment: 'sandbox',
    })
  })

  it('show the connectivity notice and pass the fetch failure on when offline', async () => {
    await env.fake.close()
    vi.spyOn(navigator, 'onLine', 'get').mockReturnValue(false)
    const failure = await setZatcaEnvironment('sandbox').catch((error: unknown) => error)
    expect(String(failure)).toContain('ECONNREFUSED')
    expect(connectivityNotice).toMatchObject({
      visible: true,
      service: 'zatca',
      message: 'تغيير بيئة ZATCA يحتاج إلى اتصال بالإنترنت.',
    })
  })

  it('end a call that gets no answer after the time-out setting', async () => {
    env.sqlite
      .prepare("INSERT INTO app_settings (key, value, created_at, updated_at) VALUES ('zatca_request_timeout_ms', '500', 'now', 'now')")
      .run()
    env.fake.script(ZATCA_PATHS.environment, { hang: true })
    await expect(setZatcaEnvironment('sandbox')).rejects.toThrow('انتهت مهلة انتظار رد خدمة ZATCA (0.5 ثانية)')
    expect(connectivityNotice.visible).toBe(false)
  })
})

describe('storing a registration reply', () => {
  const stored = () => loadZatcaSettings()

  it('keeps the stored value of a field the reply leaves out, and empties the name and tax number', async () => {
    await storeZatcaReply({ ...IDENTITY, country: 'AE', zatca_registered: true, zatca_device_uuid: 'd-1', zatca_environment: 'simulation' })
    await storeZatcaReply({ city: 'جدة', zatca_registered: true, zatca_device_uuid: 'd-2' })
    expect(await stored()).toEqual({
      ...IDENTITY,
      business_name: '',
      tax_number: '',
      city: 'جدة',
      country: 'AE',
      zatca_registered: true,
      zatca_enabled: true,
      zatca_device_uuid: 'd-2',
      zatca_environment: '',
    })
  })

  it('stores SA as the country when neither the reply nor the store has one', async () => {
    env.sqlite.prepare("INSERT INTO app_settings (key, value, created_at, updated_at) VALUES ('zatca_country', '', 'now', 'now')").run()
    await storeZatcaReply({ zatca_registered: false })
    expect((await stored()).country).toBe('SA')
  })

  it.each([['true'], [1], [null], [undefined]])('does not register the device for zatca_registered %j', async (flag) => {
    await storeZatcaReply({ ...IDENTITY, zatca_registered: flag, zatca_device_uuid: 'd-1' })
    expect(await stored()).toMatchObject({ zatca_registered: false, zatca_enabled: false })
    expect(env.zatcaRows()).toMatchObject({ zatca_registered: '0', zatca_enabled: '0' })
  })
})
