// The project pages mounted in the whole app over a real SQLite, for what the end-to-end run
// does not reach cheaply: the form's modes, the list's fallbacks and search, the certificate's
// live net, and delete failures that must show in the page's error line.
import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest'
import type { VueWrapper } from '@vue/test-utils'
import { freshDatabase, type FreshDatabase } from '../support/database'
import { mountApp, type MountedApp } from '../frame/mountApp'
import { until } from '../support/until'
import { addUser, signIn } from '../frame/frameFixtures'
import { setAppLocale } from '../../src/frame/i18n/appI18n'
import { createProject, createProjectPayment, type ProjectRecord } from '../../src/projects'
import { addCustomer } from './fixture'
// The pages are compiled when this file loads rather than in the first test that opens each: on a
// loaded machine that compilation alone takes seconds.
import '../../src/projects/pages/Projects.vue'
import '../../src/projects/pages/ProjectForm.vue'
import '../../src/projects/pages/ProjectDetails.vue'

let env: FreshDatabase
let app: MountedApp | null = null
const sqlite = () => env.shell.sqlite()
const page = (): VueWrapper => app!.wrapper
const byTest = (id: string) => page().find(`[data-test="${id}"]`)

beforeEach(async () => {
  vi.spyOn(console, 'log').mockImplementation(() => {})
  vi.spyOn(console, 'error').mockImplementation(() => {})
  env = await freshDatabase()
  setAppLocale('en')
  const admin = await addUser(env.db, { username: 'admin', role: 'admin' })
  await signIn(admin, 'Admin')
  addCustomer(sqlite(), 5, 'شركة الريم', '0500000000')
})
afterEach(() => {
  app?.wrapper.unmount()
  app = null
  setAppLocale('ar')
  env.shell.dispose()
  vi.restoreAllMocks()
})

async function open(path: string, ready: string): Promise<void> {
  app = await mountApp(path)
  await until(() => byTest(ready).exists())
}

describe('the projects list', () => {
  test('stays Arabic and right to left in English, shows its fallbacks and finds a number typed in lower case', async () => {
    await createProject({ name: 'برج الياسمين', customer_id: 5, status: 'active', start_date: '2026-02-01', contract_value: 900 })
    await createProject({ name: 'مستودع', contract_value: 100 })
    await open('/projects', 'projects-table')
    expect(byTest('projects-page').attributes()).toMatchObject({ dir: 'rtl', lang: 'ar' })

    const row = (n: string) => page().find(`[data-project="${n}"]`).findAll('td').map((td) => td.text())
    expect(row('PRJ-000002')[2]).toBe('بدون عميل')
    expect(row('PRJ-000002')[6]).toBe('—')
    expect(row('PRJ-000001')[2]).toBe('شركة الريم')

    await byTest('projects-search').setValue('prj-000002')
    expect(page().findAll('[data-project]').map((r) => r.attributes('data-project'))).toEqual(['PRJ-000002'])
    expect(byTest('count-active').text()).toBe('١')
    expect(byTest('count-value').text()).toContain('١٠٠٫٠٠')
  })

  test('a project with money records stays after its delete, with the reason in the error line', async () => {
    const project = await createProject({ name: 'برج الياسمين' })
    await createProjectPayment({ project_id: project.id, amount: 10 })
    await open('/projects', 'projects-table')
    await byTest('project-delete').trigger('click')
    await page().find('[data-test="confirm-accept"]').trigger('click')
    await until(() => byTest('projects-error').exists())
    expect(byTest('projects-error').text()).toBe('لا يمكن حذف مشروع مرتبط بعمليات مالية. غيّر حالته إلى ملغي بدلًا من الحذف.')
    expect(page().findAll('[data-project]')).toHaveLength(1)
  })
})

describe('the project form', () => {
  test('a new project shows the actual end date only when completed, cannot be sent without a name, and cancels to the list', async () => {
    await open('/projects/create', 'project-form-submit')
    const actualEnd = () => page().find('[name="actual_end_date"]').exists()
    expect(actualEnd()).toBe(false)
    await page().find('[name="status"]').setValue('completed')
    expect(actualEnd()).toBe(true)
    expect(byTest('project-form-submit').attributes('disabled')).toBeDefined()
    await page().find('[name="name"]').setValue('  ')
    expect(byTest('project-form-submit').attributes('disabled')).toBeDefined()
    await byTest('project-form-cancel').trigger('click')
    await until(() => app!.router.currentRoute.value.name === 'projects')
  })

  test('editing shows the actual end date whatever the status, clamps the progress and saves to the details', async () => {
    const project: ProjectRecord = await createProject({ name: 'فيلا', status: 'draft' })
    await open(`/projects/${project.id}/edit`, 'project-form-submit')
    expect((page().find('[name="name"]').element as HTMLInputElement).value).toBe('فيلا')
    expect(page().find('[name="actual_end_date"]').exists()).toBe(true)
    const progress = page().find('[name="progress_percentage"]')
    await progress.setValue('140')
    await progress.trigger('blur')
    expect((progress.element as HTMLInputElement).value).toBe('100')
    await page().find('[name="start_date"]').setValue('2026-03-10')
    await page().find('[name="actual_end_date"]').setValue('2026-03-10')
    await page().find('form').trigger('submit')
    await until(() => app!.router.currentRoute.value.name === 'projects.show')
    expect(sqlite().prepare('SELECT progress_percentage, actual_end_date FROM projects').get()).toEqual({
      progress_percentage: 100, actual_end_date: '2026-03-10',
    })
  })
})

describe('the project details', () => {
  let project: ProjectRecord
  beforeEach(async () => {
    project = await createProject({ name: 'برج الياسمين', customer_id: 5, contract_value: 5000 })
  })

  test('without sales the margin is 0 and the whole contract unbilled', async () => {
    await open(`/projects/${project.id}`, 'tab-overview')
    const figure = (label: string) => page().find(`[data-test="overview-revenue"] [data-figure="${label}"]`).text()
    expect(figure('المتبقي غير المفوتر من العقد')).toContain('٥٬٠٠٠٫٠٠')
    expect(figure('هامش الربح الحالي')).toMatch(/^؜?٠٪؜?$/)
  })

  test('the certificate net never shows below zero', async () => {
    await open(`/projects/${project.id}`, 'tab-overview')
    await page().find('[data-tab="certificates"]').trigger('click')
    await until(() => byTest('tab-certificates-add').exists())
    await byTest('tab-certificates-add').trigger('click')
    await until(() => byTest('certificate-dialog').exists())
    await page().find('[name="gross_amount"]').setValue('1000')
    await page().find('[name="retention_percentage"]').setValue('150')
    await page().find('[name="discount_amount"]').setValue('200')
    expect(byTest('certificate-net').text()).toBe('٠٫٠٠ ر.س')
  })

  test('a payment whose delete fails stays, with the failure in the page error line', async () => {
    await createProjectPayment({ project_id: project.id, amount: 250 })
    sqlite().exec("CREATE TRIGGER keep_payments BEFORE DELETE ON project_payments BEGIN SELECT RAISE(ABORT, 'database is locked'); END")
    await open(`/projects/${project.id}`, 'tab-overview')
    await page().find('[data-tab="payments"]').trigger('click')
    await until(() => byTest('payment-delete').exists())
    await byTest('payment-delete').trigger('click')
    expect(page().find('[data-test="project-delete-confirm"] p').text()).toBe('حذف الدفعة PPAY-0001؟')
    await page().find('[data-test="confirm-accept"]').trigger('click')
    await until(() => byTest('project-error').exists())
    expect(byTest('project-error').text()).toContain('database is locked')
    expect(page().findAll('[data-payment]')).toHaveLength(1)
  })

  test('an unknown project says so', async () => {
    app = await mountApp('/projects/missing')
    await until(() => byTest('project-error').exists())
    expect(byTest('project-error').text()).toBe('المشروع غير موجود')
  })
})
