import { afterEach, beforeEach, describe, expect, it } from 'vitest'
import { mount, type VueWrapper } from '@vue/test-utils'
import { freshDatabase, type FreshDatabase } from '../support/database'
import SettingsPage from '../../src/data/pages/SettingsPage.vue'
import { appI18n, setAppLocale } from '../../src/frame/i18n/appI18n'
import { until } from '../support/until'

let env: FreshDatabase
let page: VueWrapper
const stored = () => env.shell.sqlite().prepare('SELECT * FROM business_settings WHERE id = 1').get() as Record<string, unknown>
const taxes = () => env.shell.sqlite().prepare('SELECT id, rate, is_default FROM taxes ORDER BY id').all()
const audits = () => env.shell.sqlite().prepare("SELECT user_id FROM audit_logs WHERE entity_type = 'business_settings'").all()

beforeEach(async () => {
  env = await freshDatabase()
  setAppLocale('ar')
  page = mount(SettingsPage, { props: { userId: 4 }, global: { plugins: [appI18n] } })
  await until(() => page.find('[data-test="settings-save"]').exists())
})
afterEach(() => {
  page.unmount()
  env.shell.dispose()
})

async function save(): Promise<void> {
  const saves = audits().length
  await page.find('[data-test="settings-save"]').trigger('click')
  const idle = () => page.find('[data-test="settings-save"]').attributes('disabled') === undefined
  await until(() => idle() && (audits().length > saves || page.find('[data-test="settings-error"]').exists()))
}

const field = (name: string) => page.find(`[name="${name}"]`)

describe('settings page', () => {
  it('starts from the stored row and saves every field, trimmed, with the acting user', async () => {
    expect((field('default_tax_rate').element as HTMLInputElement).value).toBe('15')
    await field('business_name').setValue('  متجر الورد ')
    await field('email').setValue('not an e-mail')
    await field('invoice_footer').setValue('شكرا لزيارتكم')
    await save()
    expect(page.find('[data-test="settings-success"]').text()).toBe('تم حفظ إعدادات المنشأة')
    expect(stored()).toMatchObject({ business_name: 'متجر الورد', email: 'not an e-mail', invoice_footer: 'شكرا لزيارتكم' })
    expect((field('business_name').element as HTMLInputElement).value).toBe('متجر الورد')
    expect(audits()).toEqual([{ user_id: 4 }])
  })

  it('stores a rate of 0 for an emptied rate field', async () => {
    await field('default_tax_rate').setValue('')
    await save()
    expect(stored().default_tax_rate).toBe(0)
  })

  it('shows the service refusal of a rate of 150 and keeps the stored settings', async () => {
    const before = stored()
    await field('default_tax_rate').setValue('150')
    await save()
    expect(page.find('[data-test="settings-error"]').text()).toBe('نسبة الضريبة الافتراضية غير صحيحة')
    expect(stored()).toEqual(before)
  })

  it('shows SA again after saving an empty country', async () => {
    await field('country').setValue('')
    await save()
    expect((field('country').element as HTMLInputElement).value).toBe('SA')
  })

  it('hides the prices box and the note with VAT off, still sends the box, and leaves taxes alone', async () => {
    await field('prices_include_tax').setValue(false)
    expect(page.find('[data-test="tax-note"]').text()).toContain('غير شاملة الضريبة')
    await field('vat_enabled').setValue(false)
    expect(field('prices_include_tax').exists()).toBe(false)
    expect(page.find('[data-test="tax-note"]').exists()).toBe(false)
    const taxesBefore = taxes()
    await field('default_tax_rate').setValue('5')
    await save()
    expect(stored()).toMatchObject({ vat_enabled: 0, prices_include_tax: 0, default_tax_rate: 5 })
    expect(taxes()).toEqual(taxesBefore)
  })
})
