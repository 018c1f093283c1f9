// What the project pages compute from the lists they hold: the list page's counters and search,
// the form's date checks, and the details page's overview and register totals. Pure, so each
// figure is tested by itself; amounts are not rounded until shown.
import type {
  ProjectCertificateRecord,
  ProjectItemRecord,
  ProjectPaymentRecord,
  ProjectRecord,
  ProjectSubcontractRecord,
  ProjectTotals,
} from './types'

export interface ProjectListCounters {
  total: number
  active: number
  completed: number
  /** Contract values of the projects shown after the filter. */
  shownContractValue: number
}

/** Shown when the status filter is all ('') or its status, and the search text is empty or in its number, name, customer or location. */
export function projectMatches(project: ProjectRecord, search: string, status: string): boolean {
  if (status !== '' && project.status !== status) return false
  const needle = search.trim().toLowerCase()
  if (needle === '') return true
  const haystack = [project.project_number, project.name, project.customer_name ?? '', project.location ?? '']
    .join(' ')
    .toLowerCase()
  return haystack.includes(needle)
}

/** The active and completed counts cover every project; the contract value follows the filter. */
export function projectListCounters(all: ProjectRecord[], shown: ProjectRecord[]): ProjectListCounters {
  return {
    total: all.length,
    active: all.filter((p) => p.status === 'active').length,
    completed: all.filter((p) => p.status === 'completed').length,
    shownContractValue: shown.reduce((sum, p) => sum + p.contract_value, 0),
  }
}

export const FORM_NAME_REQUIRED = 'اسم المشروع مطلوب'
export const FORM_CONTRACT_NEGATIVE = 'قيمة العقد لا يمكن أن تكون سالبة'
export const FORM_EXPECTED_BEFORE_START = 'تاريخ النهاية المتوقع يجب أن يكون بعد تاريخ البداية'
export const FORM_ACTUAL_BEFORE_START = 'تاريخ الانتهاء الفعلي يجب أن يكون بعد تاريخ البداية'

export interface ProjectFormDates {
  name: string
  contract_value: number | string
  start_date: string
  expected_end_date: string
  actual_end_date: string
}

/** The form's first refusal, in the order name, contract value, expected end, actual end; null when it may be saved. Dates compare as YYYY-MM-DD texts; equal dates pass. */
export function projectFormError(form: ProjectFormDates): string | null {
  if (form.name.trim() === '') return FORM_NAME_REQUIRED
  if (Number(form.contract_value || 0) < 0) return FORM_CONTRACT_NEGATIVE
  const start = form.start_date.trim()
  const expected = form.expected_end_date.trim()
  const actual = form.actual_end_date.trim()
  if (start && expected && expected < start) return FORM_EXPECTED_BEFORE_START
  if (start && actual && actual < start) return FORM_ACTUAL_BEFORE_START
  return null
}

export interface OverviewFigures {
  itemsBudget: number
  totalCost: number
  currentProfit: number
  unbilledContract: number
  receivable: number
  /** Current profit as a percentage of the sales; 0 without sales. */
  profitMargin: number
}

export function overviewFigures(
  project: Pick<ProjectRecord, 'contract_value'>,
  totals: ProjectTotals,
  items: Pick<ProjectItemRecord, 'budget_amount'>[],
): OverviewFigures {
  const totalCost = totals.purchases_total + totals.expenses_total
  const currentProfit = totals.sales_total - totalCost
  return {
    itemsBudget: items.reduce((sum, i) => sum + i.budget_amount, 0),
    totalCost,
    currentProfit,
    unbilledContract: Math.max(0, project.contract_value - totals.sales_total),
    receivable: Math.max(0, totals.sales_total - totals.sales_paid),
    profitMargin: totals.sales_total > 0 ? (currentProfit / totals.sales_total) * 100 : 0,
  }
}

export interface RegisterTotals {
  approvedCertificates: number
  payments: number
  subcontracts: number
}

export function registerTotals(
  certificates: Pick<ProjectCertificateRecord, 'status' | 'net_amount'>[],
  payments: Pick<ProjectPaymentRecord, 'amount'>[],
  subcontracts: Pick<ProjectSubcontractRecord, 'status' | 'contract_value'>[],
): RegisterTotals {
  return {
    approvedCertificates: certificates
      .filter((c) => c.status === 'approved' || c.status === 'paid')
      .reduce((sum, c) => sum + c.net_amount, 0),
    payments: payments.reduce((sum, p) => sum + p.amount, 0),
    subcontracts: subcontracts
      .filter((s) => s.status !== 'cancelled')
      .reduce((sum, s) => sum + s.contract_value, 0),
  }
}

/** One named figure of an overview or report panel. */
export interface Figure {
  label: string
  value: number
  /** Shown as it is instead of as money (a percentage). */
  text?: string
  hint?: string
  /** Marked as a loss below 0. */
  signed?: boolean
  strong?: boolean
}
