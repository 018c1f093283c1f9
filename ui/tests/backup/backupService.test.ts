import { afterEach, beforeEach, describe, expect, it } from 'vitest'
import { freshDatabase, type FreshDatabase } from '../support/database'
import {
  COUNTED_TABLES,
  buildBackupManifest,
  checkDatabaseIntegrity,
  countTableRows,
  createBackup,
  listBackupHistory,
  recordBackupHistory,
  restoreBackup,
  type BackupInfo,
} from '../../src/backup/backupService'
import { backupFileName, formatBackupSize, formatBackupTimestamp } from '../../src/backup/backupFormat'

let fresh: FreshDatabase

beforeEach(async () => {
  fresh = await freshDatabase()
})
afterEach(() => fresh.shell.dispose())

const info: BackupInfo = {
  file_name: 'zelvora-pos-offline_2025-01-02_03-04-05.zip',
  file_path: '/home/u/Downloads/ZELVORA POS Backups/zelvora-pos-offline_2025-01-02_03-04-05.zip',
  created_at: '2025-01-02T00:04:05.123+00:00',
  size_bytes: 2048,
}

describe('backup names and sizes', () => {
  it('pads every field of the local time and names the archive from it', () => {
    const date = new Date(2025, 0, 2, 3, 4, 5)
    expect(formatBackupTimestamp(date)).toBe('2025-01-02_03-04-05')
    expect(backupFileName(date)).toBe('zelvora-pos-offline_2025-01-02_03-04-05.zip')
  })

  it.each([
    [0, '0 B'],
    [1023, '1023 B'],
    [1024, '1.0 KB'],
    [1536, '1.5 KB'],
    [1048576, '1.0 MB'],
    [5 * 1048576 + 104858, '5.1 MB'],
  ])('shows %i bytes as %s', (bytes, shown) => {
    expect(formatBackupSize(bytes)).toBe(shown)
  })
})

describe('backup service', () => {
  it('counts only the manifest tables', async () => {
    fresh.shell.sqlite().prepare("INSERT INTO audit_logs (action, entity_type, created_at) VALUES ('x', 'y', 'now')").run()
    const direct = (fresh.shell.sqlite().prepare('SELECT COUNT(*) AS n FROM audit_logs').get() as { n: number }).n
    expect(await countTableRows('audit_logs')).toBe(direct)
    for (const name of ['users', 'products; DROP TABLE products', 'backup_history']) {
      await expect(countTableRows(name)).rejects.toThrow('اسم جدول غير مسموح')
    }
  })

  it('builds the manifest with its keys and the 15 counts in order', async () => {
    const manifest = await buildBackupManifest()
    expect(Object.keys(manifest)).toEqual(['app', 'edition', 'version', 'created_at', 'database', 'counts'])
    expect(manifest).toMatchObject({ app: 'ZELVORA POS', edition: 'offline', version: 1, database: 'zelvora_pos_offline_v2.db' })
    expect(manifest.created_at).toMatch(/^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$/)
    expect(Object.keys(manifest.counts)).toEqual([
      'products', 'warehouses', 'customers', 'suppliers', 'sales', 'sale_items', 'purchases', 'purchase_items',
      'expenses', 'returns', 'return_items', 'shifts', 'cash_movements', 'sale_payments', 'audit_logs',
    ])
    const db = fresh.shell.sqlite()
    COUNTED_TABLES.forEach((table, i) => {
      const n = (db.prepare(`SELECT COUNT(*) AS n FROM ${table}`).get() as { n: number }).n
      expect(Object.values(manifest.counts)[i], table).toBe(n)
    })
  })

  it('creates a backup through the native command and records it with an audit row', async () => {
    let sent: Record<string, unknown> = {}
    fresh.shell.handle('create_offline_backup', (args) => {
      sent = args
      return info
    })
    expect(await createBackup(7)).toEqual(info)

    expect(String(sent.fileName)).toMatch(/^zelvora-pos-offline_\d{4}-\d\d-\d\d_\d\d-\d\d-\d\d\.zip$/)
    const manifestJson = String(sent.manifestJson)
    expect(manifestJson).toBe(JSON.stringify(JSON.parse(manifestJson), null, 2))
    expect(JSON.parse(manifestJson).app).toBe('ZELVORA POS')
    const rows = await listBackupHistory()
    expect(rows).toEqual([
      expect.objectContaining({ file_name: info.file_name, file_path: info.file_path, backup_type: 'manual', created_by: 7 }),
    ])
    const audit = fresh.shell.sqlite().prepare("SELECT * FROM audit_logs WHERE action = 'backup'").all() as Array<Record<string, unknown>>
    expect(audit).toHaveLength(1)
    expect(audit[0]).toMatchObject({ user_id: 7, entity_type: 'backup', entity_id: String(rows[0].id) })
    expect(audit[0].description).toBe('تم إنشاء نسخة احتياطية ' + info.file_name)
    expect(JSON.parse(String(audit[0].new_values))).toEqual({ file_name: info.file_name, file_path: info.file_path, backup_type: 'manual' })
  })

  it('stops before the native command when the database is damaged', async () => {
    fresh.shell.handle('plugin:sql|select', () => [{ integrity_check: '*** in database main ***' }])
    fresh.shell.handle('create_offline_backup', () => info)
    await expect(createBackup(null)).rejects.toThrow('قاعدة البيانات غير سليمة: *** in database main ***')
    expect(fresh.shell.calls.some((c) => c.name === 'create_offline_backup')).toBe(false)
  })

  it('reports the integrity check and counts its own failure as not valid', async () => {
    expect(await checkDatabaseIntegrity()).toEqual({ valid: true, result: 'ok' })
    fresh.shell.handle('plugin:sql|select', () => [])
    expect(await checkDatabaseIntegrity()).toEqual({ valid: false, result: 'لم يتم الحصول على نتيجة من SQLite' })
    // The SQL plugin rejects with a plain text, which carries no message to show.
    fresh.shell.handle('plugin:sql|select', () => {
      throw 'disk I/O error'
    })
    expect(await checkDatabaseIntegrity()).toEqual({ valid: false, result: 'فشل فحص قاعدة البيانات' })
  })

  it('refuses history entries without a name or with an unknown type and stores empties as null', async () => {
    await expect(recordBackupHistory({ file_name: '  ' })).rejects.toThrow('اسم ملف النسخة الاحتياطية مطلوب')
    await expect(recordBackupHistory({ file_name: 'a.zip', backup_type: 'weekly' })).rejects.toThrow('نوع النسخة الاحتياطية غير صحيح')
    const id = await recordBackupHistory({ file_name: ' a.zip ', file_path: '', backup_type: '', created_by: 0 })
    expect(id).toBeGreaterThan(0)
    expect(await listBackupHistory()).toEqual([
      expect.objectContaining({ id, file_name: 'a.zip', file_path: null, backup_type: 'manual', created_by: null }),
    ])
  })

  it('lists the newest first within 1 to 1,000 rows', async () => {
    const insert = fresh.shell.sqlite().prepare(
      "INSERT INTO backup_history (file_name, file_path, backup_type, created_at) VALUES (?, NULL, 'manual', 'now')",
    )
    fresh.shell.sqlite().transaction(() => {
      for (let i = 1; i <= 1005; i++) insert.run(`b${i}.zip`)
    })()
    for (const [limit, length] of [[undefined, 100], [0, 100], [5000, 1000], [3, 3], [-4, 1], [2.9, 2]] as const) {
      expect((await listBackupHistory(limit)).length, String(limit)).toBe(length)
    }
    expect((await listBackupHistory(2)).map((r) => r.file_name)).toEqual(['b1005.zip', 'b1004.zip'])
  })

  it('closes every database before it asks for the restore', async () => {
    fresh.shell.handle('restore_offline_backup', () => ({ restored: true, restored_from: '/x.zip', safety_backup_path: '/s.db' }))
    await expect(restoreBackup('   ')).rejects.toThrow('مسار النسخة الاحتياطية غير موجود')
    const result = await restoreBackup('  /x.zip ')
    expect(result.restored).toBe(true)
    const names = fresh.shell.calls.map((c) => c.name)
    const close = names.lastIndexOf('plugin:sql|close')
    expect(fresh.shell.calls[close].args).toEqual({})
    expect(names.slice(close + 1)).toEqual(['restore_offline_backup'])
    expect(fresh.shell.calls.at(-1)?.args).toEqual({ backupPath: '/x.zip' })
  })
})
