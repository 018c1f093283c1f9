// The kitchen settings page mounted over a real SQLite: the station form, enable and disable,
// delete after the question, the category map and its summary, and the message line's 4 seconds.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { flushPromises, mount, type VueWrapper } from '@vue/test-utils'
import { freshDatabase, type FreshDatabase } from '../support/database'
import { addCategory, addProduct, salePayload, saleRequest } from '../pos/catalogue'
import { until } from '../support/until'
import { appI18n, setAppLocale } from '../../src/frame/i18n/appI18n'
import KitchenSettings from '../../src/kitchen/pages/KitchenSettings.vue'
import { assignCategoryToStation, createKitchenStation, type KitchenStation } from '../../src/kitchen'
import { createLocalSale } from '../../src/pos'

let env: FreshDatabase
let view: VueWrapper
let grill: KitchenStation
let bar: KitchenStation
const sqlite = () => env.shell.sqlite()
const el = (selector: string) => view.find(selector)
const row = (categoryId: number) => el(`[data-test="category-map"] tr[data-category="${categoryId}"]`)
const station = (name: string) => el(`[data-test="stations-list"] [data-station="${name}"]`)
const message = () => ['error', 'success'].map((kind) => el(`[data-test="kitchen-settings-${kind}"]`)).find((line) => line.exists())?.text() ?? null
const stationWrites = () => env.shell.calls.filter((c) => /^(INSERT INTO|UPDATE|DELETE FROM) kitchen_stations/.test(String(c.args.query ?? ''))).length

async function mountPage(): Promise<void> {
  view = mount(KitchenSettings, { attachTo: document.body, global: { plugins: [appI18n] } })
  await until(() => el('[data-test="category-map"]').exists() && !el('[data-test="kitchen-settings-refresh"]').attributes('disabled'))
}

async function fillForm(values: { name?: string; code?: string; sort_order?: string }): Promise<void> {
  for (const [field, value] of Object.entries(values)) await el(`[data-test="station-form"] [name="${field}"]`).setValue(value)
}

async function submit(): Promise<void> {
  await el('[data-test="station-form"]').trigger('submit')
  await until(() => !el('[data-test="station-submit"]').attributes('disabled'))
  await flushPromises()
}

async function choose(categoryId: number, value: string): Promise<void> {
  await row(categoryId).find('[data-test="station-choice"]').setValue(value)
  await until(() => !row(categoryId).find('[data-test="station-choice"]').attributes('disabled'))
  await flushPromises()
}

const summary = () =>
  ['total-stations', 'active-stations', 'assigned', 'unassigned'].map((card) => el(`[data-test="summary-${card}"] strong`).text())

beforeEach(async () => {
  vi.spyOn(console, 'log').mockImplementation(() => {})
  env = await freshDatabase()
  setAppLocale('ar')
  sqlite().prepare('DELETE FROM categories').run()
  addCategory(sqlite(), 10, 'مشاوي')
  addCategory(sqlite(), 11, 'مشروبات')
  addCategory(sqlite(), 12, '')
  grill = await createKitchenStation({ name: 'الشواية', code: 'GRILL', sort_order: 1 })
  bar = await createKitchenStation({ name: 'البار', sort_order: 2 })
  await assignCategoryToStation(10, grill.id)
  await assignCategoryToStation(11, bar.id)
}, 30_000)
afterEach(() => {
  view?.unmount()
  env.shell.dispose()
  vi.useRealTimers()
  vi.restoreAllMocks()
})

describe('kitchen settings page', () => {
  it('lists the stations, the map with its states, and the summary', async () => {
    await mountPage()
    expect(station('الشواية').text()).toContain('مفعلة')
    expect(station('الشواية').text()).toContain('الرمز: GRILL')
    expect(station('البار').text()).toContain('الرمز: -')
    expect(station('البار').text()).toContain('الترتيب: 2')
    expect([10, 11, 12].map((id) => [row(id).find('td').text(), row(id).find('[data-test="current-station"]').text(), row(id).find('[data-test="map-status"]').text()])).toEqual([
      ['مشاوي', 'الشواية', 'مربوط'],
      ['مشروبات', 'البار', 'مربوط'],
      ['تصنيف #12', 'غير مربوط', 'لا يرسل للمطبخ'],
    ])
    expect(summary()).toEqual(['2', '2', '2', '1'])

    await el('[data-test="category-search"]').setValue('  البار ')
    expect(view.findAll('[data-test="category-map"] tbody tr').map((r) => r.attributes('data-category'))).toEqual(['11'])
    await el('[data-test="category-search"]').setValue('nothing')
    expect(el('[data-test="no-categories"]').text()).toBe('لا توجد تصنيفات مطابقة.')
  })

  it('refuses a name of spaces without calling the service, and clears the message after 4 seconds', async () => {
    await mountPage()
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] })
    const writes = stationWrites()
    await fillForm({ name: '   ', code: 'X' })
    await el('[data-test="station-form"]').trigger('submit')
    expect(message()).toBe('اسم محطة المطبخ مطلوب')
    expect(stationWrites()).toBe(writes)
    vi.advanceTimersByTime(3999)
    await flushPromises()
    expect(message()).toBe('اسم محطة المطبخ مطلوب')
    vi.advanceTimersByTime(1)
    await flushPromises()
    expect(message()).toBeNull()
  })

  it('adds a station, keeps the form when the service refuses, and empties it when it works', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => {})
    await mountPage()
    await fillForm({ name: 'الشواية', code: 'fry', sort_order: '3' })
    await submit()
    expect(message()).toBe('محطة المطبخ موجودة مسبقاً')
    expect((el('[name="code"]').element as HTMLInputElement).value).toBe('fry')

    await fillForm({ name: ' المقليات ' })
    await submit()
    await until(() => station('المقليات').exists())
    expect(message()).toBe('تمت إضافة محطة المطبخ')
    expect(sqlite().prepare("SELECT code, sort_order, is_active FROM kitchen_stations WHERE name = 'المقليات'").get()).toEqual({ code: 'fry', sort_order: 3, is_active: 1 })
    expect(['name', 'code', 'sort_order'].map((f) => (el(`[name="${f}"]`).element as HTMLInputElement).value)).toEqual(['', '', '0'])
    expect(summary()[0]).toBe('3')
    // A new station is a choice of every row at once.
    expect(row(12).findAll('option').map((o) => o.text())).toEqual(['بدون محطة', 'الشواية', 'البار', 'المقليات'])
  })

  it('edits a station in the form; deleting that station empties the form and leaves edit mode', async () => {
    await mountPage()
    await station('الشواية').find('[data-test="edit-station"]').trigger('click')
    expect(['name', 'code', 'sort_order'].map((f) => (el(`[name="${f}"]`).element as HTMLInputElement).value)).toEqual(['الشواية', 'GRILL', '1'])
    expect(el('[data-test="station-submit"]').text()).toBe('حفظ التعديل')
    await fillForm({ name: 'الفحم', code: '' })
    await submit()
    await until(() => station('الفحم').exists())
    expect(message()).toBe('تم تعديل محطة المطبخ')
    expect(sqlite().prepare('SELECT name, code FROM kitchen_stations WHERE id = ?').get(grill.id)).toEqual({ name: 'الفحم', code: null })
    expect(row(10).find('[data-test="current-station"]').text()).toBe('الفحم')
    expect(el('[data-test="station-submit"]').text()).toBe('إضافة المحطة')

    await station('البار').find('[data-test="edit-station"]').trigger('click')
    await station('البار').find('[data-test="delete-station"]').trigger('click')
    expect(el('[data-test="delete-station-dialog"]').text()).toContain('هل تريد حذف محطة "البار"؟')
    await el('[data-test="confirm-accept"]').trigger('click')
    await until(() => !station('البار').exists())
    expect(message()).toBe('تم حذف محطة المطبخ')
    expect((el('[name="name"]').element as HTMLInputElement).value).toBe('')
    expect(el('[data-test="station-cancel"]').exists()).toBe(false)
    expect(row(11).find('[data-test="current-station"]').text()).toBe('غير مربوط')
  })

  it('refuses to delete a station with active kitchen items and keeps it', async () => {
    addProduct(sqlite(), { id: 1, name: 'كباب', category: 10, stock: 5 })
    await createLocalSale(saleRequest(salePayload([{ product: 1 }])))
    vi.spyOn(console, 'error').mockImplementation(() => {})
    await mountPage()
    await station('الشواية').find('[data-test="delete-station"]').trigger('click')
    await el('[data-test="confirm-cancel"]').trigger('click')
    expect(el('[data-test="delete-station-dialog"]').exists()).toBe(false)
    await station('الشواية').find('[data-test="delete-station"]').trigger('click')
    await el('[data-test="confirm-accept"]').trigger('click')
    await until(() => message() !== null)
    expect(message()).toBe('لا يمكن حذف المحطة لوجود طلبات مطبخ نشطة عليها')
    expect(station('الشواية').exists()).toBe(true)
  })

  it('keeps a disabled station’s categories mapped; their choice then matches no option', async () => {
    await mountPage()
    await station('البار').find('[data-test="toggle-station"]').trigger('click')
    await until(() => station('البار').text().includes('متوقفة'))
    expect(message()).toBe('تم إيقاف محطة المطبخ')
    expect(station('البار').find('[data-test="toggle-station"]').text()).toBe('تفعيل')
    expect(row(11).find('[data-test="current-station"]').text()).toBe('البار')
    const choice = row(11).find('[data-test="station-choice"]').element as HTMLSelectElement
    expect([...choice.options].map((o) => o.text)).toEqual(['بدون محطة', 'الشواية'])
    expect(choice.selectedIndex).toBe(-1)
    expect(summary()).toEqual(['2', '1', '2', '1'])

    await station('البار').find('[data-test="toggle-station"]').trigger('click')
    await until(() => station('البار').text().includes('مفعلة'))
    expect(message()).toBe('تم تفعيل محطة المطبخ')
  })

  it('maps and unmaps a category, and puts a failed choice back to the stored station', async () => {
    await mountPage()
    await choose(12, grill.id)
    expect(message()).toBe('تم ربط التصنيف بمحطة المطبخ')
    expect(row(12).find('[data-test="current-station"]').text()).toBe('الشواية')
    expect(summary().slice(2)).toEqual(['3', '0'])

    await choose(10, '')
    expect(message()).toBe('تم إلغاء ربط التصنيف بالمطبخ')
    expect(sqlite().prepare('SELECT COUNT(*) AS n FROM kitchen_category_stations WHERE category_id = 10').get()).toEqual({ n: 0 })
    expect(row(10).find('[data-test="map-status"]').text()).toBe('لا يرسل للمطبخ')

    // One row at a time: a second choice while one is stored is refused and shows the stored one.
    let open!: () => void
    const opened = new Promise<void>((resolve) => (open = resolve))
    env.shell.handle('plugin:sql|batch', async (args) => {
      await opened
      return env.shell.usual('plugin:sql|batch', args)
    })
    await row(12).find('[data-test="station-choice"]').setValue(bar.id)
    expect(row(12).find('[data-test="map-status"]').text()).toBe('جاري الحفظ...')
    await row(11).find('[data-test="station-choice"]').setValue(grill.id)
    await flushPromises()
    expect((row(11).find('[data-test="station-choice"]').element as HTMLSelectElement).value).toBe(bar.id)
    open()
    await until(() => row(12).find('[data-test="current-station"]').text() === 'البار')
    expect(row(11).find('[data-test="current-station"]').text()).toBe('البار')

    // The station was disabled behind the page's back: the service refuses the choice.
    vi.spyOn(console, 'error').mockImplementation(() => {})
    sqlite().prepare('UPDATE kitchen_stations SET is_active = 0 WHERE id = ?').run(grill.id)
    await choose(12, grill.id)
    expect(message()).toBe('محطة المطبخ غير مفعلة')
    expect((row(12).find('[data-test="station-choice"]').element as HTMLSelectElement).value).toBe(bar.id)
    expect(row(12).find('[data-test="current-station"]').text()).toBe('البار')
  })

  it.each([
    ['stations', 'FROM kitchen_stations', 'تعذر تحميل محطات المطبخ', 'Load kitchen stations failed:', 'category-map'],
    ['category map', 'FROM categories', 'تعذر تحميل ربط التصنيفات', 'Load kitchen category assignments failed:', 'stations-list'],
  ])('shows the %s load failing with its own text, and the other list still loads', async (_list, table, text, log, other) => {
    const logged = vi.spyOn(console, 'error').mockImplementation(() => {})
    env.shell.handle('plugin:sql|select', (args) => {
      // A failure without words of its own: the page's text is shown.
      if (String(args.query).includes(table)) throw ''
      return env.shell.usual('plugin:sql|select', args)
    })
    view = mount(KitchenSettings, { attachTo: document.body, global: { plugins: [appI18n] } })
    await until(() => message() !== null && !el('[data-test="kitchen-settings-refresh"]').attributes('disabled'))
    expect(message()).toBe(text)
    expect(logged).toHaveBeenCalledWith(log, '')
    expect(el(`[data-test="${other}"]`).exists()).toBe(true)
  })

  it('reads in English with the same layout of texts', async () => {
    setAppLocale('en')
    await mountPage()
    expect(el('.z-page-title').text()).toBe('Kitchen Settings')
    expect(row(12).find('td').text()).toBe('Category #12')
    expect(el('[data-test="station-submit"]').text()).toBe('Add Station')
    await station('البار').find('[data-test="delete-station"]').trigger('click')
    expect(el('[data-test="delete-station-dialog"] h2').text()).toBe('Do you want to delete station "البار"?')
  })
})
