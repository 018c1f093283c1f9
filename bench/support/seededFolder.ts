// A data folder for the page benchmarks: the program lays out its own schema on a first start,
// the rows go in while it is stopped, and a signed-in session lets the next start open the page.
import type Database from 'better-sqlite3'
import { startApp } from '../../tests/e2e/support/app'

export async function createSchema(dataDir: string): Promise<void> {
  const first = await startApp({ dataDir })
  await first.page.waitForSelector('[data-test="setup-submit"]')
  await first.stop()
}

export function addSignedInUser(db: Database.Database): void {
  db.prepare(
    `INSERT INTO local_users (name, username, pin_hash, role, is_active, created_at, updated_at)
     VALUES ('Bench', 'bench', 'unused', 'admin', 1, 'now', 'now')`,
  ).run()
  db.prepare(
    `INSERT INTO auth_session (token, user_id, user_name, tenant_id, domain, created_at, updated_at)
     VALUES ('bench-session', 1, 'Bench', 'offline', 'offline.invalid', 'now', 'now')`,
  ).run()
}
