// Projects and their items over a real SQLite: numbering from the shared counters, the checks and
// their texts, normalised records, the delete guards and the audit trail.
import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest'
import { freshDatabase, type FreshDatabase } from '../support/database'
import {
  createProject,
  createProjectCertificate,
  createProjectItem,
  createProjectSubcontract,
  deleteProject,
  deleteProjectItem,
  getProject,
  listProjectItems,
  listProjects,
  nextProjectDocumentNumber,
  nextProjectNumber,
  updateProject,
  updateProjectItem,
  type NewProject,
} from '../../src/projects'
import { addCustomer, addSupplier, auditRows, counterOf } from './fixture'

let env: FreshDatabase
const sqlite = () => env.shell.sqlite()
const count = (table: string) =>
  (sqlite().prepare(`SELECT COUNT(*) AS n FROM ${table}`).get() as { n: number }).n
const setCounter = (type: string, columns: Record<string, unknown>) =>
  sqlite()
    .prepare(`UPDATE document_sequences SET ${Object.keys(columns).map((c) => `${c} = ?`).join(', ')} WHERE document_type = ?`)
    .run(...Object.values(columns), type)

beforeEach(async () => {
  vi.spyOn(console, 'log').mockImplementation(() => {})
  env = await freshDatabase()
  addCustomer(sqlite(), 5, '  شركة الريم  ', '0500000000')
  addSupplier(sqlite(), 3, 'مؤسسة البناء')
})
afterEach(() => {
  env.shell.dispose()
  vi.restoreAllMocks()
})

describe('project numbers', () => {
  test.each([
    ['a fresh database', () => {}, 'PRJ-000001', 2],
    ['a counter row that was never seeded', () => sqlite().prepare("DELETE FROM document_sequences WHERE document_type = 'project'").run(), 'PRJ-000001', 2],
    ['a stored counter of 0', () => setCounter('project', { next_number: 0 }), 'PRJ-000001', 2],
    ['a stored padding of 0', () => setCounter('project', { next_number: 42, padding: 0 }), 'PRJ-000042', 43],
    ['an empty prefix', () => setCounter('project', { prefix: '  ' }), 'PRJ-000001', 2],
    ['a number longer than the padding', () => setCounter('project', { next_number: 1234567 }), 'PRJ-1234567', 1234568],
  ])('%s', async (_, arrange, expected, next) => {
    arrange()
    expect(await nextProjectNumber()).toBe(expected)
    expect(counterOf(sqlite(), 'project')?.next_number).toBe(next)
  })

  test('a stored counter of 0 draws 1 and then 2, never 1 twice', async () => {
    setCounter('project', { next_number: 0 })
    expect([await nextProjectNumber(), await nextProjectNumber()]).toEqual(['PRJ-000001', 'PRJ-000002'])
  })

  test('draws started together get different numbers', async () => {
    const numbers = await Promise.all(Array.from({ length: 8 }, () => nextProjectNumber()))
    expect(new Set(numbers).size).toBe(8)
    const registers = await Promise.all(Array.from({ length: 8 }, () => nextProjectDocumentNumber('project_payment', 'PPAY')))
    expect(new Set(registers).size).toBe(8)
  })

  test('register counters are created on first use with 4 digits and run across projects', async () => {
    const first = await createProject({ name: 'فيلا' })
    const second = await createProject({ name: 'مستودع' })
    const a = await createProjectCertificate({ project_id: first.id, gross_amount: 100 })
    const b = await createProjectCertificate({ project_id: second.id, gross_amount: 100 })
    const sub = await createProjectSubcontract({ project_id: second.id, supplier_id: 3 })
    expect([a.certificate_number, b.certificate_number, sub.contract_number]).toEqual(['CERT-0001', 'CERT-0002', 'SUB-0001'])
    expect([first.project_number, second.project_number]).toEqual(['PRJ-000001', 'PRJ-000002'])
    expect(counterOf(sqlite(), 'project_certificate')).toEqual({ next_number: 3, padding: 4 })
  })

  test.each([
    [{ next_number: 10000 }, 'CERT-10000'],
    [{ next_number: 7, padding: 0 }, 'CERT-0007'],
    [{ next_number: 0, prefix: '' }, 'CERT-0001'],
  ])('a certificate counter stored as %o gives %s', async (columns, expected) => {
    await nextProjectDocumentNumber('project_certificate', 'CERT')
    setCounter('project_certificate', columns)
    expect(await nextProjectDocumentNumber('project_certificate', 'CERT')).toBe(expected)
  })
})

describe('projects', () => {
  test('a new project is numbered, normalised, joined with its customer and audited', async () => {
    const project = await createProject({
      name: '  برج الياسمين ', customer_id: 5, description: ' ', location: ' الرياض ',
      contract_value: '250000.5', start_date: '2026-02-01', status: 'active', progress_percentage: 12,
      notes: '', created_by: 7,
    })
    expect(project).toMatchObject({
      project_number: 'PRJ-000001', name: 'برج الياسمين', customer_id: 5, customer_name: 'شركة الريم',
      description: null, location: 'الرياض', contract_value: 250000.5, start_date: '2026-02-01',
      expected_end_date: null, actual_end_date: null, status: 'active', progress_percentage: 12,
      notes: null, created_by: 7,
    })
    expect(project.created_at).toBe(project.updated_at)
    expect(await getProject(` ${project.id} `)).toEqual(project)
    const [audit] = auditRows(sqlite(), 'project')
    expect(audit).toMatchObject({ user_id: 7, action: 'create', entity_id: project.id, description: 'تم إنشاء المشروع PRJ-000001' })
    expect(JSON.parse(audit.new_values!)).toEqual(project)
  })

  test.each<[string, Partial<NewProject>, string]>([
    ['a blank name', { name: '   ' }, 'اسم المشروع مطلوب'],
    ['customer 0', { customer_id: 0 }, 'العميل المحدد غير صحيح'],
    ['a customer id that is no number', { customer_id: 'abc' }, 'العميل المحدد غير صحيح'],
    ['an unknown customer', { customer_id: 99 }, 'العميل المحدد غير موجود'],
    ['a negative contract value', { contract_value: -1 }, 'قيمة العقد لا يمكن أن تكون سالبة'],
    ['a status outside the five', { status: 'open' }, 'حالة المشروع غير صحيحة'],
  ])('%s is refused before anything is written', async (_, change, message) => {
    await expect(createProject({ name: 'مشروع', ...change })).rejects.toThrow(message)
    expect(count('projects') + count('audit_logs')).toBe(0)
    expect(counterOf(sqlite(), 'project')?.next_number).toBe(1)
  })

  test('progress is clamped, an empty status is a draft and no creator stores null', async () => {
    const high = await createProject({ name: 'أ', progress_percentage: 150, status: '', created_by: 0 })
    const low = await createProject({ name: 'ب', progress_percentage: -5 })
    const text = await createProject({ name: 'ج', progress_percentage: 'x' })
    expect([high.progress_percentage, low.progress_percentage, text.progress_percentage]).toEqual([100, 0, 0])
    expect([high.status, high.created_by, high.customer_id]).toEqual(['draft', null, null])
  })

  test('a project created as completed keeps the actual end date it was given', async () => {
    const done = await createProject({ name: 'مستودع', status: 'completed', actual_end_date: ' 2026-05-01 ' })
    expect(done.actual_end_date).toBe('2026-05-01')
  })

  test('an update of the status alone keeps every other field and the number', async () => {
    const project = await createProject({ name: 'فيلا', customer_id: 5, location: 'جدة', contract_value: 900, created_by: 7 })
    const updated = await updateProject(project.id, { status: 'completed' })
    expect(updated).toEqual({ ...project, status: 'completed', updated_at: updated.updated_at })
    const audit = auditRows(sqlite(), 'project')[1]
    expect(audit).toMatchObject({ action: 'update', user_id: null, description: 'تم تعديل المشروع PRJ-000001' })
    expect(JSON.parse(audit.old_values!).status).toBe('draft')
    expect(JSON.parse(audit.new_values!).status).toBe('completed')
  })

  test('an update can clear the customer and set the actual end date; its checks keep their texts', async () => {
    const project = await createProject({ name: 'فيلا', customer_id: 5 })
    const updated = await updateProject(project.id, { customer_id: null, actual_end_date: '2026-06-30', notes: ' تم ' })
    expect(updated).toMatchObject({ customer_id: null, customer_name: null, actual_end_date: '2026-06-30', notes: 'تم' })
    await expect(updateProject('missing', { name: 'x' })).rejects.toThrow('المشروع غير موجود')
    await expect(updateProject(project.id, { customer_id: 42, name: '' })).rejects.toThrow('العميل المحدد غير موجود')
    await expect(updateProject(project.id, { name: ' ', contract_value: -3 })).rejects.toThrow('اسم المشروع مطلوب')
    await expect(updateProject(project.id, { contract_value: -3, status: 'x' })).rejects.toThrow('قيمة العقد لا يمكن أن تكون سالبة')
  })

  test('the list puts active first, then draft, on hold, completed and the rest, newest first within each', async () => {
    const make = async (name: string, status: string, at: string) => {
      const p = await createProject({ name, status })
      sqlite().prepare('UPDATE projects SET created_at = ? WHERE id = ?').run(at, p.id)
    }
    await make('مكتمل', 'completed', '2026-01-05')
    await make('مسودة قديمة', 'draft', '2026-01-01')
    await make('ملغي', 'cancelled', '2026-01-09')
    await make('نشط', 'active', '2026-01-02')
    await make('مسودة حديثة', 'draft', '2026-01-08')
    await make('متوقف', 'on_hold', '2026-01-03')
    expect((await listProjects()).map((p) => p.name)).toEqual([
      'نشط', 'مسودة حديثة', 'مسودة قديمة', 'متوقف', 'مكتمل', 'ملغي',
    ])
  })

  test('stored values outside their forms read normalised', async () => {
    const project = await createProject({ name: 'فيلا' })
    sqlite().pragma('ignore_check_constraints = ON')
    sqlite().prepare("UPDATE projects SET status = 'archived', progress_percentage = 180, contract_value = 'n/a' WHERE id = ?").run(project.id)
    expect(await getProject(project.id)).toMatchObject({ status: 'draft', progress_percentage: 100, contract_value: 0 })
  })

  const links: Array<[string, (projectId: string) => void]> = [
    ['a document', (id) => sqlite().prepare("INSERT INTO project_documents (id, project_id, title, created_at, updated_at) VALUES ('d1', ?, 'عقد', 'x', 'x')").run(id)],
    ['an expense', (id) => sqlite().prepare("INSERT INTO expenses (id, reference_no, category, amount, expense_date, created_at, updated_at, project_id) VALUES ('e1', 'EXP-1', 'نقل', 5, 'x', 'x', 'x', ?)").run(id)],
    ['a purchase', (id) => sqlite().prepare("INSERT INTO purchases (id, reference_no, warehouse_id, created_at, updated_at, project_id) VALUES ('p1', 'PUR-1', 1, 'x', 'x', ?)").run(id)],
    ['a sale', (id) => sqlite().prepare("INSERT INTO sales (id, tenant_id, domain, warehouse_id, payload, created_at, updated_at, project_id) VALUES ('s1', 't', 'd', 1, '{}', 'x', 'x', ?)").run(id)],
    ['a payment', (id) => sqlite().prepare("INSERT INTO project_payments (id, project_id, reference_number, amount, payment_date, created_at, updated_at) VALUES ('pp1', ?, 'PPAY-1', 5, 'x', 'x', 'x')").run(id)],
  ]
  test.each(links)('a project with %s cannot be deleted', async (_, link) => {
    const project = await createProject({ name: 'فيلا' })
    link(project.id)
    await expect(deleteProject(project.id)).rejects.toThrow(
      'لا يمكن حذف مشروع مرتبط بعمليات مالية. غيّر حالته إلى ملغي بدلًا من الحذف.',
    )
    expect(count('projects')).toBe(1)
  })

  test('a project with only items is deleted with its items and audited', async () => {
    const project = await createProject({ name: 'فيلا' })
    await createProjectItem({ project_id: project.id, name: 'حفر' })
    await deleteProject(project.id, 7)
    expect(count('projects') + count('project_items')).toBe(0)
    const audit = auditRows(sqlite(), 'project').at(-1)!
    expect(audit).toMatchObject({ action: 'delete', user_id: 7, description: 'تم حذف المشروع PRJ-000001' })
    expect(JSON.parse(audit.old_values!).id).toBe(project.id)
    await expect(deleteProject(project.id)).rejects.toThrow('المشروع غير موجود')
  })
})

describe('project items', () => {
  test('items without a sort order go last in steps of 10; the list follows the sort order', async () => {
    const project = await createProject({ name: 'فيلا' })
    const first = await createProjectItem({ project_id: project.id, name: 'حفر', code: ' 01 ', budget_amount: 1000 })
    const second = await createProjectItem({ project_id: project.id, name: 'خرسانة', sort_order: '' })
    const early = await createProjectItem({ project_id: project.id, name: 'تجهيز', sort_order: 5, progress_percentage: 140 })
    expect([first.sort_order, second.sort_order, early.sort_order]).toEqual([10, 20, 5])
    expect(first).toMatchObject({ code: '01', category: null, budget_amount: 1000, progress_percentage: 0 })
    expect(early.progress_percentage).toBe(100)
    expect((await listProjectItems(project.id)).map((i) => i.name)).toEqual(['تجهيز', 'حفر', 'خرسانة'])
    expect(auditRows(sqlite(), 'project_item').map((a) => a.description)).toEqual([
      'تم إنشاء بند مشروع: حفر', 'تم إنشاء بند مشروع: خرسانة', 'تم إنشاء بند مشروع: تجهيز',
    ])
  })

  test('item checks keep their texts and write nothing', async () => {
    const project = await createProject({ name: 'فيلا' })
    await expect(createProjectItem({ project_id: 'missing', name: 'حفر' })).rejects.toThrow('المشروع غير موجود')
    await expect(createProjectItem({ project_id: project.id, name: ' ' })).rejects.toThrow('اسم بند المشروع مطلوب')
    await expect(createProjectItem({ project_id: project.id, name: 'حفر', budget_amount: -1 })).rejects.toThrow('ميزانية البند لا يمكن أن تكون سالبة')
    expect(count('project_items')).toBe(0)
    const item = await createProjectItem({ project_id: project.id, name: 'حفر' })
    await expect(updateProjectItem('missing', { name: 'x' })).rejects.toThrow('بند المشروع غير موجود')
    await expect(updateProjectItem(item.id, { sort_order: 'abc' })).rejects.toThrow('ترتيب البند غير صحيح')
    await expect(updateProjectItem(item.id, { name: '' })).rejects.toThrow('اسم بند المشروع مطلوب')
  })

  test('an update keeps what it is not given; a null sort order keeps the stored one', async () => {
    const project = await createProject({ name: 'فيلا' })
    const item = await createProjectItem({ project_id: project.id, name: 'حفر', code: '01', budget_amount: 500 })
    const updated = await updateProjectItem(item.id, { progress_percentage: 60, sort_order: null, category: 'إنشائي' })
    expect(updated).toEqual({ ...item, progress_percentage: 60, category: 'إنشائي', updated_at: updated.updated_at })
    expect(auditRows(sqlite(), 'project_item').at(-1)).toMatchObject({ action: 'update', description: 'تم تعديل بند مشروع: حفر' })
  })

  test('an item that a subcontract or a sale line names cannot be deleted; a free one can', async () => {
    const project = await createProject({ name: 'فيلا' })
    const [sub, sold, free] = await Promise.all(
      ['أعمال كهرباء', 'بلاط', 'دهان'].map((name, i) => createProjectItem({ project_id: project.id, name, sort_order: i })),
    )
    await createProjectSubcontract({ project_id: project.id, supplier_id: 3, project_item_id: sub.id })
    sqlite().prepare("INSERT INTO sales (id, tenant_id, domain, warehouse_id, payload, created_at, updated_at) VALUES ('s1', 't', 'd', 1, '{}', 'x', 'x')").run()
    sqlite().prepare("INSERT INTO products (id, name, payload, updated_at) VALUES (1, 'بلاط', '{}', 'x')").run()
    sqlite().prepare("INSERT INTO sale_items (sale_id, product_id, project_item_id, created_at) VALUES ('s1', 1, ?, 'x')").run(sold.id)
    for (const item of [sub, sold]) {
      await expect(deleteProjectItem(item.id)).rejects.toThrow('لا يمكن حذف بند مرتبط بعمليات مالية')
    }
    await deleteProjectItem(free.id)
    expect((await listProjectItems(project.id)).map((i) => i.name)).toEqual(['أعمال كهرباء', 'بلاط'])
    expect(auditRows(sqlite(), 'project_item').at(-1)).toMatchObject({ action: 'delete', description: 'تم حذف بند مشروع: دهان' })
    await expect(deleteProjectItem(free.id)).rejects.toThrow('بند المشروع غير موجود')
  })
})
