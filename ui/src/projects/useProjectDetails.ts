// The state of the project details page and how it reloads: the project and its items, the money
// lists (totals, sales, purchases, expenses), the registers (certificates, payments, subcontracts,
// documents, summary) and the lookup lists. Failures land in the page's error line.
import { reactive, ref } from 'vue'
import { usePageActions } from '../frame/kit'
import { shownFixedMessage } from '../frame/messages'
import {
  getProject,
  getProjectFinancialSummary,
  getProjectSalesPurchasesTotals,
  listProjectCertificates,
  listProjectDocuments,
  listProjectExpenses,
  listProjectItems,
  listProjectPayments,
  listProjectPurchases,
  listProjectSales,
  listProjectSubcontracts,
  PROJECT_NOT_FOUND,
  type ProjectCertificateRecord,
  type ProjectDocumentRecord,
  type ProjectExpenseRow,
  type ProjectFinancialSummary,
  type ProjectItemRecord,
  type ProjectPaymentRecord,
  type ProjectPurchaseRow,
  type ProjectRecord,
  type ProjectSaleRow,
  type ProjectSubcontractRecord,
  type ProjectTotals,
} from './index'
import {
  listActiveSupplierChoices,
  listCustomerChoices,
  listProductChoices,
  listWarehouseChoices,
  type CustomerChoice,
  type NamedChoice,
  type ProductChoice,
} from './lookups'

export const PROJECT_ID_MISSING = 'معرف المشروع غير موجود'

const zeroTotals = (): ProjectTotals => ({
  sales_total: 0,
  sales_paid: 0,
  purchases_total: 0,
  purchases_paid: 0,
  purchases_due: 0,
  expenses_total: 0,
})

export function useProjectDetails() {
  const page = usePageActions(shownFixedMessage)
  const projectId = ref('')
  const loading = ref(false)
  const activityLoading = ref(false)
  const data = reactive({
    project: null as ProjectRecord | null,
    items: [] as ProjectItemRecord[],
    totals: zeroTotals(),
    sales: [] as ProjectSaleRow[],
    purchases: [] as ProjectPurchaseRow[],
    expenses: [] as ProjectExpenseRow[],
    certificates: [] as ProjectCertificateRecord[],
    payments: [] as ProjectPaymentRecord[],
    subcontracts: [] as ProjectSubcontractRecord[],
    documents: [] as ProjectDocumentRecord[],
    summary: null as ProjectFinancialSummary | null,
    products: [] as ProductChoice[],
    warehouses: [] as NamedChoice[],
    customers: [] as CustomerChoice[],
    suppliers: [] as NamedChoice[],
  })

  async function reloadRegisters(): Promise<void> {
    const id = projectId.value
    ;[data.certificates, data.payments, data.subcontracts, data.documents, data.summary, data.suppliers] = await Promise.all([
      listProjectCertificates(id),
      listProjectPayments(id),
      listProjectSubcontracts(id),
      listProjectDocuments(id),
      getProjectFinancialSummary(id),
      listActiveSupplierChoices(),
    ])
  }

  async function reloadMoney(): Promise<void> {
    const id = projectId.value
    activityLoading.value = true
    try {
      ;[data.totals, data.sales, data.purchases, data.expenses] = await Promise.all([
        getProjectSalesPurchasesTotals(id),
        listProjectSales(id),
        listProjectPurchases(id),
        listProjectExpenses(id),
      ])
      await reloadRegisters()
    } finally {
      activityLoading.value = false
    }
  }

  async function reloadLookups(): Promise<void> {
    ;[data.products, data.warehouses, data.customers] = await Promise.all([
      listProductChoices(),
      listWarehouseChoices(),
      listCustomerChoices(),
    ])
  }

  /** The items changed: they and the summary's budget follow. */
  async function reloadItems(): Promise<void> {
    ;[data.items, data.summary] = await Promise.all([
      listProjectItems(projectId.value),
      getProjectFinancialSummary(projectId.value),
    ])
  }

  const load = page.action(
    async (id: string) => {
      projectId.value = id.trim()
      data.project = null
      if (projectId.value === '') throw new Error(PROJECT_ID_MISSING)
      loading.value = true
      try {
        const [project, items] = await Promise.all([getProject(projectId.value), listProjectItems(projectId.value)])
        if (!project) throw new Error(PROJECT_NOT_FOUND)
        data.project = project
        data.items = items
        await Promise.all([reloadMoney(), reloadLookups()])
      } finally {
        loading.value = false
      }
    },
    { failed: 'تعذر تحميل المشروع', log: 'Load project failed:' },
  )

  const refresh = page.action(
    async () => {
      const [project, items] = await Promise.all([getProject(projectId.value), listProjectItems(projectId.value)])
      if (project) data.project = project
      data.items = items
      await Promise.all([reloadMoney(), reloadLookups()])
    },
    { failed: 'تعذر تحديث بيانات المشروع', clears: 'error', log: 'Refresh project failed:' },
  )

  return { page, projectId, loading, activityLoading, data, load, refresh, reloadMoney, reloadRegisters, reloadItems }
}

export type ProjectDetailsState = ReturnType<typeof useProjectDetails>
