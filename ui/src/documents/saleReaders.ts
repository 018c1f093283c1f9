// Small readers of `sales` for the sale screen: the synchronisation counters and the last
// synchronised sale (locally created sales are `synced` without a server id, so none counts).
import { getDatabase } from '../data/database'
import type { LocalSaleRow } from '../pos'

async function countSyncStatus(status: string): Promise<number> {
  const db = await getDatabase()
  const rows = await db.select<{ total: number }>('SELECT COUNT(*) AS total FROM sales WHERE sync_status = ?', [status])
  return Number(rows[0]?.total ?? 0)
}

export function countPendingSyncSales(): Promise<number> {
  return countSyncStatus('pending')
}

export function countFailedSyncSales(): Promise<number> {
  return countSyncStatus('failed')
}

/** The latest synchronised sale kept on the server for this tenant and domain, or null. */
export async function getLastSyncedSale(tenantId: string, domain: string): Promise<LocalSaleRow | null> {
  const db = await getDatabase()
  const rows = await db.select<LocalSaleRow>(
    `SELECT * FROM sales
     WHERE sync_status = 'synced' AND server_id IS NOT NULL AND tenant_id = ? AND domain = ?
     ORDER BY synced_at DESC, updated_at DESC LIMIT 1`,
    [tenantId, domain],
  )
  return rows[0] ?? null
}
