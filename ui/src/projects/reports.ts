// The money questions of one project, answered from the rows that point at it at the moment of
// the call: SQL sums, nothing cached or stored, nothing rounded (pages format to 2 decimals).
// A project id that names nothing gives zeros and empty lists.
import { getDatabase } from '../data/database'
import { trimOrNull } from '../data/values'
import { amountOf, numberOrNull, splitNames, textOf, trimmedOr } from './readers'
import type {
  ProjectExpenseRow,
  ProjectFinancialSummary,
  ProjectPurchaseRow,
  ProjectSaleRow,
  ProjectTotals,
  SalePaymentState,
} from './types'

type Row = Record<string, unknown>

/** paid when a positive total is covered, partial when something is paid, else unpaid. */
export function salePaymentState(total: number, paid: number): SalePaymentState {
  if (total > 0 && paid >= total) return 'paid'
  return paid > 0 ? 'partial' : 'unpaid'
}

/** Sales, purchases and expenses totals of the project. */
export async function getProjectSalesPurchasesTotals(projectId: string): Promise<ProjectTotals> {
  const db = await getDatabase()
  const rows = await db.select<Row>(
    `WITH target(id) AS (SELECT ?)
     SELECT
       COALESCE((SELECT SUM(grand_total) FROM sales, target WHERE project_id = target.id), 0) AS sales_total,
       COALESCE((SELECT SUM(paid_amount) FROM sales, target WHERE project_id = target.id), 0) AS sales_paid,
       COALESCE((SELECT SUM(grand_total) FROM purchases, target WHERE project_id = target.id), 0) AS purchases_total,
       COALESCE((SELECT SUM(paid_amount) FROM purchases, target WHERE project_id = target.id), 0) AS purchases_paid,
       COALESCE((SELECT SUM(due_amount) FROM purchases, target WHERE project_id = target.id), 0) AS purchases_due,
       COALESCE((SELECT SUM(amount) FROM expenses, target WHERE project_id = target.id), 0) AS expenses_total`,
    [projectId],
  )
  const r = rows[0] ?? {}
  return {
    sales_total: amountOf(r.sales_total),
    sales_paid: amountOf(r.sales_paid),
    purchases_total: amountOf(r.purchases_total),
    purchases_paid: amountOf(r.purchases_paid),
    purchases_due: amountOf(r.purchases_due),
    expenses_total: amountOf(r.expenses_total),
  }
}

/** The project's sales with customer and linked item names, newest first. */
export async function listProjectSales(projectId: string): Promise<ProjectSaleRow[]> {
  const db = await getDatabase()
  const rows = await db.select<Row>(
    `SELECT s.id, s.order_number, s.customer_id, c.name AS customer_name, s.grand_total,
            s.paid_amount, s.payment_mode, s.created_at, GROUP_CONCAT(DISTINCT pi.name) AS item_names
     FROM sales s
     LEFT JOIN customers c ON c.id = s.customer_id
     LEFT JOIN sale_items si ON si.sale_id = s.id
     LEFT JOIN project_items pi ON pi.id = si.project_item_id
     WHERE s.project_id = ?
     GROUP BY s.id
     ORDER BY s.created_at DESC`,
    [projectId],
  )
  return rows.map((r) => {
    const total = amountOf(r.grand_total)
    const paid = amountOf(r.paid_amount)
    return {
      id: textOf(r.id),
      order_number: numberOrNull(r.order_number),
      customer_id: numberOrNull(r.customer_id),
      customer_name: trimOrNull(r.customer_name),
      grand_total: total,
      paid_amount: paid,
      payment_mode: trimOrNull(r.payment_mode),
      payment_state: salePaymentState(total, paid),
      project_items: splitNames(r.item_names),
      created_at: textOf(r.created_at),
    }
  })
}

/** The project's purchases with supplier and linked item names, newest first. */
export async function listProjectPurchases(projectId: string): Promise<ProjectPurchaseRow[]> {
  const db = await getDatabase()
  const rows = await db.select<Row>(
    `SELECT p.id, p.reference_no, p.supplier_id, s.name AS supplier_name, p.invoice_no,
            p.invoice_date, p.grand_total, p.paid_amount, p.due_amount, p.payment_status,
            p.purchase_status, p.created_at, GROUP_CONCAT(DISTINCT pi.name) AS item_names
     FROM purchases p
     LEFT JOIN suppliers s ON s.id = p.supplier_id
     LEFT JOIN purchase_items li ON li.purchase_id = p.id
     LEFT JOIN project_items pi ON pi.id = li.project_item_id
     WHERE p.project_id = ?
     GROUP BY p.id
     ORDER BY p.created_at DESC`,
    [projectId],
  )
  return rows.map((r) => ({
    id: textOf(r.id),
    reference_no: textOf(r.reference_no),
    supplier_id: numberOrNull(r.supplier_id),
    supplier_name: trimOrNull(r.supplier_name),
    invoice_no: trimOrNull(r.invoice_no),
    invoice_date: trimOrNull(r.invoice_date),
    grand_total: amountOf(r.grand_total),
    paid_amount: amountOf(r.paid_amount),
    due_amount: amountOf(r.due_amount),
    payment_status: trimmedOr(r.payment_status, 'unpaid'),
    purchase_status: trimmedOr(r.purchase_status, 'received'),
    project_items: splitNames(r.item_names),
    created_at: textOf(r.created_at),
  }))
}

/** The project's expenses with their item's name, latest expense date first. */
export async function listProjectExpenses(projectId: string): Promise<ProjectExpenseRow[]> {
  const db = await getDatabase()
  const rows = await db.select<Row>(
    `SELECT e.id, e.reference_no, e.category, e.amount, e.payment_method, e.description,
            e.expense_date, e.project_item_id, pi.name AS project_item_name, e.created_at
     FROM expenses e
     LEFT JOIN project_items pi ON pi.id = e.project_item_id
     WHERE e.project_id = ?
     ORDER BY e.expense_date DESC, e.created_at DESC`,
    [projectId],
  )
  return rows.map((r) => ({
    id: textOf(r.id),
    reference_no: textOf(r.reference_no),
    category: textOf(r.category),
    amount: amountOf(r.amount),
    payment_method: trimOrNull(r.payment_method),
    description: trimOrNull(r.description),
    expense_date: textOf(r.expense_date),
    project_item_id: trimOrNull(r.project_item_id),
    project_item_name: trimOrNull(r.project_item_name),
    created_at: textOf(r.created_at),
  }))
}

/**
 * The project's revenue, cost and commitments in one read: approved certificates count those
 * approved or paid, subcontracts all but the cancelled ones; customer payments recorded on the
 * project do not lower the receivable, which looks at the sales' paid amounts only.
 */
export async function getProjectFinancialSummary(projectId: string): Promise<ProjectFinancialSummary> {
  const db = await getDatabase()
  const rows = await db.select<Row>(
    `WITH target(id) AS (SELECT ?)
     SELECT
       COALESCE((SELECT contract_value FROM projects, target WHERE projects.id = target.id), 0) AS contract_value,
       COALESCE((SELECT SUM(budget_amount) FROM project_items, target WHERE project_id = target.id), 0) AS items_budget,
       COALESCE((SELECT SUM(grand_total) FROM sales, target WHERE project_id = target.id), 0) AS sales_total,
       COALESCE((SELECT SUM(paid_amount) FROM sales, target WHERE project_id = target.id), 0) AS sales_paid,
       COALESCE((SELECT SUM(grand_total) FROM purchases, target WHERE project_id = target.id), 0) AS purchases_total,
       COALESCE((SELECT SUM(amount) FROM expenses, target WHERE project_id = target.id), 0) AS expenses_total,
       COALESCE((SELECT SUM(net_amount) FROM project_certificates, target
                 WHERE project_id = target.id AND status IN ('approved', 'paid')), 0) AS certificates_approved_total,
       COALESCE((SELECT SUM(amount) FROM project_payments, target WHERE project_id = target.id), 0) AS payments_total,
       COALESCE((SELECT SUM(contract_value) FROM project_subcontracts, target
                 WHERE project_id = target.id AND status <> 'cancelled'), 0) AS subcontracts_total`,
    [projectId],
  )
  const r = rows[0] ?? {}
  const contractValue = amountOf(r.contract_value)
  const itemsBudget = amountOf(r.items_budget)
  const salesTotal = amountOf(r.sales_total)
  const salesPaid = amountOf(r.sales_paid)
  const purchasesTotal = amountOf(r.purchases_total)
  const expensesTotal = amountOf(r.expenses_total)
  const currentCost = purchasesTotal + expensesTotal
  return {
    contract_value: contractValue,
    items_budget: itemsBudget,
    sales_total: salesTotal,
    sales_paid: salesPaid,
    purchases_total: purchasesTotal,
    expenses_total: expensesTotal,
    certificates_approved_total: amountOf(r.certificates_approved_total),
    payments_total: amountOf(r.payments_total),
    subcontracts_total: amountOf(r.subcontracts_total),
    current_cost: currentCost,
    current_profit: salesTotal - currentCost,
    contract_budget_profit: contractValue - itemsBudget,
    customer_receivable_from_sales: Math.max(0, salesTotal - salesPaid),
  }
}
