// The sale screen's state, put together from its parts: the session, the VAT settings, the
// catalogue, the checkout lists, the cart, the sale discount, the order type, the payment, the
// error line, the toast and the keys. Components receive the parts they show; dialogs added to
// the screen take what they need from here and bind their keys on `keys`.
import { computed, onBeforeUnmount, onMounted, ref, watch } from 'vue'
import { useI18n } from 'vue-i18n'
import { useRouter } from 'vue-router'
import { getBusinessProfile, type BusinessProfile } from '../../data/businessSettings'
import { clearAuthSession, getAuthSession } from '../../frame/auth/authSession'
import { shownMessage, type ShownMessage } from '../../frame/messages'
import type { JsonRecord } from '../../data/values'
import { productName, stockIn } from '../catalogue'
import { saleMoney, type VatRule } from '../saleMoney'
import type { Refusal } from '../saleChecks'
import type { CartLine } from '../saleTypes'
import type { CatalogueProduct } from '../catalogue'
import { useCheckoutData } from './useCheckoutData'
import { useOrderType } from './useOrderType'
import { useSaleCart } from './useSaleCart'
import { useSaleCatalogue } from './useSaleCatalogue'
import { useSaleDiscount } from './useSaleDiscount'
import { useSalePayment } from './useSalePayment'
import { useSaleScreenKeys } from './useSaleScreenKeys'
import { useSaleToast } from './useSaleToast'
import { useHeldOrders } from './useHeldOrders'
import { useSideDialogs } from './useSideDialogs'
import { useServiceMedia } from './useServiceMedia'
import { useDeviceSettings } from './useDeviceSettings'
import { listUnits } from '../quickAdd'
import { reprintLastSale } from '../remoteSales'

/** Keys of an earlier web sign-in; the sale screen's sign-out removes them. */
export const SIGN_OUT_STORAGE_KEYS = ['zelvora_token', 'zelvora_user', 'zelvora_tenant'] as const

export interface SaleSessionValues {
  token: string
  domain: string
  tenantId: string
  userId: number | null
  userName: string | null
}

const DIGIT_KEYS = ['0', '1', '2', '3', '4', '5', '6', '7', '8', '9']

export function useSaleScreen() {
  const { t } = useI18n()
  const router = useRouter()

  const session = ref<SaleSessionValues | null>(null)
  const vat = ref<VatRule>({ enabled: false, rate: 0, prices_include_tax: true })
  // Read with the VAT rule; the receipts of the screen's sales print its header.
  let businessProfile: BusinessProfile | null = null
  const banner = ref<ShownMessage | null>(null)
  const cartPanelOpen = ref(false)
  const toast = useSaleToast()
  const keys = useSaleScreenKeys()

  const checkout = useCheckoutData()
  const catalogue = useSaleCatalogue(checkout.warehouseId)
  const discount = useSaleDiscount()
  const orderType = useOrderType()

  function currentStock(line: CartLine): number {
    return stockIn(catalogue.productOf(line.id) ?? line, checkout.warehouseId.value)
  }
  const lineName = (line: JsonRecord) => productName(line) ?? t('pos.msg089')

  // Filled in once the payment exists: a changed price or typed quantity re-presets cash.
  let afterAmountEdit = () => {}
  const cart = useSaleCart({ warehouseId: checkout.warehouseId, currentStock, onAmountEdited: () => afterAmountEdit() })

  const money = computed(() => saleMoney(cart.lines.value, discount.entry(), vat.value))

  function showBanner(message: ShownMessage | Refusal | null): void {
    banner.value = message
  }

  async function resetScreen(): Promise<void> {
    cart.clear()
    discount.reset()
    orderType.reset()
    cartPanelOpen.value = false
    checkout.customerId.value = null
    await checkout.chooseWalkIn()
  }

  const payment = useSalePayment({
    cart,
    checkout,
    money,
    draft: () => ({
      lines: cart.lines.value,
      discount: discount.entry(),
      vat: vat.value,
      warehouseId: checkout.warehouseId.value,
      customerId: checkout.customerId.value,
      orderType: orderType.type.value,
      tableName: orderType.table.value,
      guests: orderType.guests.value,
    }),
    lineName,
    currentStock,
    cashCustomerName: () => t('pos.msg082'),
    businessProfile: () => businessProfile,
    session: () => (session.value ? { tenant_id: session.value.tenantId, domain: session.value.domain } : null),
    showBanner,
    toast,
    screenBusy: () => catalogue.loading.value,
    resetScreen,
  })
  afterAmountEdit = () => {
    if (payment.method.value === 'Cash') payment.presetPaid()
  }

  const held = useHeldOrders({
    cart,
    checkout,
    orderType,
    note: payment.note,
    userId: () => session.value?.userId ?? null,
    toast,
    showBanner,
    resetScreen: async () => {
      payment.resetPayment()
      await resetScreen()
    },
    openCartPanel: () => {
      cartPanelOpen.value = true
    },
  })

  const units = ref<JsonRecord[]>([])
  const dialogs = useSideDialogs({ checkout, catalogue, units, toast, showBanner, reloadCatalogue: () => reloadCatalogue() })
  const devices = useDeviceSettings(() => dialogs.show('device'))
  const media = useServiceMedia(() => (session.value ? { token: session.value.token, domain: session.value.domain } : null))

  const reprinting = ref(false)
  /** The store's last receipt kept on the server, printed again. */
  async function reprintLast(): Promise<void> {
    if (reprinting.value) return
    reprinting.value = true
    banner.value = null
    try {
      const reference = await reprintLastSale()
      toast.show({ key: 'pos.reprintSuccess', values: { p1: reference } })
    } catch (error) {
      showBanner(shownMessage(error, 'receipt.reprintFailed'))
    } finally {
      reprinting.value = false
    }
  }

  watch(
    () => cart.lines.value.length === 0,
    (empty) => {
      if (empty) discount.reset()
    },
  )
  watch(checkout.warehouseId, () => catalogue.resetFilters())

  // --- catalogue and cart actions -------------------------------------------------------------

  /** Where the search field takes the focus back; set by the field. */
  const focusSearch = ref<() => void>(() => {})

  /** A card click or a scanned code: adds the product; answers whether it went in. */
  function addToCart(product: CatalogueProduct): boolean {
    const { refusal, position } = cart.add(product)
    if (refusal) {
      showBanner(refusal)
      return false
    }
    banner.value = null
    cart.select(position)
    return true
  }

  /** Enter or Tab in the search field: the product of exactly that barcode or code. */
  function enterSearchCode(): void {
    const text = catalogue.search.value.trim()
    if (text !== '') {
      const product = catalogue.byCode(text)
      if (!product) showBanner({ key: 'posUi.barcodeNotFound', values: { p1: text } })
      else if (addToCart(product)) {
        catalogue.search.value = ''
        toast.close()
      }
    }
    focusSearch.value()
  }

  function showRefusal(refusal: Refusal | null): void {
    if (refusal) showBanner(refusal)
  }

  function applyTypedQuantity(): void {
    const refusal = cart.applyDigits()
    if (refusal) showBanner(refusal)
    else banner.value = null
  }

  /** "تفريغ" and the keypad's CLR: the whole cart, with the error and payment messages. */
  function clearCart(): void {
    cart.clear()
    banner.value = null
    payment.message.value = null
  }

  // --- loading --------------------------------------------------------------------------------

  async function reloadCatalogue(): Promise<void> {
    try {
      await catalogue.reload()
      banner.value = null
    } catch (error) {
      console.error('Sale screen catalogue load failed:', error)
      showBanner(shownMessage(error, 'pos.msg094'))
    }
  }

  async function loadCategories(): Promise<void> {
    try {
      await catalogue.loadCategories()
    } catch (error) {
      console.error('Sale screen categories load failed:', error)
    }
  }

  async function loadCheckoutData(): Promise<void> {
    try {
      await checkout.load()
    } catch (error) {
      console.error('Sale screen checkout data load failed:', error)
      showBanner(shownMessage(error, 'pos.msg095'))
    }
  }

  async function loadVat(): Promise<void> {
    try {
      const profile = await getBusinessProfile()
      businessProfile = profile
      vat.value = {
        enabled: profile.vat_enabled,
        rate: Number(profile.default_tax_rate) || 0,
        prices_include_tax: profile.prices_include_tax,
      }
    } catch (error) {
      console.error('Sale screen VAT settings load failed:', error)
    }
  }

  async function loadUnits(): Promise<void> {
    try {
      units.value = await listUnits()
    } catch (error) {
      console.error('Sale screen units load failed:', error)
      units.value = []
    }
  }

  /** Everything the screen loads at start and again when the connection comes back. */
  const loaders: Array<() => Promise<void>> = [reloadCatalogue, loadCategories, loadCheckoutData, loadUnits]

  async function readSession(): Promise<boolean> {
    try {
      const row = await getAuthSession()
      if (!row || !row.token) {
        await router.replace('/login')
        return false
      }
      if (!row.domain) {
        await router.replace('/tenant')
        return false
      }
      session.value = {
        token: row.token,
        domain: row.domain,
        tenantId: row.tenant_id,
        userId: Number(row.user_id) || null,
        userName: row.user_name || null,
      }
      return true
    } catch (error) {
      console.error('Sale screen session read failed:', error)
      await router.replace('/login')
      return false
    }
  }

  const started = ref(false)

  async function start(): Promise<void> {
    if (!(await readSession())) return
    await loadVat()
    // The device dialog's settings and ports load beside the rest; the grid does not wait for a port scan.
    void devices.load()
    await Promise.all(loaders.map((load) => load()))
    await held.loadCount()
    started.value = true
    console.log(`Sale screen ready: ${catalogue.products.value.length} products, warehouse ${checkout.warehouseId.value ?? 'none'}`)
  }

  async function onOnline(): Promise<void> {
    await Promise.all([...loaders.map((load) => load()), devices.load(), loadVat()])
  }

  onMounted(() => {
    window.addEventListener('online', onOnline)
    void start()
  })
  onBeforeUnmount(() => window.removeEventListener('online', onOnline))

  async function signOutFromSaleScreen(): Promise<void> {
    try {
      await clearAuthSession()
    } catch (error) {
      console.error('Sale screen sign-out failed:', error)
    }
    try {
      for (const key of SIGN_OUT_STORAGE_KEYS) globalThis.localStorage?.removeItem(key)
    } catch {
      // no storage to clean
    }
    session.value = null
    await router.replace('/login')
  }

  // --- keys -----------------------------------------------------------------------------------

  const paymentClosed = () => !payment.open.value
  const cartFilled = () => cart.lines.value.length > 0
  // The payment dialog leaves Escape to this table; a dialog standing over it answers the key
  // itself, which marks it taken, so the payment stays open then.
  keys.bindScreenKey({
    keys: ['Escape'],
    when: () => payment.open.value && !payment.saving.value,
    run: () => payment.closeOnEscape(),
    keepDefault: true,
  })
  // Not while the quick-add customer dialog stands over the payment: F8 there would sell behind it.
  keys.bindScreenKey({
    keys: ['F8'],
    when: () => payment.open.value && cartFilled() && !payment.saving.value && !checkout.loading.value && !dialogs.anyOpen.value,
    run: () => void payment.completeSale(),
  })
  keys.bindScreenKey({
    keys: ['F1'],
    when: () => held.canAct.value && paymentClosed(),
    run: () => void held.restoreHeldOrder(),
  })
  keys.bindScreenKey({ keys: ['F2'], when: () => cartFilled() && paymentClosed(), run: () => void payment.openPayment() })
  keys.bindScreenKey({ keys: ['F3'], when: () => cartFilled() && paymentClosed(), run: () => void held.holdCurrentOrder() })
  keys.bindScreenKey({ keys: ['F4'], when: paymentClosed, run: () => void held.openHeldOrders() })
  keys.bindScreenKey({ keys: ['ArrowUp'], when: () => held.canAct.value, run: () => held.moveSelection(-1) })
  keys.bindScreenKey({ keys: ['ArrowDown'], when: () => held.canAct.value, run: () => held.moveSelection(1) })

  // The keypad works on the cart behind no dialog at all.
  const noDialog = () => paymentClosed() && !held.open.value && !dialogs.anyOpen.value && !media.open.value
  keys.bindKeypadKey({ keys: ['ArrowUp'], when: noDialog, run: () => cart.moveSelection(-1) })
  keys.bindKeypadKey({ keys: ['ArrowDown'], when: noDialog, run: () => cart.moveSelection(1) })
  keys.bindKeypadKey({ keys: ['ArrowLeft', '-'], when: noDialog, run: () => showRefusal(cart.stepSelected(-1)) })
  keys.bindKeypadKey({ keys: ['ArrowRight', '+'], when: noDialog, run: () => showRefusal(cart.stepSelected(1)) })
  keys.bindKeypadKey({ keys: ['Delete'], when: noDialog, run: () => cart.removeSelected() })
  keys.bindKeypadKey({ keys: ['Backspace'], when: noDialog, run: () => cart.dropDigit() })
  keys.bindKeypadKey({ keys: ['Enter'], when: noDialog, run: applyTypedQuantity })
  keys.bindKeypadKey({ keys: DIGIT_KEYS, when: noDialog, run: (event) => cart.typeDigit(event.key) })

  return {
    session, vat, banner, toast, keys, checkout, catalogue, cart, discount, orderType, money, payment,
    held, dialogs, devices, units, media, reprinting, reprintLast, cartPanelOpen, focusSearch, started, lineName, currentStock,
    addToCart, enterSearchCode, applyTypedQuantity, clearCart, showBanner, showRefusal,
    reloadCatalogue, signOutFromSaleScreen,
  }
}

export type SaleScreen = ReturnType<typeof useSaleScreen>
