import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { mount, type VueWrapper } from '@vue/test-utils'
import ZatcaSettingsSection from '../../src/documents/components/ZatcaSettingsSection.vue'
import { presetEnvironment } from '../../src/documents/components/zatcaSectionForm'
import { ZATCA_PATHS, loadZatcaSettings } from '../../src/documents'
import { appI18n, setAppLocale } from '../../src/frame/i18n/appI18n'
import { until } from '../support/until'
import { IDENTITY, registerAtFake, zatcaEnv, type ZatcaEnv } from './zatcaFixture'

let env: ZatcaEnv
let section: VueWrapper

beforeEach(async () => {
  env = await zatcaEnv()
  setAppLocale('ar')
})
afterEach(async () => {
  section?.unmount()
  vi.unstubAllGlobals()
  await env.dispose()
})

async function mountSection(): Promise<void> {
  section = mount(ZatcaSettingsSection, { global: { plugins: [appI18n] } })
  await until(() => section.find('[data-test="zatca-registration"], [data-test="zatca-registered"]').exists())
}

const el = (selector: string) => section.find(selector)
const input = (field: string) => el(`[name="zatca_${field}"]`)
const text = (selector: string) => el(selector).text()
const settled = () => until(() => !el('.z-spinner').exists() && (el('[data-test="zatca-success"]').exists() || el('[data-test="zatca-error"]').exists()))

async function fillIdentity(): Promise<void> {
  for (const [field, value] of Object.entries(IDENTITY)) {
    if (field !== 'country') await input(field).setValue(` ${value} `)
  }
}

describe('ZATCA settings section', () => {
  it.each([
    [' Production ', 'production'],
    ['simulation', 'simulation'],
    ['', 'sandbox'],
    ['staging', 'sandbox'],
  ])('shows the stored environment %j as %s', (stored, shown) => {
    expect(presetEnvironment(stored)).toBe(shown)
  })

  it('saves the chosen environment', async () => {
    await mountSection()
    await input('environment').setValue('simulation')
    await el('[data-test="zatca-save-environment"]').trigger('click')
    await settled()
    expect(text('[data-test="zatca-success"]')).toBe('تم تحديث بيئة ZATCA بنجاح')
    expect(env.fake.posts(ZATCA_PATHS.environment)[0].body).toEqual({ environment: 'simulation' })
    expect((await loadZatcaSettings()).zatca_environment).toBe('simulation')
  })

  it('registers only a complete form, with every field trimmed, and empties the OTP', async () => {
    await mountSection()
    expect((input('country').element as HTMLInputElement).readOnly).toBe(true)
    await input('otp').setValue('123456')
    expect(el('[data-test="zatca-register"]').attributes('disabled')).toBeDefined()
    await input('otp').trigger('keydown', { key: 'Enter' })
    expect(text('[data-test="zatca-error"]')).toBe('أكمل بيانات المنشأة ورمز OTP أولًا')
    expect(env.fake.requests).toEqual([])

    await fillIdentity()
    expect(el('[data-test="zatca-register"]').attributes('disabled')).toBeUndefined()
    await input('otp').trigger('keydown', { key: 'Enter' })
    await until(() => el('[data-test="zatca-registered"]').exists())
    expect(env.fake.posts(ZATCA_PATHS.register)[0].body).toEqual({ ...IDENTITY, otp: '123456' })
    expect(text('[data-test="zatca-success"]')).toBe('تم تسجيل جهاز ZATCA بنجاح')
    expect(text('[data-test="zatca-current-environment"]')).toBe('البيئة الحالية: sandbox')
    expect(el('[data-test="zatca-locked"]').exists()).toBe(true)
    expect(el('[data-test="zatca-save-environment"]').attributes('disabled')).toBeDefined()
    expect(input('otp').exists()).toBe(false)
  })

  it('shows the service refusal as plain text and empties the OTP', async () => {
    env.fake.script(ZATCA_PATHS.register, { status: 400, body: { success: false, message: '<b>رمز OTP غير صحيح</b>' } })
    await mountSection()
    await fillIdentity()
    await input('otp').setValue('999999')
    await el('[data-test="zatca-register"]').trigger('click')
    await settled()
    expect(text('[data-test="zatca-error"]')).toBe('<b>رمز OTP غير صحيح</b>')
    expect(el('[data-test="zatca-error"] b').exists()).toBe(false)
    expect((input('otp').element as HTMLInputElement).value).toBe('')
  })

  it('keeps what was typed after a failed registration or environment save; only the OTP is emptied', async () => {
    env.fake.script(ZATCA_PATHS.register, { status: 400, body: { success: false, message: 'رمز OTP غير صحيح' } })
    env.fake.script(ZATCA_PATHS.environment, { status: 500, body: { success: false, message: 'الخدمة متوقفة' } })
    await mountSection()
    await fillIdentity()
    const typed = () => Object.keys(IDENTITY).filter((f) => f !== 'country').map((f) => (input(f).element as HTMLInputElement).value)
    const asTyped = typed()
    await input('otp').setValue('999999')
    await el('[data-test="zatca-register"]').trigger('click')
    await settled()
    expect(text('[data-test="zatca-error"]')).toBe('رمز OTP غير صحيح')
    expect(typed()).toEqual(asTyped)
    expect((input('otp').element as HTMLInputElement).value).toBe('')

    await input('environment').setValue('production')
    await el('[data-test="zatca-save-environment"]').trigger('click')
    await settled()
    expect(text('[data-test="zatca-error"]')).toBe('الخدمة متوقفة')
    expect(typed()).toEqual(asTyped)
    expect((input('environment').element as HTMLSelectElement).value).toBe('production')
  })

  it('resets a registered device after a confirmation, in English too', async () => {
    await registerAtFake()
    setAppLocale('en')
    const confirm = vi.fn(() => true)
    vi.stubGlobal('confirm', confirm)
    await mountSection()
    await el('[data-test="zatca-reset"]').trigger('click')
    await settled()
    expect(confirm).toHaveBeenCalledWith(expect.stringContaining('ICV/PIH'))
    expect(text('[data-test="zatca-success"]')).toBe(
      'ZATCA setup has been reset. Choose the required environment, save it, and enter a new OTP.',
    )
    await until(() => el('[data-test="zatca-registration"]').exists())
    expect((await loadZatcaSettings()).zatca_registered).toBe(false)
  })
})
