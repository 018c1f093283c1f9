import { afterEach, beforeEach, describe, expect, it } from 'vitest'
import { freshDatabase, type FreshDatabase } from '../support/database'
import { setAppLocale } from '../../src/frame/i18n/appI18n'
import { addUser } from './frameFixtures'
import { mountApp, type MountedApp } from './mountApp'
import { until } from '../support/until'

let env: FreshDatabase
let app: MountedApp

beforeEach(async () => {
  env = await freshDatabase()
  setAppLocale('ar')
  await addUser(env.db, { name: 'Boss', username: 'boss', pin: '2468', role: 'admin' })
  app = await mountApp('/login')
})
afterEach(() => {
  app.wrapper.unmount()
  env.shell.dispose()
})

const find = (selector: string) => app.wrapper.find(selector)

describe('sign-in page', () => {
  it('shows the refusal of a wrong PIN, then signs in to the sale screen', async () => {
    await find('[name="username"]').setValue('boss')
    await find('[name="pin"]').setValue('1111')
    await find('form').trigger('submit')
    await until(() => find('[data-test="login-error"]').exists())
    expect(find('[data-test="login-error"]').text()).toBe('اسم المستخدم أو الرقم السري غير صحيح')
    setAppLocale('en')
    await until(() => find('[data-test="login-error"]').text() === 'Invalid username or PIN')
    await find('[name="pin"]').setValue('2468')
    await find('form').trigger('submit')
    await until(() => app.router.currentRoute.value.path === '/pos')
  })

  it('caps only the new-PIN fields of the reset dialog, fills its user name, and resets', async () => {
    await find('[name="username"]').setValue('  boss ')
    await find('[data-test="forgot-pin"]').trigger('click')
    await until(() => find('[data-test="pin-reset-dialog"]').exists()) // loaded on first open
    const dialog = find('[data-test="pin-reset-dialog"]')
    expect((dialog.find('[name="reset-username"]').element as HTMLInputElement).value).toBe('boss')
    expect(dialog.find('[name="reset-new-pin"]').attributes('maxlength')).toBe('8')
    expect(dialog.find('[name="reset-confirm-pin"]').attributes('maxlength')).toBe('8')
    expect(dialog.find('[name="reset-admin-pin"]').attributes('maxlength')).toBeUndefined()
    await dialog.find('[name="reset-new-pin"]').setValue('8642')
    await dialog.find('[name="reset-confirm-pin"]').setValue('8642')
    await dialog.find('[name="reset-admin-username"]').setValue('boss')
    await dialog.find('[name="reset-admin-pin"]').setValue('2468')
    await dialog.find('form').trigger('submit')
    await until(() => find('[data-test="reset-success"]').exists())
    expect(find('[data-test="reset-submit"]').exists()).toBe(false)
    expect(find('[data-test="pin-reset-dialog"]').text()).toContain('العودة لتسجيل الدخول')
  })
})
