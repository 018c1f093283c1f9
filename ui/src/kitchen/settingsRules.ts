// What the kitchen settings page derives from its lists, free of Vue: the station form, the
// category search and the summary counts.
import type { CategoryStationRow, KitchenStation } from './types'

export interface StationForm {
  name: string
  code: string
  sort_order: number | string
}

export const emptyStationForm = (): StationForm => ({ name: '', code: '', sort_order: 0 })

export function stationFormOf(station: KitchenStation): StationForm {
  return { name: station.name, code: station.code ?? '', sort_order: station.sort_order }
}

/** The form as the service takes it: trimmed texts, no code when empty, 0 for no sort order. */
export function stationInputOf(form: StationForm) {
  const order = form.sort_order === '' ? 0 : Number(form.sort_order)
  return {
    name: form.name.trim(),
    code: form.code.trim() === '' ? null : form.code.trim(),
    sort_order: Number.isFinite(order) ? order : 0,
  }
}

/** The rows whose category or station name holds the search text, ignoring case. */
export function filterCategoryRows(rows: readonly CategoryStationRow[], search: string): CategoryStationRow[] {
  const needle = search.trim().toLowerCase()
  if (needle === '') return [...rows]
  const holds = (text: string | null) => (text ?? '').toLowerCase().includes(needle)
  return rows.filter((row) => holds(row.category_name) || holds(row.station_name))
}

export interface KitchenSummary {
  totalStations: number
  activeStations: number
  assignedCategories: number
  unassignedCategories: number
}

export function kitchenSummary(stations: readonly KitchenStation[], rows: readonly CategoryStationRow[]): KitchenSummary {
  const assigned = rows.filter((row) => row.kitchen_station_id !== null).length
  return {
    totalStations: stations.length,
    activeStations: stations.filter((s) => s.is_active === 1).length,
    assignedCategories: assigned,
    unassignedCategories: rows.length - assigned,
  }
}
