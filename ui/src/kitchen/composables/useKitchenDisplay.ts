// The kitchen display's state and refresh rules. A poll every 2 s loads the orders, but never
// while a load, an item move or an order move runs, so a card does not change under a running
// move; a clock every second moves the elapsed times without touching the database. Both stop
// when the page goes. A load asked for while one runs (a new filter, the refresh button, a
// finished move) runs once more after it, and an answer for a filter no longer chosen is dropped.
import { computed, onBeforeUnmount, onMounted, ref, shallowRef, watch } from 'vue'
import { usePageActions } from '../../frame/kit'
import { listKitchenStations } from '../stations'
import {
  cancelKitchenItem,
  listActiveKitchenOrders,
  listKitchenOrders,
  markKitchenItemReady,
  markKitchenItemServed,
  markKitchenOrderReady,
  markKitchenOrderServed,
  resetKitchenItem,
  startKitchenItem,
  startKitchenOrder,
} from '../orders'
import { countOrders, keepUnchanged, type ItemMove, type KitchenStatusFilter, type OrderMove } from '../displayRules'
import type { KitchenOrder, KitchenOrderItem, KitchenStation } from '../types'

export const POLL_MS = 2_000
export const CLOCK_MS = 1_000
const SHOWN_LIMIT = 300

const itemCalls: Record<ItemMove, (itemId: string) => Promise<unknown>> = {
  start: startKitchenItem,
  ready: markKitchenItemReady,
  served: markKitchenItemServed,
  cancel: cancelKitchenItem,
  reset: resetKitchenItem,
}

const orderCalls: Record<OrderMove, (orderId: string, stationId: string | null) => Promise<unknown>> = {
  start: startKitchenOrder,
  ready: markKitchenOrderReady,
  served: markKitchenOrderServed,
}

function ordersFor(stationId: string | null, status: KitchenStatusFilter): Promise<KitchenOrder[]> {
  if (status === 'active') return listActiveKitchenOrders(stationId)
  return listKitchenOrders({ station_id: stationId, status: status === 'all' ? null : status, limit: SHOWN_LIMIT })
}

export function useKitchenDisplay() {
  const page = usePageActions()
  const stations = ref<KitchenStation[]>([])
  const orders = shallowRef<KitchenOrder[]>([])
  const stationFilter = ref('')
  const statusFilter = ref<KitchenStatusFilter>('active')
  /** A load has finished once: until then an empty list says nothing yet. */
  const loadedOnce = ref(false)
  const busyItemId = ref<string | null>(null)
  const busyOrderId = ref<string | null>(null)
  const clock = ref(Date.now())

  const stationId = () => stationFilter.value || null
  const filterKey = () => `${stationFilter.value}\u0000${statusFilter.value}`

  const loadOrders = page.action(
    async () => {
      const asked = filterKey()
      const loaded = await ordersFor(stationId(), statusFilter.value)
      if (asked !== filterKey()) return
      orders.value = keepUnchanged(orders.value, loaded)
      loadedOnce.value = true
      // The error line is cleared by a load that worked, not when one starts, so a failure that
      // lasts does not blink at every poll.
      page.clear()
    },
    { failed: 'kitchen.loadFailed', clears: 'none', exclusive: false, whileBusy: 'again', log: 'Load kitchen orders failed:' },
  )

  const loadStations = page.action(
    async () => {
      stations.value = await listKitchenStations()
    },
    { failed: 'kitchen.initFailed', clears: 'none', exclusive: false, log: 'Kitchen display init failed:' },
  )

  const load = () => loadOrders.run()

  // Only a load someone asked for (the button, a filter) shows on the refresh button; the poll's
  // do not, or the button would blink every two seconds.
  const refreshAsked = ref(false)
  async function refresh(): Promise<void> {
    refreshAsked.value = true
    try {
      await load()
    } finally {
      refreshAsked.value = false
    }
  }

  const moveItem = page.action(
    async (item: KitchenOrderItem, move: ItemMove) => {
      busyItemId.value = item.id
      try {
        await itemCalls[move](item.id)
        await load()
      } finally {
        busyItemId.value = null
      }
    },
    { failed: 'kitchen.itemUpdateFailed', exclusive: false, log: 'Kitchen item action failed:' },
  )

  const moveOrder = page.action(
    async (order: KitchenOrder, move: OrderMove) => {
      busyOrderId.value = order.id
      try {
        await orderCalls[move](order.id, stationId())
        await load()
      } finally {
        busyOrderId.value = null
      }
    },
    { failed: 'kitchen.orderUpdateFailed', exclusive: false, log: 'Kitchen order action failed:' },
  )

  function poll(): void {
    if (loadOrders.busy || moveItem.busy || moveOrder.busy) return
    void load()
  }

  watch([stationFilter, statusFilter], () => void refresh())

  let left = false
  const timers: Array<ReturnType<typeof setInterval>> = []
  onMounted(async () => {
    if (await loadStations.run()) await load()
    if (left) return
    timers.push(setInterval(poll, POLL_MS))
    timers.push(
      setInterval(() => {
        clock.value = Date.now()
      }, CLOCK_MS),
    )
  })
  onBeforeUnmount(() => {
    left = true
    for (const timer of timers) clearInterval(timer)
    timers.length = 0
  })

  return {
    page,
    stations,
    orders,
    stationFilter,
    statusFilter,
    clock,
    loading: computed(() => loadOrders.busy),
    refreshing: computed(() => loadOrders.busy && refreshAsked.value),
    loadedOnce,
    busyItemId,
    busyOrderId,
    counts: computed(() => countOrders(orders.value)),
    refresh,
    moveItem: (item: KitchenOrderItem, move: ItemMove) => moveItem.run(item, move),
    moveOrder: (order: KitchenOrder, move: OrderMove) => moveOrder.run(order, move),
  }
}
