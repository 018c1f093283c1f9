// Certificates, customer payments, subcontracts and documents of a project over a real SQLite:
// the certificate arithmetic, the checks and their texts, and the delete guards.
import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest'
import { freshDatabase, type FreshDatabase } from '../support/database'
import {
  certificateAmounts,
  createProject,
  createProjectCertificate,
  createProjectDocument,
  createProjectItem,
  createProjectPayment,
  createProjectSubcontract,
  deleteProjectCertificate,
  deleteProjectDocument,
  deleteProjectPayment,
  deleteProjectSubcontract,
  listProjectCertificates,
  listProjectDocuments,
  listProjectPayments,
  listProjectSubcontracts,
  type ProjectRecord,
} from '../../src/projects'
import { addCustomer, addSupplier, counterOf } from './fixture'

let env: FreshDatabase
let project: ProjectRecord
const sqlite = () => env.shell.sqlite()
const today = () => new Date().toISOString().slice(0, 10)

beforeEach(async () => {
  vi.spyOn(console, 'log').mockImplementation(() => {})
  env = await freshDatabase()
  addCustomer(sqlite(), 5, 'شركة الريم')
  addSupplier(sqlite(), 3, ' مؤسسة البناء ')
  project = await createProject({ name: 'برج الياسمين', customer_id: 5 })
})
afterEach(() => {
  env.shell.dispose()
  vi.restoreAllMocks()
})

describe('certificate arithmetic', () => {
  test.each([
    // gross, retention %, discount, VAT → stored percentage, retention, discount, VAT, net
    [10000, 10, 500, 1500, 10, 1000, 500, 1500, 10000],
    [10000, 150, 0, 0, 100, 10000, 0, 0, 0],
    [2000, 5, -50, 300, 5, 100, 0, 300, 2200],
    [1000, 0, 5000, 0, 0, 0, 5000, 0, 0],
    [-100, 10, 0, 50, 10, 0, 0, 50, 50],
    [1000, -10, 0, -20, 0, 0, 0, 0, 1000],
  ])('gross %d, retention %d %%, discount %d, VAT %d', (gross, pct, discount, vat, sPct, sRet, sDisc, sVat, net) => {
    expect(certificateAmounts({ gross_amount: gross, retention_percentage: pct, discount_amount: discount, vat_amount: vat })).toEqual({
      gross_amount: Math.max(0, gross), retention_percentage: sPct, retention_amount: sRet,
      discount_amount: sDisc, vat_amount: sVat, net_amount: net,
    })
  })

  test('amounts are stored unrounded, with the defaults of an empty form', async () => {
    const cert = await createProjectCertificate({
      project_id: project.id, gross_amount: '333.333', retention_percentage: 10, period_from: ' 2026-01-01 ',
      period_to: '', status: '', issue_date: '', notes: ' أول ',
    })
    expect(cert).toMatchObject({
      certificate_number: 'CERT-0001', gross_amount: 333.333, retention_amount: 33.3333,
      net_amount: 333.333 - 33.3333, status: 'draft', issue_date: today(), period_from: '2026-01-01',
      period_to: null, due_date: null, notes: 'أول', created_by: null,
    })
  })

  test('a status outside the certificate states fails with the SQL error and spends its number', async () => {
    await expect(createProjectCertificate({ project_id: project.id, status: 'archived' })).rejects.toThrow(/CHECK constraint failed/)
    expect(counterOf(sqlite(), 'project_certificate')?.next_number).toBe(2)
    await expect(createProjectCertificate({ project_id: 'missing' })).rejects.toThrow(/FOREIGN KEY/)
  })

  test('the list is latest issue date first, then latest created', async () => {
    for (const issue of ['2026-01-10', '2026-03-01', '2026-02-15']) {
      await createProjectCertificate({ project_id: project.id, issue_date: issue })
    }
    expect((await listProjectCertificates(project.id)).map((c) => c.issue_date)).toEqual(['2026-03-01', '2026-02-15', '2026-01-10'])
  })
})

describe('payments', () => {
  test('a payment is numbered, dated today by default and joined with its customer and certificate', async () => {
    const cert = await createProjectCertificate({ project_id: project.id, gross_amount: 1000 })
    const payment = await createProjectPayment({
      project_id: project.id, customer_id: 5, certificate_id: cert.id, amount: '250.5', payment_method: ' bank ',
      payment_date: '', notes: '',
    })
    expect(payment).toMatchObject({
      reference_number: 'PPAY-0001', amount: 250.5, customer_name: 'شركة الريم', certificate_number: 'CERT-0001',
      payment_method: 'bank', payment_date: today(), notes: null, sale_id: null,
    })
    expect(sqlite().prepare('SELECT status FROM project_certificates').get()).toEqual({ status: 'draft' })
    expect(await listProjectPayments(project.id)).toEqual([payment])
  })

  test.each([0, -5, 'abc', null])('an amount of %s is refused before a number is drawn', async (amount) => {
    await expect(createProjectPayment({ project_id: project.id, amount })).rejects.toThrow('مبلغ الدفعة يجب أن يكون أكبر من صفر')
    expect(counterOf(sqlite(), 'project_payment')).toBeUndefined()
  })

  test('a certificate that a payment names cannot be deleted until the payment is', async () => {
    const cert = await createProjectCertificate({ project_id: project.id, gross_amount: 1000 })
    const payment = await createProjectPayment({ project_id: project.id, certificate_id: cert.id, amount: 100 })
    await expect(deleteProjectCertificate(cert.id)).rejects.toThrow('لا يمكن حذف مستخلص مرتبط بدفعات')
    await deleteProjectPayment(payment.id)
    await deleteProjectCertificate(cert.id)
    expect(await listProjectCertificates(project.id)).toEqual([])
  })
})

describe('subcontracts', () => {
  test('a subcontract is numbered, clamped and joined with its supplier and item', async () => {
    const item = await createProjectItem({ project_id: project.id, name: 'أعمال كهرباء' })
    const sub = await createProjectSubcontract({
      project_id: project.id, supplier_id: '3', project_item_id: item.id, contract_value: -10,
      retention_percentage: 120, status: '', description: ' تمديدات ',
    })
    expect(sub).toMatchObject({
      contract_number: 'SUB-0001', supplier_id: 3, supplier_name: 'مؤسسة البناء', project_item_name: 'أعمال كهرباء',
      contract_value: 0, retention_percentage: 100, status: 'draft', description: 'تمديدات', start_date: null,
    })
    expect(await listProjectSubcontracts(project.id)).toEqual([sub])
  })

  test.each([
    [null, 'المورد / مقاول الباطن مطلوب'],
    [0, 'المورد / مقاول الباطن مطلوب'],
    ['abc', 'المورد / مقاول الباطن مطلوب'],
    [99, 'المورد المحدد غير موجود'],
  ])('supplier %s is refused before a number is drawn', async (supplier, message) => {
    await expect(createProjectSubcontract({ project_id: project.id, supplier_id: supplier })).rejects.toThrow(message)
    expect(counterOf(sqlite(), 'project_subcontract')).toBeUndefined()
  })

  test('a subcontract with subcontractor certificates cannot be deleted; the supplier it names cannot either', async () => {
    const sub = await createProjectSubcontract({ project_id: project.id, supplier_id: 3 })
    expect(() => sqlite().prepare('DELETE FROM suppliers WHERE id = 3').run()).toThrow(/FOREIGN KEY/)
    sqlite().prepare(
      "INSERT INTO subcontractor_certificates (id, project_subcontract_id, certificate_number, certificate_date, created_at, updated_at) VALUES ('sc1', ?, 'S-1', 'x', 'x', 'x')",
    ).run(sub.id)
    await expect(deleteProjectSubcontract(sub.id)).rejects.toThrow('لا يمكن حذف عقد مرتبط بمستخلصات مقاول باطن')
    sqlite().prepare('DELETE FROM subcontractor_certificates').run()
    await deleteProjectSubcontract(sub.id)
    expect(await listProjectSubcontracts(project.id)).toEqual([])
  })
})

describe('documents', () => {
  test('a document keeps its path as typed and is dated today by default', async () => {
    const doc = await createProjectDocument({
      project_id: project.id, type: '', title: ' عقد التنفيذ ', file_path: ' /srv/docs/عقد.pdf ', document_date: '',
    })
    expect(doc).toMatchObject({ type: 'other', title: 'عقد التنفيذ', file_path: '/srv/docs/عقد.pdf', document_date: today(), uploaded_by: null })
    await expect(createProjectDocument({ project_id: project.id, title: '  ' })).rejects.toThrow('عنوان المستند مطلوب')
    await deleteProjectDocument(doc.id)
    expect(await listProjectDocuments(project.id)).toEqual([])
  })
})
