import { afterEach, beforeEach, describe, expect, it } from 'vitest'
import { flushPromises, mount, type VueWrapper } from '@vue/test-utils'
import { freshDatabase, type FreshDatabase } from '../support/database'
import UsersView from '../../src/frame/pages/UsersView.vue'
import { appI18n, setAppLocale } from '../../src/frame/i18n/appI18n'
import { addShift, addUser, signIn } from './frameFixtures'
import { until } from '../support/until'

let env: FreshDatabase
let view: VueWrapper

beforeEach(async () => {
  env = await freshDatabase()
  setAppLocale('ar')
  const boss = await addUser(env.db, { name: 'Boss', username: 'boss', role: 'admin' })
  await signIn(boss)
  view = mount(UsersView, { attachTo: document.body, global: { plugins: [appI18n] } })
  await until(() => view.find('[data-test="users-table"]').exists() && view.find('[data-test="add-user"]').exists())
})
afterEach(() => {
  view.unmount()
  env.shell.dispose()
})

const el = (selector: string) => view.find(selector)
const escape = () => document.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true }))

describe('users page', () => {
  it('closes the user dialog with Escape, but not while it saves', async () => {
    await el('[data-test="add-user"]').trigger('click')
    expect(el('[data-test="user-dialog"]').exists()).toBe(true)
    escape()
    await flushPromises()
    expect(el('[data-test="user-dialog"]').exists()).toBe(false)

    await el('[data-test="add-user"]').trigger('click')
    await el('[name="name"]').setValue('نور')
    await el('[name="username"]').setValue('nour')
    await el('[name="pin"]').setValue('1234')
    await el('[name="pin_confirm"]').setValue('1234')
    await el('[data-test="save-user"]').trigger('submit')
    escape()
    expect(el('[data-test="user-dialog"]').exists()).toBe(true)
    await until(() => el('[data-user="nour"]').exists())
    expect(el('[data-test="user-dialog"]').exists()).toBe(false)
    expect(el('[data-test="users-success"]').text()).toBe('تم إضافة المستخدم بنجاح')
  })

  it('shows a refusal inside the open dialog and keeps the dialog', async () => {
    await el('[data-test="add-user"]').trigger('click')
    await el('[data-test="user-dialog"] form').trigger('submit')
    await until(() => el('[data-test="user-dialog-error"]').exists())
    expect(el('[data-test="user-dialog-error"]').text()).toBe('اسم المستخدم مطلوب')
    expect(el('[data-test="users-error"]').exists()).toBe(false)
  })

  it('asks before deleting, closes the question with Escape, and keeps it open on a refusal', async () => {
    const cashier = await addUser(env.db, { name: 'سارة', username: 'sara' })
    await addShift(env.db, cashier)
    await view.findAll('button').find((b) => b.text() === 'تحديث')!.trigger('click')
    await until(() => el('[data-user="sara"]').exists())
    await el('[data-user="sara"] [data-test="delete-user"]').trigger('click')
    expect(el('[data-test="delete-dialog"]').text()).toContain('هل تريد حذف سارة ؟')
    escape()
    await flushPromises()
    expect(el('[data-test="delete-dialog"]').exists()).toBe(false)

    await el('[data-user="sara"] [data-test="delete-user"]').trigger('click')
    await el('[data-test="delete-dialog"] .z-btn-danger').trigger('click')
    await until(() => el('[data-test="users-error"]').exists())
    expect(el('[data-test="users-error"]').text()).toBe('لا يمكن حذف المستخدم لأنه مرتبط بورديات سابقة. عطّله بدلًا من حذفه.')
    expect(el('[data-test="delete-dialog"]').exists()).toBe(true)
  })
})
