// The sale screen's side dialogs — quick-add customer and product, stock, device settings, return,
// debit note, service media — which one is open, and what the screen does with what they store.
import { computed, ref } from 'vue'
import type { JsonRecord } from '../../data/values'
import type { ShownMessage } from '../../frame/messages'
import type { CommittedDebitNote, CommittedReturn } from '../../documents'
import { productName, type CatalogueProduct } from '../catalogue'
import type { CustomerPayload } from '../saleTypes'
import type { CheckoutData } from './useCheckoutData'
import type { SaleCatalogue } from './useSaleCatalogue'
import type { SaleToast } from './useSaleToast'

export type SideDialog = 'customer' | 'product' | 'stock' | 'device' | 'saleReturn' | 'debitNote' | 'media'

export interface SideDialogOptions {
  checkout: CheckoutData
  catalogue: SaleCatalogue
  units: { value: JsonRecord[] }
  toast: SaleToast
  showBanner: (message: ShownMessage) => void
  reloadCatalogue: () => Promise<void>
}

export function useSideDialogs(options: SideDialogOptions) {
  const { checkout, catalogue, toast } = options
  const open = ref<SideDialog | null>(null)
  /** The product of the stock dialog. */
  const stockProduct = ref<CatalogueProduct | null>(null)
  const anyOpen = computed(() => open.value !== null)

  function show(dialog: SideDialog): void {
    open.value = dialog
  }
  function close(): void {
    open.value = null
    stockProduct.value = null
  }

  /** "إضافة منتج" needs the warehouse the product's stock goes to. */
  function openProduct(): void {
    if (checkout.warehouseId.value === null) options.showBanner({ key: 'pos.msg067' })
    else show('product')
  }

  function openStock(product: CatalogueProduct): void {
    stockProduct.value = product
    show('stock')
  }

  function customerAdded(customer: CustomerPayload): void {
    checkout.customers.value = [...checkout.customers.value, customer]
    checkout.customerId.value = Number(customer.id)
    close()
  }

  function productAdded(product: CatalogueProduct): void {
    catalogue.addProduct(product)
    toast.show({ key: 'pos.productAdded', values: { p1: productName(product) ?? '' } })
    close()
  }

  function categoryAdded(category: JsonRecord): void {
    catalogue.categories.value = [...catalogue.categories.value, category]
  }

  function unitAdded(unit: JsonRecord): void {
    options.units.value = [...options.units.value, unit]
  }

  async function stockAdded(): Promise<void> {
    close()
    await options.reloadCatalogue()
  }

  // The dialog has closed on a stored document: a receipt that did not print is only a warning.
  function warnNotPrinted(printError: string | null): void {
    if (printError) options.showBanner({ key: 'posUi.documentNotPrinted', values: { p1: printError } })
  }

  async function returnCommitted(committed: CommittedReturn): Promise<void> {
    const reference = String(committed.return?.reference_no ?? '').trim()
    toast.show(reference ? { key: 'pos.returnCreatedWithReference', values: { p1: reference } } : { key: 'pos.msg025' })
    warnNotPrinted(committed.print_error)
    try {
      await catalogue.reload()
    } catch (error) {
      console.error('Catalogue reload after a return failed:', error)
    }
  }

  function debitNoteCommitted(committed: CommittedDebitNote): void {
    warnNotPrinted(committed.print_error)
  }

  return {
    open, stockProduct, anyOpen, show, close, openProduct, openStock, customerAdded, productAdded,
    categoryAdded, unitAdded, stockAdded, returnCommitted, debitNoteCommitted,
  }
}

export type SideDialogs = ReturnType<typeof useSideDialogs>
