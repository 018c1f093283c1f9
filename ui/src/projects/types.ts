// The records of contracting projects as the services answer them, and what their create and
// update functions take. Rows are normalised field by field (see readers.ts), so a page can rely
// on these types whatever an older file holds.

export const PROJECT_STATUSES = ['draft', 'active', 'on_hold', 'completed', 'cancelled'] as const
export type ProjectStatus = (typeof PROJECT_STATUSES)[number]

export const CERTIFICATE_STATUSES = ['draft', 'submitted', 'approved', 'paid', 'rejected'] as const
export type CertificateStatus = (typeof CERTIFICATE_STATUSES)[number]

export const SUBCONTRACT_STATUSES = ['draft', 'active', 'on_hold', 'completed', 'cancelled'] as const
export type SubcontractStatus = (typeof SUBCONTRACT_STATUSES)[number]

export const DOCUMENT_TYPES = ['contract', 'invoice', 'drawing', 'permit', 'photo', 'report', 'other'] as const
export type DocumentType = (typeof DOCUMENT_TYPES)[number]

export interface ProjectRecord {
  id: string
  project_number: string
  customer_id: number | null
  customer_name: string | null
  name: string
  description: string | null
  location: string | null
  contract_value: number
  start_date: string | null
  expected_end_date: string | null
  actual_end_date: string | null
  status: ProjectStatus
  progress_percentage: number
  notes: string | null
  created_by: number | null
  created_at: string
  updated_at: string
}

export interface NewProject {
  name: string
  customer_id?: number | string | null
  description?: string | null
  location?: string | null
  contract_value?: number | string | null
  start_date?: string | null
  expected_end_date?: string | null
  /** The form offers it for a project created as completed. */
  actual_end_date?: string | null
  status?: string | null
  progress_percentage?: number | string | null
  notes?: string | null
  created_by?: number | null
}

/** Any subset of the project fields; an absent (undefined) field keeps its stored value. */
export type ProjectChanges = Partial<Omit<NewProject, 'created_by'>>

export interface ProjectItemRecord {
  id: string
  project_id: string
  code: string | null
  name: string
  category: string | null
  budget_amount: number
  progress_percentage: number
  sort_order: number
  notes: string | null
  created_at: string
  updated_at: string
}

export interface NewProjectItem {
  project_id: string
  code?: string | null
  name: string
  category?: string | null
  budget_amount?: number | string | null
  progress_percentage?: number | string | null
  sort_order?: number | string | null
  notes?: string | null
}

export type ProjectItemChanges = Partial<Omit<NewProjectItem, 'project_id'>>

export interface ProjectCertificateRecord {
  id: string
  project_id: string
  certificate_number: string
  period_from: string | null
  period_to: string | null
  gross_amount: number
  retention_percentage: number
  retention_amount: number
  discount_amount: number
  vat_amount: number
  net_amount: number
  status: string
  issue_date: string | null
  due_date: string | null
  notes: string | null
  created_by: number | null
  created_at: string
  updated_at: string
}

export interface NewProjectCertificate {
  project_id: string
  period_from?: string | null
  period_to?: string | null
  gross_amount?: number | string | null
  retention_percentage?: number | string | null
  discount_amount?: number | string | null
  vat_amount?: number | string | null
  status?: string | null
  issue_date?: string | null
  due_date?: string | null
  notes?: string | null
  created_by?: number | null
}

export interface ProjectPaymentRecord {
  id: string
  project_id: string
  customer_id: number | null
  customer_name: string | null
  certificate_id: string | null
  certificate_number: string | null
  sale_id: string | null
  reference_number: string
  amount: number
  payment_method: string | null
  payment_date: string
  notes: string | null
  created_by: number | null
  created_at: string
  updated_at: string
}

export interface NewProjectPayment {
  project_id: string
  customer_id?: number | null
  certificate_id?: string | null
  sale_id?: string | null
  amount: number | string | null
  payment_method?: string | null
  payment_date?: string | null
  notes?: string | null
  created_by?: number | null
}

export interface ProjectSubcontractRecord {
  id: string
  project_id: string
  supplier_id: number
  supplier_name: string | null
  project_item_id: string | null
  project_item_name: string | null
  contract_number: string
  description: string | null
  contract_value: number
  start_date: string | null
  end_date: string | null
  status: string
  retention_percentage: number
  notes: string | null
  created_at: string
  updated_at: string
}

export interface NewProjectSubcontract {
  project_id: string
  supplier_id: number | string | null
  project_item_id?: string | null
  description?: string | null
  contract_value?: number | string | null
  start_date?: string | null
  end_date?: string | null
  status?: string | null
  retention_percentage?: number | string | null
  notes?: string | null
}

export interface ProjectDocumentRecord {
  id: string
  project_id: string
  type: string
  title: string
  file_path: string | null
  document_date: string | null
  notes: string | null
  uploaded_by: number | null
  created_at: string
  updated_at: string
}

export interface NewProjectDocument {
  project_id: string
  type?: string | null
  title: string
  file_path?: string | null
  document_date?: string | null
  notes?: string | null
  uploaded_by?: number | null
}

export interface ProjectTotals {
  sales_total: number
  sales_paid: number
  purchases_total: number
  purchases_paid: number
  purchases_due: number
  expenses_total: number
}

export type SalePaymentState = 'paid' | 'partial' | 'unpaid'

export interface ProjectSaleRow {
  id: string
  order_number: number | null
  customer_id: number | null
  customer_name: string | null
  grand_total: number
  paid_amount: number
  payment_mode: string | null
  payment_state: SalePaymentState
  project_items: string[]
  created_at: string
}

export interface ProjectPurchaseRow {
  id: string
  reference_no: string
  supplier_id: number | null
  supplier_name: string | null
  invoice_no: string | null
  invoice_date: string | null
  grand_total: number
  paid_amount: number
  due_amount: number
  payment_status: string
  purchase_status: string
  project_items: string[]
  created_at: string
}

export interface ProjectExpenseRow {
  id: string
  reference_no: string
  category: string
  amount: number
  payment_method: string | null
  description: string | null
  expense_date: string
  project_item_id: string | null
  project_item_name: string | null
  created_at: string
}

export interface ProjectFinancialSummary {
  contract_value: number
  items_budget: number
  sales_total: number
  sales_paid: number
  purchases_total: number
  expenses_total: number
  certificates_approved_total: number
  payments_total: number
  subcontracts_total: number
  current_cost: number
  current_profit: number
  contract_budget_profit: number
  customer_receivable_from_sales: number
}

export interface ProjectSaleLineInput {
  product_id: number | string | null
  project_item_id?: string | null
  quantity: number | string | null
  unit_price: number | string | null
  discount?: number | string | null
  tax_rate?: number | string | null
  sale_unit?: string | null
  product_code?: string | null
}

export interface ProjectSaleInput {
  project_id: string
  warehouse_id: number | string | null
  customer_id?: number | string | null
  items: ProjectSaleLineInput[]
  paid_amount?: number | string | null
  payment_mode?: string | null
  payment_note?: string | null
}

export interface ProjectPurchaseLineInput {
  product_id: number | string | null
  project_item_id?: string | null
  quantity: number | string | null
  unit_cost: number | string | null
  discount?: number | string | null
  tax_rate?: number | string | null
}

export interface ProjectPurchaseInput {
  project_id: string
  supplier_id?: number | string | null
  warehouse_id: number | string | null
  invoice_no?: string | null
  invoice_date?: string | null
  items: ProjectPurchaseLineInput[]
  discount?: number | string | null
  paid_amount?: number | string | null
  purchase_status?: string | null
  notes?: string | null
}

export interface ProjectExpenseInput {
  project_id: string
  project_item_id?: string | null
  category: string
  amount: number | string | null
  payment_method?: string | null
  expense_date?: string | null
  description?: string | null
}
