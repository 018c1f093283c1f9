// One load of the reports page: the period's figures beside the period before, the day series,
// the payment methods, the top products and the low-stock count.
import { previousPeriod, type Period } from './reportPeriod'
import {
  lowStockCount,
  periodSummary,
  salesByDay,
  salesByMethod,
  topProducts,
  type DaySales,
  type PeriodSummary,
  type ProductSales,
} from './reportQueries'
import { paymentRows, type MethodRow } from './reportFigures'

export interface Report {
  period: Period
  previous: Period
  current: PeriodSummary
  before: PeriodSummary
  days: DaySales[]
  methods: MethodRow[]
  products: ProductSales[]
  lowStock: number
}

/**
 * Reads the whole report. A failure of the summaries, the day series or the payment methods fails
 * the load; the top products fall back to none (logged) and the low-stock count to 0.
 */
export async function loadReport(period: Period): Promise<Report> {
  const previous = previousPeriod(period)
  const [current, before] = await Promise.all([periodSummary(period), periodSummary(previous)])
  const [days, methods, products, lowStock] = await Promise.all([
    salesByDay(period),
    salesByMethod(period),
    topProducts(period).catch((error) => {
      console.warn('Top products report failed:', error)
      return [] as ProductSales[]
    }),
    lowStockCount().catch(() => 0),
  ])
  return { period, previous, current, before, days, methods: paymentRows(methods), products, lowStock }
}
