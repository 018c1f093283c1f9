// Records of the kitchen tables as the kitchen services hand them out, and the order types
// every order (kitchen, sale, held) is read into.

export type KitchenStatus = 'pending' | 'preparing' | 'ready' | 'served' | 'cancelled'
export type KitchenOrderType = 'dine_in' | 'delivery' | 'takeaway'

/** Exactly dine_in or delivery is kept; anything else is takeaway. */
export function orderTypeOf(value: unknown): KitchenOrderType {
  return value === 'dine_in' || value === 'delivery' ? value : 'takeaway'
}

export const kitchenStatuses: readonly KitchenStatus[] = [
  'pending',
  'preparing',
  'ready',
  'served',
  'cancelled',
]

/** Statuses the display counts as still being worked on. */
export const activeKitchenStatuses: readonly KitchenStatus[] = ['pending', 'preparing', 'ready']

export interface KitchenStation {
  id: string
  name: string
  code: string | null
  is_active: number
  sort_order: number
  created_at: string
  updated_at: string
}

export interface KitchenStationInput {
  name?: unknown
  code?: unknown
  sort_order?: unknown
}

export interface KitchenStationChanges extends KitchenStationInput {
  is_active?: unknown
}

export interface KitchenCategoryStation {
  id: string
  category_id: number
  kitchen_station_id: string
  created_at: string
  updated_at: string
}

export interface CategoryStationRow {
  category_id: number
  category_name: string | null
  kitchen_station_id: string | null
  station_name: string | null
}

export interface KitchenOrderItem {
  id: string
  kitchen_order_id: string
  sale_item_id: number | null
  product_id: number
  product_name: string
  category_id: number | null
  kitchen_station_id: string | null
  kitchen_station_name: string | null
  quantity: number
  notes: string | null
  status: KitchenStatus
  started_at: string | null
  ready_at: string | null
  served_at: string | null
  created_at: string
  updated_at: string
}

export interface KitchenOrder {
  id: string
  sale_id: string
  reference_no: string | null
  order_type: KitchenOrderType
  status: KitchenStatus
  customer_name: string | null
  table_name: string | null
  notes: string | null
  created_at: string
  updated_at: string
  completed_at: string | null
  items: KitchenOrderItem[]
}

/** What a stored sale hands the kitchen; every field but `sale_id` may be absent or null. */
export interface KitchenOrderRequest {
  sale_id: string
  reference_no?: string | null
  order_type?: string | null
  customer_name?: string | null
  table_name?: string | null
  notes?: string | null
}

export interface KitchenOrderFilter {
  station_id?: string | null
  status?: KitchenStatus | KitchenStatus[] | null
  limit?: unknown
}
