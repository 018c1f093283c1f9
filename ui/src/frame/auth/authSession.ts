// The signed-in session: one auth_session row, written at sign-in and at the end of first-run
// set-up, read by the guard, the shell and every page that records the acting user.
import { getDatabase } from '../../data/database'
import { nowIso } from '../../data/values'
import { getAppSetting } from '../../data/appSettings'

export interface AuthSession {
  id: number
  token: string
  user_id: number
  user_name: string
  user_email: string | null
  tenant_id: string
  domain: string
  created_at: string
  updated_at: string
}

export interface AuthSessionInput {
  token: string
  user_id: number
  user_name: string
  user_email?: string | null
  tenant_id: string
  domain: string
}

/** Tenant marker of a local sign-in. */
export const LOCAL_TENANT_ID = 'offline'

/** Domain of a local sign-in: a name reserved never to resolve, so nothing can reach it. */
export const LOCAL_SESSION_DOMAIN = 'offline.invalid'

/** The app_settings key that holds the token of a local sign-in, and its value when unset. */
export const LOCAL_SESSION_TOKEN_SETTING = 'local_session_token'
export const LOCAL_SESSION_TOKEN_DEFAULT = 'standalone-till-mode1'

/** The token written by a local sign-in: the setting's value, or its default when unset or empty. */
export async function localSessionToken(): Promise<string> {
  const value = await getAppSetting(LOCAL_SESSION_TOKEN_SETTING)
  return value ? value : LOCAL_SESSION_TOKEN_DEFAULT
}

/** The session a local sign-in (or first-run set-up) writes for this user. */
export async function localSessionFor(user: { id: number; name: string }): Promise<AuthSessionInput> {
  return {
    token: await localSessionToken(),
    user_id: user.id,
    user_name: user.name,
    user_email: null,
    tenant_id: LOCAL_TENANT_ID,
    domain: LOCAL_SESSION_DOMAIN,
  }
}

/**
 * Replaces whatever session exists by this one. Both statements run in one transaction, so a
 * failed write keeps the previous session rather than leaving none. Fails with the SQL error.
 */
export async function saveAuthSession(session: AuthSessionInput): Promise<void> {
  const db = await getDatabase()
  const now = nowIso()
  await db.batch([
    { query: 'DELETE FROM auth_session', values: [] },
    {
      query: `INSERT INTO auth_session (token, user_id, user_name, user_email, tenant_id, domain, created_at, updated_at)
              VALUES (?, ?, ?, ?, ?, ?, ?, ?)`,
      values: [
        session.token,
        session.user_id,
        session.user_name,
        session.user_email ?? null,
        session.tenant_id,
        session.domain,
        now,
        now,
      ],
    },
  ])
}

/** The latest session row, or null when nobody is signed in. Fails with the SQL error. */
export async function getAuthSession(): Promise<AuthSession | null> {
  const db = await getDatabase()
  const rows = await db.select<AuthSession>(
    `SELECT id, token, user_id, user_name, user_email, tenant_id, domain, created_at, updated_at
       FROM auth_session ORDER BY id DESC LIMIT 1`,
  )
  return rows[0] ?? null
}

/** Signs out: removes every session row. Fails with the SQL error. */
export async function clearAuthSession(): Promise<void> {
  const db = await getDatabase()
  await db.execute('DELETE FROM auth_session')
}

/** The signed-in user's id, 0 when there is no session or it names no user. */
export function sessionUserId(session: AuthSession | null): number {
  const id = Number(session?.user_id ?? 0)
  return Number.isFinite(id) ? id : 0
}

/** A session that names a user but lacks the token or domain the sale screen needs. */
export function isDamagedSession(session: AuthSession | null): boolean {
  return session !== null && sessionUserId(session) !== 0 && (!session.token || !session.domain)
}
