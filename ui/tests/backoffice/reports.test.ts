// The reports page's reads and figures over a real SQLite: periods by the UTC date of stored
// timestamps, the period before, the cards and their comparisons, payment methods and top
// products. The local clock is pinned to Riyadh (UTC+3), so local and UTC days differ at night.
process.env.TZ = 'Asia/Riyadh'

import { beforeEach, describe, expect, test } from 'vitest'
import { useBackOfficeDb } from './backOffice'
import { loadReport } from '../../src/backoffice/reports/reports'
import { presetPeriod, previousPeriod } from '../../src/backoffice/reports/reportPeriod'
import { chartBars, compare, reportCards } from '../../src/backoffice/reports/reportFigures'

const db = useBackOfficeDb()
let serial = 0
beforeEach(() => {
  serial = 0
})

function sale(at: string, total: number, extra: { mode?: string | null; payload?: object | string; lines?: Array<[number, number, number]> } = {}) {
  const id = `s${++serial}`
  const payload = typeof extra.payload === 'string' ? extra.payload : JSON.stringify(extra.payload ?? {})
  db.run(
    `INSERT INTO sales (id, tenant_id, domain, warehouse_id, grand_total, payment_mode, payload, created_at, updated_at)
     VALUES (?, 't', 'd', 1, ?, ?, ?, ?, ?)`,
    id, total, extra.mode === undefined ? 'Cash' : extra.mode, payload, at, at,
  )
  for (const [product, quantity, subtotal] of extra.lines ?? []) {
    db.run('INSERT INTO sale_items (sale_id, product_id, quantity, unit_price, subtotal, payload, created_at) VALUES (?, ?, ?, 0, ?, ?, ?)',
      id, product, quantity, subtotal, JSON.stringify({ product_name: `Line of ${product}` }), at)
  }
  return id
}
const product = (id: number, name: string) =>
  db.run('INSERT INTO products (id, name, payload, updated_at) VALUES (?, ?, ?, ?)', id, name, '{}', '2026-01-01')

describe('periods', () => {
  test.each([
    ['today', '2026-04-15', '2026-04-15'],
    ['yesterday', '2026-04-14', '2026-04-14'],
    ['week', '2026-04-13', '2026-04-15'],
    ['month', '2026-04-01', '2026-04-15'],
  ] as const)('%s on a Wednesday, local time', (preset, from, to) => {
    expect(presetPeriod(preset, new Date(2026, 3, 15, 0, 20))).toEqual({ from, to })
  })

  test('a Sunday ends the week that began on Monday; the 1st of a month is compared with the last day before', () => {
    expect(presetPeriod('week', new Date(2026, 3, 19, 22, 0))).toEqual({ from: '2026-04-13', to: '2026-04-19' })
    const first = presetPeriod('month', new Date(2026, 2, 1, 9, 0))
    expect([first, previousPeriod(first)]).toEqual([
      { from: '2026-03-01', to: '2026-03-01' },
      { from: '2026-02-28', to: '2026-02-28' },
    ])
    expect(previousPeriod({ from: '2026-04-01', to: '2026-04-30' })).toEqual({ from: '2026-03-02', to: '2026-03-31' })
  })
})

describe('the report of a period', () => {
  function seedApril(): void {
    product(1, 'Coffee')
    product(2, 'Tea')
    // 00:30 on 1 April in Riyadh is still 31 March by the UTC date: it belongs to March
    sale('2026-03-31T21:30:00.000Z', 50)
    sale('2026-04-01T00:10:00.000Z', 100, { lines: [[1, 2, 80], [2, 1, 20]] })
    sale('2026-04-01T20:59:59.999Z', 40, { mode: 'بطاقة', lines: [[2, 4, 40]] })
    sale('2026-04-30T23:59:59.000Z', 60, { mode: null, payload: { payment_provider: 'NearPay' }, lines: [[99, 3, 55]] })
    sale('2026-05-01T00:00:00.000Z', 999)
    db.run(`INSERT INTO sale_returns (id, reference_no, sale_id, warehouse_id, total_amount, created_at, updated_at)
            VALUES ('r1', 'RET-1', 's2', 1, 25, '2026-04-10T10:00:00.000Z', 'a')`)
    db.run(`INSERT INTO debit_notes (id, reference_no, sale_id, grand_total, payment_method, reason, created_at, updated_at)
            VALUES ('d1', 'DBN-1', 's2', 15, 'cash', 'r', '2026-04-11T10:00:00.000Z', 'a')`)
    for (const [id, invoiceDate, createdAt, total] of [
      ['p1', '2026-04-05', '2026-03-20T10:00:00.000Z', 30],
      ['p2', null, '2026-04-20T10:00:00.000Z', 12],
      ['p3', '2026-03-30', '2026-04-02T10:00:00.000Z', 500],
    ] as const) {
      db.run(`INSERT INTO purchases (id, reference_no, warehouse_id, invoice_date, grand_total, created_at, updated_at)
              VALUES (?, ?, 1, ?, ?, ?, ?)`, id, id, invoiceDate, total, createdAt, createdAt)
    }
    db.run(`INSERT INTO expenses (id, reference_no, category, amount, expense_date, created_at, updated_at)
            VALUES ('e1', 'EXP-1', 'rent', 8, '2026-04-30', 'a', 'a'), ('e2', 'EXP-2', 'rent', 70, '2026-05-01', 'a', 'a')`)
    db.run(`INSERT INTO customers (id, name, payload, updated_at) VALUES (1, 'A', '{}', 'a'), (2, 'B', '{}', 'a')`)
    db.run(`INSERT INTO product_warehouses (product_id, warehouse_id, quantity, created_at, updated_at)
            VALUES (1, 1, 5, 'a', 'a'), (2, 1, 7.5, 'a', 'a')`)
  }

  test('sums each figure over the UTC dates of the period, purchases by invoice date, expenses by their date', async () => {
    seedApril()
    const report = await loadReport({ from: '2026-04-01', to: '2026-04-30' })
    expect(report.current).toEqual({
      sales: 3, sales_total: 200, returns_total: 25, debit_total: 15, purchases_total: 42, expenses_total: 8,
      stock_qty: 12.5, customers: 2,
    })
    expect(report.before).toMatchObject({ sales: 1, sales_total: 50, returns_total: 0, purchases_total: 500 })
    expect(report.days).toEqual([
      { day: '2026-04-01', count: 2, total: 140 },
      { day: '2026-04-30', count: 1, total: 60 },
    ])
    expect(report.lowStock).toBe(1)
    expect(report.methods.map((m) => [m.labelKey ?? m.label, m.count, m.total])).toEqual([
      ['reports.cash', 1, 100],
      ['ZELVORA Pay', 1, 60],
      ['reports.card', 1, 40],
    ])
    expect(report.products).toEqual([
      { name: 'Coffee', quantity: 2, value: 80 },
      { name: 'Tea', quantity: 5, value: 60 },
      { name: 'Line of 99', quantity: 3, value: 55 },
    ])
  })

  test('the cards and their comparison with the period before', async () => {
    seedApril()
    const report = await loadReport({ from: '2026-04-01', to: '2026-04-30' })
    const cards = Object.fromEntries(reportCards(report.current, report.before).map((c) => [c.key, [c.value, c.comparison?.percent ?? null, c.comparison?.tone ?? null]]))
    expect(cards).toEqual({
      netSales: [190, '+280.0%', 'good'],
      salesTotal: [200, '+300.0%', 'good'],
      invoiceCount: [3, '+200.0%', 'good'],
      averageInvoice: [200 / 3, '+33.3%', 'good'],
      // nothing was returned in March: no figure to compare with
      returns: [25, '', 'neutral'],
      debitNotes: [15, '', 'neutral'],
      // 190 − 42 − 8 against 50 − 500 − 0
      estimatedCashFlow: [140, '+131.1%', 'good'],
      customers: [2, null, null],
    })
  })

  test.each([
    [0, 0, false, { change: 0, percent: '0.0%', tone: 'neutral' }],
    [5, 0, false, { change: null, percent: '', tone: 'neutral' }],
    [97, 100, false, { change: -3, percent: '-3.0%', tone: 'bad' }],
    [112.5, 100, false, { change: 12.5, percent: '+12.5%', tone: 'good' }],
    [80, 100, true, { change: -20, percent: '-20.0%', tone: 'good' }],
    [-50, -100, false, { change: 50, percent: '+50.0%', tone: 'good' }],
  ])('compare(%j, %j, returns: %j)', (current, previous, riseIsBad, expected) => {
    expect(compare(current, previous, riseIsBad)).toEqual(expected)
  })

  test('an empty period, and one whose sales payloads are not JSON', async () => {
    const empty = await loadReport({ from: '2026-04-01', to: '2026-04-30' })
    expect(reportCards(empty.current, empty.before).every((c) => c.comparison === null || c.comparison.percent === '0.0%')).toBe(true)
    expect([empty.days, empty.methods, empty.products]).toEqual([[], [], []])
    sale('2026-04-02T10:00:00.000Z', 10, { mode: '  ', payload: 'not json' })
    sale('2026-04-02T11:00:00.000Z', 10, { mode: 'Credit Card' })
    sale('2026-04-02T12:00:00.000Z', 10, { mode: null, payload: { nearpay: { id: 1 } } })
    const report = await loadReport({ from: '2026-04-01', to: '2026-04-30' })
    expect(report.methods.map((m) => m.labelKey ?? m.label).sort()).toEqual(['ZELVORA Pay', 'credit card', 'reports.cash'])
  })

  test('every period read goes through an index, never a scan of its table', async () => {
    seedApril()
    db.env.shell.calls.length = 0
    await loadReport({ from: '2026-04-01', to: '2026-04-30' })
    const reads = db.env.shell.calls
      .filter((c) => c.name === 'plugin:sql|select' && String(c.args.query).includes('date('))
      .map((c) => [String(c.args.query), c.args.values as unknown[]] as const)
    expect(reads.length).toBeGreaterThanOrEqual(10)
    for (const [query, values] of reads) {
      const plan = db.all<{ detail: string }>(`EXPLAIN QUERY PLAN ${query}`, ...values).map((r) => r.detail)
      // a scan of a subquery's few rows is fine; a scan of a table is the fault
      const tableScans = plan.filter((line) => /^SCAN (sales|s|sale_items|si|sale_returns|debit_notes|purchases|expenses)\b/.test(line))
      expect(tableScans, `${query}\n${plan.join('\n')}`).toEqual([])
      expect(plan.some((line) => /USING (COVERING )?INDEX idx_/.test(line)), plan.join('\n')).toBe(true)
    }
  })

  test.each([
    // an offset moves the UTC date a day back or forth; the narrowing by text must not lose it
    ['2026-04-01T01:00:00+03:00', '2026-03-31'],
    ['2026-03-31T22:00:00-03:00', '2026-04-01'],
    ['2026-04-01 10:00:00', '2026-04-01'],
  ])('a sale stored at %j counts on %s', async (at, day) => {
    sale(at, 7)
    const report = await loadReport({ from: day, to: day })
    expect([report.current.sales, report.days]).toEqual([1, [{ day, count: 1, total: 7 }]])
  })

  test('a row stored at "now" is kept and leaves the report working', async () => {
    sale('now', 5)
    db.run(`INSERT INTO sale_returns (id, reference_no, sale_id, warehouse_id, total_amount, created_at, updated_at)
            VALUES ('r1', 'RET-1', 's1', 1, 2, 'now', 'now')`)
    const report = await loadReport({ from: '2026-04-01', to: '2026-04-30' })
    expect(report.current.sales).toBe(0)
  })

  test('bars are at least 8 % tall and the best day is 100 %', () => {
    expect(chartBars([{ day: 'a', count: 1, total: 0 }, { day: 'b', count: 2, total: 50 }, { day: 'c', count: 1, total: 200 }]).map((b) => b.height))
      .toEqual([8, 25, 100])
    expect(chartBars([{ day: 'a', count: 1, total: 0.5 }]).map((b) => b.height)).toEqual([50])
  })
})
