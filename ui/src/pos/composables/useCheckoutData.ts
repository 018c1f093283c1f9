// The customers and warehouses a sale needs, and which of each is chosen. The warehouse list
// keeps the choice sound: a lone warehouse chooses itself, a vanished one is let go.
import { computed, ref, watch } from 'vue'
import type { JsonRecord } from '../../data/values'
import { listCachedCustomers, listCachedWarehouses } from '../cachedLists'
import { ensureWalkInCustomer } from '../walkInCustomer'
import type { CustomerPayload } from '../saleTypes'

export function useCheckoutData() {
  const customers = ref<CustomerPayload[]>([])
  const warehouses = ref<JsonRecord[]>([])
  const warehouseId = ref<number | null>(null)
  const customerId = ref<number | null>(null)
  const loading = ref(false)
  const loaded = ref(false)

  const warehouse = computed(() => warehouses.value.find((w) => Number(w.id) === warehouseId.value) ?? null)
  const customer = computed(() => customers.value.find((c) => Number(c.id) === customerId.value) ?? null)

  watch(warehouses, (list) => {
    if (list.length === 0) warehouseId.value = null
    else if (list.length === 1 && warehouseId.value === null) warehouseId.value = Number(list[0].id)
    else if (warehouseId.value !== null && !list.some((w) => Number(w.id) === warehouseId.value)) warehouseId.value = null
  })

  /** Keeps the chosen customer when listed, else the walk-in customer. */
  async function chooseWalkIn(): Promise<void> {
    const choice = await ensureWalkInCustomer(customers.value, customerId.value)
    customers.value = choice.customers
    customerId.value = choice.selectedId
  }

  /** Both lists, then the walk-in customer, then the first warehouse when none is chosen. */
  async function load(): Promise<void> {
    loading.value = true
    try {
      const [customerList, warehouseList] = await Promise.all([listCachedCustomers(), listCachedWarehouses()])
      customers.value = customerList
      warehouses.value = warehouseList
      await chooseWalkIn()
      if (warehouseId.value === null && warehouseList.length > 0) warehouseId.value = Number(warehouseList[0].id)
      loaded.value = true
    } finally {
      loading.value = false
    }
  }

  return { customers, warehouses, warehouseId, customerId, warehouse, customer, loading, loaded, load, chooseWalkIn }
}

export type CheckoutData = ReturnType<typeof useCheckoutData>
