// The backup page against the real program in loopback mode: create an archive, see it in the
// history, check the database, restore it, and come back after the reload to the restored data.
import { existsSync, mkdirSync, mkdtempSync, readdirSync, rmSync, writeFileSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import { afterAll, beforeAll, describe, expect, it } from 'vitest'
import type { Page } from 'playwright-core'
import { startApp, type App } from './support/app'
import { DATABASE_URL } from '../../ui/src/data/database'

const DB = DATABASE_URL

let root = ''
let app: App | undefined
let page: Page

/** One SQL statement through the page's own bridge. */
function sql(query: string, values: unknown[] = []): Promise<unknown> {
  return app!.invoke('plugin:sql|select', { db: DB, query, values })
}

async function marker(): Promise<string | undefined> {
  const rows = (await sql("SELECT value FROM app_settings WHERE key = 'e2e_marker'")) as Array<{ value: string }>
  return rows[0]?.value
}

async function setMarker(value: string): Promise<void> {
  await sql(
    `INSERT INTO app_settings (key, value, created_at, updated_at) VALUES ('e2e_marker', ?, 'now', 'now')
     ON CONFLICT(key) DO UPDATE SET value = excluded.value RETURNING key`,
    [value],
  )
}

async function openBackupPage(): Promise<void> {
  await page.evaluate(() => {
    window.location.hash = '#/backup'
  })
  await page.waitForSelector('[data-test="backup-page"]')
}

beforeAll(async () => {
  root = mkdtempSync(join(tmpdir(), 'zelvora-e2e-backup-'))
  const home = join(root, 'home')
  mkdirSync(join(home, '.config'), { recursive: true })
  writeFileSync(join(home, '.config', 'user-dirs.dirs'), 'XDG_DOWNLOAD_DIR="$HOME/Downloads"\n')
  app = await startApp({ env: { HOME: home, XDG_CONFIG_HOME: join(home, '.config') }, dataDir: join(root, 'data') })
  page = app.page
  page.on('dialog', (dialog) => void dialog.accept())
  // No administrator yet: the page starts in set-up once its schema is in place.
  await page.waitForFunction(() => window.location.hash.startsWith('#/setup'))
  await sql(
    `INSERT INTO local_users (name, username, pin_hash, role, is_active, created_at, updated_at)
     VALUES ('Admin', 'admin', 'unused', 'admin', 1, 'now', 'now') RETURNING id`,
  )
  await sql(
    `INSERT INTO auth_session (token, user_id, user_name, tenant_id, domain, created_at, updated_at)
     VALUES ('standalone-till-mode1', 1, 'Admin', 'offline', 'offline.invalid', 'now', 'now') RETURNING id`,
  )
})

afterAll(async () => {
  await app?.stop()
  if (root) rmSync(root, { recursive: true, force: true })
})

describe('backup page', () => {
  it('creates, lists, checks and restores a backup, then reloads into the restored data', async () => {
    await setMarker('in the backup')
    await openBackupPage()

    await page.click('[data-test="check-database"]')
    await page.waitForSelector('[data-test="backup-success"]')
    expect(await page.textContent('[data-test="backup-success"]')).toBe('قاعدة البيانات سليمة.')
    expect(await page.textContent('[data-test="card-integrity"]')).toContain('سليمة')

    await page.click('[data-test="create-backup"]')
    await page.waitForSelector('[data-test="backup-history"] tbody tr[data-backup]')
    const name = (await page.getAttribute('[data-test="backup-history"] tbody tr[data-backup]', 'data-backup'))!
    expect(name).toMatch(/^zelvora-pos-offline_\d{4}-\d\d-\d\d_\d\d-\d\d-\d\d\.zip$/)
    expect(await page.textContent('[data-test="backup-success"]')).toBe('تم إنشاء النسخة الاحتياطية بنجاح: ' + name)
    const archive = join(root, 'home', 'Downloads', 'ZELVORA POS Backups', name)
    expect(existsSync(archive)).toBe(true)
    expect(await page.textContent('[data-test="card-location"]')).toContain(archive)

    await setMarker('written after the backup')
    const reloaded = page.waitForEvent('load')
    await page.click('[data-test="restore-backup"]')
    await page.waitForFunction(
      () => document.querySelector('[data-test="backup-success"]')?.textContent === 'تمت استعادة النسخة بنجاح. سيتم إعادة تحميل التطبيق.',
    )
    await reloaded
    await page.waitForSelector('[data-test="backup-page"]')

    expect(await marker()).toBe('in the backup')
    // The restored file's own history ends before the backup it came from.
    expect(await page.textContent('[data-test="backup-history"] tbody')).toContain('لا يوجد سجل نسخ احتياطي.')
    const safety = readdirSync(join(root, 'data', 'backups')).filter((f) => f.startsWith('before-restore_'))
    expect(safety).toHaveLength(1)
  })
})
