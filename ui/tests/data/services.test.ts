import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest'
import { freshDatabase, type FreshDatabase } from '../support/database'
import {
  formatDocumentNumber,
  getAppSetting,
  getBusinessProfile,
  getBusinessSettings,
  getVatSettings,
  nextDocumentNumber,
  setAppSetting,
  updateBusinessSettings,
  writeAuditLog,
} from '../../src/data'

let env: FreshDatabase
beforeEach(async () => {
  env = await freshDatabase()
})
afterEach(() => {
  env.shell.dispose()
  vi.useRealTimers()
})

const row = (sql: string, ...values: unknown[]) => env.shell.sqlite().prepare(sql).get(...values)
const run = (sql: string, ...values: unknown[]) => env.shell.sqlite().prepare(sql).run(...values)

describe('settings store', () => {
  test('a key never written reads null; a second write keeps created_at', async () => {
    expect(await getAppSetting('printer_name')).toBeNull()
    vi.useFakeTimers({ toFake: ['Date'] })
    vi.setSystemTime(new Date('2026-01-01T08:00:00Z'))
    await setAppSetting('printer_name', 'Front')
    vi.setSystemTime(new Date('2026-01-02T08:00:00Z'))
    await setAppSetting('printer_name', 'Back')
    expect(await getAppSetting('printer_name')).toBe('Back')
    expect(row("SELECT count(*) AS n, created_at, updated_at FROM app_settings WHERE key = 'printer_name'")).toEqual({
      n: 1,
      created_at: '2026-01-01T08:00:00.000Z',
      updated_at: '2026-01-02T08:00:00.000Z',
    })
  })
})

describe('document numbers', () => {
  test.each([
    ['INV', 42, 6, 'INV-000042'],
    ['PUR', 1234567, 6, 'PUR-1234567'],
    [' EXP ', 7, 3, 'EXP-007'],
    ['INV', 0, 0, 'INV-000001'],
    ['RET', 5, undefined, 'RET-000005'],
    [null, 9, 2, '-09'],
  ])('formatDocumentNumber(%j, %j, %j) = %s', (prefix, number, padding, expected) => {
    expect(formatDocumentNumber(prefix, number, padding)).toBe(expected)
  })

  test('the first sale is INV-000001 and the counter then holds 2', async () => {
    expect(await nextDocumentNumber('sale')).toBe('INV-000001')
    expect(row("SELECT next_number FROM document_sequences WHERE document_type = 'sale'")).toEqual({ next_number: 2 })
  })

  test('debts use the seeded DBT, and DEBT once their row was deleted', async () => {
    expect(await nextDocumentNumber('debt')).toBe('DBT-000001')
    run("DELETE FROM document_sequences WHERE document_type = 'debt'")
    expect(await nextDocumentNumber('debt')).toBe('DEBT-000001')
  })

  test('padding 0 formats with 6 digits and an empty prefix falls back to the default', async () => {
    run("UPDATE document_sequences SET padding = 0, prefix = '' WHERE document_type = 'purchase'")
    expect(await nextDocumentNumber('purchase')).toBe('PUR-000001')
  })

  test('an unknown type is refused before any statement', async () => {
    const before = env.shell.calls.length
    await expect(nextDocumentNumber('project')).rejects.toThrow('نوع المستند غير مدعوم: project')
    expect(env.shell.calls.length).toBe(before)
  })

  test('an allocation on an existing counter is one statement', async () => {
    const before = env.shell.calls.length
    expect(await nextDocumentNumber('return')).toBe('RET-000001')
    expect(env.shell.calls.slice(before).map((c) => c.name)).toEqual(['plugin:sql|select'])
  })

  test('concurrent allocations never share a number', async () => {
    const refs = await Promise.all(Array.from({ length: 20 }, () => nextDocumentNumber('expense')))
    expect(new Set(refs).size).toBe(20)
  })
})

describe('audit log', () => {
  test('values are converted as stored; a cycle is stored as plain text', async () => {
    const cyclic: Record<string, unknown> = { a: 1 }
    cyclic.self = cyclic
    const id = await writeAuditLog({
      user_id: '7',
      action: ' update ',
      entity_type: 'thing',
      entity_id: 42,
      old_values: cyclic,
      new_values: { a: 1 },
      description: '  ',
    })
    expect(id).toBeGreaterThan(0)
    expect(row('SELECT * FROM audit_logs WHERE id = ?', id)).toMatchObject({
      user_id: 7,
      action: 'update',
      entity_id: '42',
      old_values: '[object Object]',
      new_values: '{"a":1}',
      description: null,
    })
  })

  test.each([
    [{ action: '   ', entity_type: 'x' }, 'Audit skipped: action missing'],
    [{ action: 'create', entity_type: '' }, 'Audit skipped: entity_type missing'],
  ])('%j is skipped with a warning', async (entry, warning) => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {})
    expect(await writeAuditLog(entry)).toBeNull()
    expect(warn).toHaveBeenCalledWith(warning)
    expect(row('SELECT count(*) AS n FROM audit_logs')).toEqual({ n: 0 })
    warn.mockRestore()
  })

  test('a missing table never fails the caller', async () => {
    run('DROP TABLE audit_logs')
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {})
    expect(await writeAuditLog({ action: 'create', entity_type: 'x' })).toBeNull()
    expect(warn.mock.calls[0][0]).toBe('Create audit log failed:')
    warn.mockRestore()
  })
})

describe('business settings', () => {
  test('row 1 removed is recreated with the defaults', async () => {
    run('DELETE FROM business_settings')
    expect(await getBusinessSettings()).toMatchObject({
      id: 1,
      business_name: null,
      country: 'SA',
      currency: 'SAR',
      vat_enabled: 1,
      default_tax_rate: 15,
      prices_include_tax: 1,
    })
    expect(row('SELECT count(*) AS n FROM business_settings')).toEqual({ n: 1 })
  })

  test.each([['abc'], [-1], [100.01], ['1e9']])('rate %j is refused and nothing is written', async (rate) => {
    const before = row('SELECT * FROM business_settings')
    await expect(updateBusinessSettings({ default_tax_rate: rate as number, phone: '055' })).rejects.toThrow(
      'نسبة الضريبة الافتراضية غير صحيحة',
    )
    expect(row('SELECT * FROM business_settings')).toEqual(before)
    expect(row('SELECT count(*) AS n FROM audit_logs')).toEqual({ n: 0 })
  })

  test.each([['15.5', 15.5], [0, 0], [100, 100]])('rate %j is stored as %j and follows into the tax row', async (rate, stored) => {
    await updateBusinessSettings({ default_tax_rate: rate as number })
    expect(row('SELECT default_tax_rate FROM business_settings')).toEqual({ default_tax_rate: stored })
    expect(row('SELECT rate, is_active FROM taxes WHERE is_default = 1')).toEqual({ rate: stored, is_active: 1 })
  })

  test('with no default tax row, saving adds one with the next free id', async () => {
    run('UPDATE taxes SET is_default = 0')
    run("INSERT INTO taxes (id, name, rate, is_default, is_active, created_at, updated_at) VALUES (4, 'x', 5, 0, 1, 'a', 'a')")
    await updateBusinessSettings({ default_tax_rate: 12 })
    expect(row('SELECT id, name, rate FROM taxes WHERE is_default = 1')).toEqual({
      id: 5,
      name: 'ضريبة القيمة المضافة',
      rate: 12,
    })
  })

  test('VAT off leaves the taxes untouched', async () => {
    const taxes = env.shell.sqlite().prepare('SELECT * FROM taxes').all()
    await updateBusinessSettings({ vat_enabled: false, default_tax_rate: 5 })
    expect(env.shell.sqlite().prepare('SELECT * FROM taxes').all()).toEqual(taxes)
    expect((await getVatSettings()).enabled).toBe(false)
  })

  test('empty country becomes SA, empty name null and the profile falls back to the product name', async () => {
    await updateBusinessSettings({ country: '  ', business_name: '' }, 3)
    expect(row('SELECT country, business_name FROM business_settings')).toEqual({ country: 'SA', business_name: null })
    expect((await getBusinessProfile()).business_name).toBe('ZELVORA POS')
    expect(row('SELECT user_id, action, entity_type, entity_id, description FROM audit_logs')).toEqual({
      user_id: 3,
      action: 'update',
      entity_type: 'business_settings',
      entity_id: '1',
      description: 'تم تحديث إعدادات المنشأة',
    })
  })

  test('saving only the phone leaves every other field as it was', async () => {
    await updateBusinessSettings({ business_name: 'Shop', tax_number: '300000000000003', city: 'Riyadh' })
    const before = (await getBusinessSettings()) as unknown as Record<string, unknown>
    await updateBusinessSettings({ phone: '0550000000' })
    const after = (await getBusinessSettings()) as unknown as Record<string, unknown>
    expect({ ...after, phone: before.phone, updated_at: before.updated_at }).toEqual(before)
    expect(after.phone).toBe('0550000000')
  })
})

describe('debt payment triggers', () => {
  function debt(id: number, status: string, original: number, paid: number) {
    run(
      `INSERT INTO debts (id, reference_no, direction, party_name, original_amount, paid_amount,
         remaining_amount, debt_date, status, created_at, updated_at)
       VALUES (?, ?, 'receivable', 'C', ?, ?, ?, '2026-02-01', ?, 'a', 'a')`,
      String(id), 'DBT-' + id, original, paid, original - paid, status,
    )
  }
  let payments = 0
  const pay = (debtId: number, amount: number | null) =>
    env.shell
      .sqlite()
      .prepare(
        `INSERT INTO debt_payments (id, debt_id, amount, payment_date, created_at)
         VALUES (?, ?, ?, '2026-02-02', '2026-02-02T00:00:00.000Z')`,
      )
      .run(`p${++payments}`, String(debtId), amount)

  test.each([
    [1, 0, 'مبلغ الدفعة غير صحيح'],
    [1, null, 'مبلغ الدفعة غير صحيح'],
    [99, 10, 'الدين غير موجود'],
    [2, 10, 'لا يمكن إضافة دفعة لدين ملغي'],
    [3, 10, 'هذا الدين مسدد بالكامل'],
    [1, 100.5, 'مبلغ الدفعة أكبر من المبلغ المتبقي'],
  ])('debt %j, amount %j: refused with "%s" and the debt unchanged', (debtId, amount, text) => {
    debt(1, 'open', 100, 0)
    debt(2, 'cancelled', 100, 0)
    debt(3, 'paid', 100, 100)
    const before = env.shell.sqlite().prepare('SELECT * FROM debts').all()
    expect(() => pay(debtId, amount)).toThrow(text)
    expect(env.shell.sqlite().prepare('SELECT * FROM debts').all()).toEqual(before)
  })

  test('a part payment makes it partial, the rest makes it paid; deleting the debt drops its payments', () => {
    debt(1, 'open', 100, 0)
    pay(1, 40)
    expect(row("SELECT paid_amount, remaining_amount, status, updated_at FROM debts WHERE id = '1'")).toEqual({
      paid_amount: 40,
      remaining_amount: 60,
      status: 'partial',
      updated_at: '2026-02-02T00:00:00.000Z',
    })
    pay(1, 60)
    expect(row("SELECT remaining_amount, status FROM debts WHERE id = '1'")).toEqual({ remaining_amount: 0, status: 'paid' })
    run("DELETE FROM debts WHERE id = '1'")
    expect(row('SELECT count(*) AS n FROM debt_payments')).toEqual({ n: 0 })
  })
})
