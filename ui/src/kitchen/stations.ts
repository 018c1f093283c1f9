// Kitchen stations and the map of product categories onto them. Only writer of
// kitchen_stations and kitchen_category_stations; writes no audit rows.
import { getDatabase } from '../data/database'
import { nowIso, trimOrNull, finiteOr } from '../data/values'
import { writeAllOrNothing, sqlStatement } from '../data/allOrNothing'
import { KITCHEN_ID_PREFIX, newPrefixedId } from './ids'
import type {
  CategoryStationRow,
  KitchenCategoryStation,
  KitchenStation,
  KitchenStationChanges,
  KitchenStationInput,
} from './types'

export const STATION_NAME_REQUIRED = 'اسم محطة المطبخ مطلوب'
export const STATION_NAME_TAKEN = 'محطة المطبخ موجودة مسبقاً'
export const STATION_CODE_TAKEN = 'رمز محطة المطبخ مستخدم مسبقاً'
export const STATION_NOT_FOUND = 'محطة المطبخ غير موجودة'
export const STATION_INACTIVE = 'محطة المطبخ غير مفعلة'
export const STATION_HAS_ACTIVE_ITEMS = 'لا يمكن حذف المحطة لوجود طلبات مطبخ نشطة عليها'
export const CATEGORY_NOT_FOUND = 'التصنيف غير موجود'

const STATION_COLUMNS = 'id, name, code, is_active, sort_order, created_at, updated_at'

function stationFromRow(row: KitchenStation): KitchenStation {
  return { ...row, is_active: Number(row.is_active), sort_order: Number(row.sort_order) }
}

/** Active stations (all with `includeInactive`), by sort order then name. */
export async function listKitchenStations(includeInactive = false): Promise<KitchenStation[]> {
  const db = await getDatabase()
  const rows = await db.select<KitchenStation>(
    `SELECT ${STATION_COLUMNS} FROM kitchen_stations
     WHERE (? = 1 OR is_active = 1)
     ORDER BY sort_order ASC, name ASC`,
    [includeInactive ? 1 : 0],
  )
  return rows.map(stationFromRow)
}

/** The station, or null. */
export async function getKitchenStation(stationId: string): Promise<KitchenStation | null> {
  const db = await getDatabase()
  const rows = await db.select<KitchenStation>(
    `SELECT ${STATION_COLUMNS} FROM kitchen_stations WHERE id = ? LIMIT 1`,
    [stationId],
  )
  return rows.length > 0 ? stationFromRow(rows[0]) : null
}

// Names and codes are unique ignoring letter case (SQLite's LOWER folds A-Z only).
async function assertNameAndCodeFree(
  name: string,
  code: string | null,
  exceptId: string | null,
): Promise<void> {
  const db = await getDatabase()
  const clash = await db.select<{ same_name: number; same_code: number }>(
    `SELECT COALESCE(MAX(LOWER(name) = LOWER(?)), 0) AS same_name,
            COALESCE(MAX(code IS NOT NULL AND ? IS NOT NULL AND LOWER(code) = LOWER(?)), 0) AS same_code
     FROM kitchen_stations WHERE (? IS NULL OR id <> ?)`,
    [name, code, code, exceptId, exceptId],
  )
  if (Number(clash[0]?.same_name) === 1) throw new Error(STATION_NAME_TAKEN)
  if (Number(clash[0]?.same_code) === 1) throw new Error(STATION_CODE_TAKEN)
}

/**
 * Creates an active station. Fails with STATION_NAME_REQUIRED, STATION_NAME_TAKEN or
 * STATION_CODE_TAKEN before writing anything.
 */
export async function createKitchenStation(input: KitchenStationInput): Promise<KitchenStation> {
  const name = trimOrNull(input.name)
  if (name === null) throw new Error(STATION_NAME_REQUIRED)
  const code = trimOrNull(input.code)
  await assertNameAndCodeFree(name, code, null)
  const now = nowIso()
  const station: KitchenStation = {
    id: newPrefixedId(KITCHEN_ID_PREFIX.station),
    name,
    code,
    is_active: 1,
    sort_order: finiteOr(input.sort_order, 0),
    created_at: now,
    updated_at: now,
  }
  const db = await getDatabase()
  await db.execute(
    `INSERT INTO kitchen_stations (${STATION_COLUMNS}) VALUES (?, ?, ?, ?, ?, ?, ?)`,
    [station.id, station.name, station.code, station.is_active, station.sort_order, now, now],
  )
  return station
}

/**
 * Updates the fields present in `changes`; absent fields keep their stored value.
 * Fails with STATION_NOT_FOUND, STATION_NAME_REQUIRED, STATION_NAME_TAKEN or STATION_CODE_TAKEN.
 */
export async function updateKitchenStation(
  stationId: string,
  changes: KitchenStationChanges,
): Promise<KitchenStation> {
  const stored = await getKitchenStation(stationId)
  if (!stored) throw new Error(STATION_NOT_FOUND)
  const name = changes.name === undefined ? stored.name : trimOrNull(changes.name)
  if (name === null) throw new Error(STATION_NAME_REQUIRED)
  const code = changes.code === undefined ? stored.code : trimOrNull(changes.code)
  await assertNameAndCodeFree(name, code, stored.id)
  const updated: KitchenStation = {
    ...stored,
    name,
    code,
    sort_order:
      changes.sort_order === undefined ? stored.sort_order : finiteOr(changes.sort_order, 0),
    is_active:
      changes.is_active === undefined ? stored.is_active : changes.is_active === true ? 1 : 0,
    updated_at: nowIso(),
  }
  const db = await getDatabase()
  await db.execute(
    `UPDATE kitchen_stations SET name = ?, code = ?, is_active = ?, sort_order = ?, updated_at = ?
     WHERE id = ?`,
    [updated.name, updated.code, updated.is_active, updated.sort_order, updated.updated_at, stored.id],
  )
  return updated
}

/** Turns a station on or off; its category mappings are kept either way. */
export function setKitchenStationActive(
  stationId: string,
  active: boolean,
): Promise<KitchenStation> {
  return updateKitchenStation(stationId, { is_active: active })
}

/**
 * Deletes the station; its mappings go with it and finished items keep their data with no station.
 * Fails with STATION_HAS_ACTIVE_ITEMS while an item of it is pending, preparing or ready.
 * An unknown id deletes nothing.
 */
export async function deleteKitchenStation(stationId: string): Promise<void> {
  const db = await getDatabase()
  const active = await db.select<{ n: number }>(
    `SELECT COUNT(*) AS n FROM kitchen_order_items
     WHERE kitchen_station_id = ? AND status IN ('pending', 'preparing', 'ready')`,
    [stationId],
  )
  if (Number(active[0]?.n) > 0) throw new Error(STATION_HAS_ACTIVE_ITEMS)
  await db.execute('DELETE FROM kitchen_stations WHERE id = ?', [stationId])
}

/**
 * Maps the category onto the station, replacing any earlier mapping of the category.
 * Fails with CATEGORY_NOT_FOUND, STATION_NOT_FOUND or STATION_INACTIVE. The old mapping is
 * removed and the new one written together, so a failed write leaves the category as it was.
 */
export async function assignCategoryToStation(
  categoryId: number,
  stationId: string,
): Promise<KitchenCategoryStation> {
  const db = await getDatabase()
  const category = await db.select('SELECT id FROM categories WHERE id = ? LIMIT 1', [categoryId])
  if (category.length === 0) throw new Error(CATEGORY_NOT_FOUND)
  const station = await getKitchenStation(stationId)
  if (!station) throw new Error(STATION_NOT_FOUND)
  if (station.is_active !== 1) throw new Error(STATION_INACTIVE)
  const now = nowIso()
  const mapping: KitchenCategoryStation = {
    id: newPrefixedId(KITCHEN_ID_PREFIX.categoryStation),
    category_id: Number(categoryId),
    kitchen_station_id: station.id,
    created_at: now,
    updated_at: now,
  }
  await writeAllOrNothing([
    sqlStatement('DELETE FROM kitchen_category_stations WHERE category_id = ?', [categoryId]),
    sqlStatement(
      `INSERT INTO kitchen_category_stations
         (id, category_id, kitchen_station_id, created_at, updated_at) VALUES (?, ?, ?, ?, ?)`,
      [mapping.id, mapping.category_id, mapping.kitchen_station_id, now, now],
    ),
  ])
  return mapping
}

/** Removes every mapping of the category. */
export async function clearCategoryStation(categoryId: number): Promise<void> {
  const db = await getDatabase()
  await db.execute('DELETE FROM kitchen_category_stations WHERE category_id = ?', [categoryId])
}

/** Every category with its station (nulls when unmapped; inactive stations shown too), by name. */
export async function listCategoryStations(): Promise<CategoryStationRow[]> {
  const db = await getDatabase()
  const rows = await db.select<CategoryStationRow>(
    `SELECT c.id AS category_id, c.name AS category_name,
            m.kitchen_station_id AS kitchen_station_id, s.name AS station_name
     FROM categories c
     LEFT JOIN kitchen_category_stations m ON m.category_id = c.id
     LEFT JOIN kitchen_stations s ON s.id = m.kitchen_station_id
     ORDER BY c.name ASC, c.id ASC`,
  )
  return rows.map((r) => ({ ...r, category_id: Number(r.category_id) }))
}

/**
 * SQL expression for the station a category's lines go to: among its mappings onto active
 * stations, the lowest sort order (then name). `categoryColumn` is a fixed column reference.
 */
export function stationOfCategorySql(categoryColumn: string): string {
  return `(SELECT ks.id FROM kitchen_category_stations kcs
    JOIN kitchen_stations ks ON ks.id = kcs.kitchen_station_id
    WHERE kcs.category_id = ${categoryColumn} AND ks.is_active = 1
    ORDER BY ks.sort_order ASC, ks.name ASC, ks.id ASC LIMIT 1)`
}
