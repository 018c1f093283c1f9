// What the reports page makes of its reads: the cards with their comparison to the period before,
// the payment-method rows, the chart's bars.
import type { DaySales, MethodSales, PeriodSummary } from './reportQueries'

export type Tone = 'neutral' | 'good' | 'bad'

/** The line under a card: the change in percent (null: no previous figure to compare with). */
export interface Comparison {
  change: number | null
  /** "+12.5%", "-3.0%", "0.0%"; empty without a change. */
  percent: string
  tone: Tone
}

export type CardKey =
  | 'netSales'
  | 'salesTotal'
  | 'invoiceCount'
  | 'averageInvoice'
  | 'returns'
  | 'debitNotes'
  | 'estimatedCashFlow'
  | 'customers'

export interface ReportCard {
  key: CardKey
  value: number
  /** A count is shown without decimals, money with 2. */
  kind: 'money' | 'count'
  /** Null for the customers card, which shows its caption instead. */
  comparison: Comparison | null
}

/** (current − previous) / |previous| × 100; 0 when both are 0; null when only previous is 0. */
export function changeOf(current: number, previous: number): number | null {
  if (previous === 0) return current === 0 ? 0 : null
  return ((current - previous) / Math.abs(previous)) * 100
}

/** The comparison line; for returns a fall is good. */
export function compare(current: number, previous: number, riseIsBad = false): Comparison {
  const change = changeOf(current, previous)
  if (change === null) return { change, percent: '', tone: 'neutral' }
  const percent = `${change > 0 ? '+' : ''}${change.toFixed(1)}%`
  if (change === 0) return { change, percent, tone: 'neutral' }
  const good = riseIsBad ? change < 0 : change > 0
  return { change, percent, tone: good ? 'good' : 'bad' }
}

export const netSales = (s: PeriodSummary) => s.sales_total + s.debit_total - s.returns_total
export const estimatedCashFlow = (s: PeriodSummary) => netSales(s) - s.purchases_total - s.expenses_total
const averageInvoice = (s: PeriodSummary) => (s.sales > 0 ? s.sales_total / s.sales : 0)

/** The eight cards of the period, in the page's order. */
export function reportCards(current: PeriodSummary, previous: PeriodSummary): ReportCard[] {
  const card = (key: CardKey, of: (s: PeriodSummary) => number, kind: ReportCard['kind'] = 'money', riseIsBad = false): ReportCard => ({
    key,
    value: of(current),
    kind,
    comparison: compare(of(current), of(previous), riseIsBad),
  })
  return [
    card('netSales', netSales),
    card('salesTotal', (s) => s.sales_total),
    card('invoiceCount', (s) => s.sales, 'count'),
    card('averageInvoice', averageInvoice),
    card('returns', (s) => s.returns_total, 'money', true),
    card('debitNotes', (s) => s.debit_total),
    card('estimatedCashFlow', estimatedCashFlow),
    { key: 'customers', value: current.customers, kind: 'count', comparison: null },
  ]
}

/** A payment-method row: a catalogue key for the page's own labels, else the method text itself. */
export interface MethodRow {
  labelKey: string | null
  label: string
  count: number
  total: number
}

const CASH = new Set(['cash', 'نقدي', 'كاش'])
const ZELVORA_PAY = new Set(['nearpay', 'zelvora pay', 'zelvorapay'])
const CARD = new Set(['card', 'بطاقة', 'شبكة', 'mada', 'مدى'])

function methodLabel(method: string): { labelKey: string | null; label: string } {
  const text = method.trim().toLowerCase()
  if (CASH.has(text)) return { labelKey: 'reports.cash', label: 'cash' }
  if (ZELVORA_PAY.has(text)) return { labelKey: null, label: 'ZELVORA Pay' }
  if (CARD.has(text)) return { labelKey: 'reports.card', label: 'card' }
  if (text === '') return { labelKey: 'reports.otherPayment', label: '' }
  return { labelKey: null, label: text }
}

/** The methods' sales grouped by their label, the largest total first. */
export function paymentRows(methods: MethodSales[]): MethodRow[] {
  const rows = new Map<string, MethodRow>()
  for (const m of methods) {
    const { labelKey, label } = methodLabel(m.method)
    const id = labelKey ?? label
    const row = rows.get(id) ?? { labelKey, label, count: 0, total: 0 }
    row.count += m.count
    row.total += m.total
    rows.set(id, row)
  }
  return [...rows.values()].sort((a, b) => b.total - a.total)
}

export interface ChartBar extends DaySales {
  /** Height in percent of the chart: at least 8, the best day 100. */
  height: number
}

export function chartBars(days: DaySales[]): ChartBar[] {
  const largest = Math.max(1, ...days.map((d) => d.total))
  return days.map((d) => ({ ...d, height: Math.max(8, (d.total / largest) * 100) }))
}

