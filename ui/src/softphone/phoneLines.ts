// The SIP lines the user set up. The store creates its own two tables on first use and never
// keeps a SIP password: that lives only in the softphone page while a line registers.
import { getDatabase } from '../data/database'
import { nowIso } from '../data/values'

export const LINE_NAME_REQUIRED = 'اسم الخط مطلوب'
export const LINE_NUMBER_REQUIRED = 'رقم الجوال أو معرف الخط مطلوب'
export const SIP_PORT_INVALID = 'SIP Port غير صحيح'
export const DEFAULT_SIP_PORT = 5060

export interface PhoneLine {
  id: number
  name: string
  phone_number: string
  sip_username: string | null
  sip_host: string | null
  sip_port: number
  enabled: number
  created_at: string
  updated_at: string
}

export interface NewPhoneLine {
  name: string
  phone_number: string
  sip_username?: string | null
  sip_host?: string | null
  sip_port?: number | string | null
}

const TABLE_STATEMENTS = [
  `CREATE TABLE IF NOT EXISTS phone_lines (
     id INTEGER PRIMARY KEY AUTOINCREMENT,
     name TEXT NOT NULL,
     phone_number TEXT NOT NULL,
     sip_username TEXT NULL,
     sip_host TEXT NULL,
     sip_port INTEGER NOT NULL DEFAULT 5060,
     enabled INTEGER NOT NULL DEFAULT 1,
     created_at TEXT NOT NULL,
     updated_at TEXT NOT NULL
   )`,
  `CREATE TABLE IF NOT EXISTS calls (
     id INTEGER PRIMARY KEY AUTOINCREMENT,
     line_id INTEGER NULL,
     caller_number TEXT NULL,
     called_number TEXT NULL,
     direction TEXT NOT NULL,
     status TEXT NOT NULL,
     started_at TEXT NOT NULL,
     answered_at TEXT NULL,
     ended_at TEXT NULL,
     duration_seconds INTEGER NOT NULL DEFAULT 0,
     created_at TEXT NOT NULL,
     updated_at TEXT NOT NULL,
     FOREIGN KEY (line_id) REFERENCES phone_lines (id) ON DELETE SET NULL
   )`,
  'CREATE INDEX IF NOT EXISTS idx_calls_line_id ON calls (line_id)',
  'CREATE INDEX IF NOT EXISTS idx_calls_started_at ON calls (started_at)',
  'CREATE INDEX IF NOT EXISTS idx_calls_status ON calls (status)',
] as const

/** Creates the lines and calls tables with their indexes when they are missing. */
export async function ensureSoftphoneTables(): Promise<void> {
  const db = await getDatabase()
  for (const statement of TABLE_STATEMENTS) await db.execute(statement, [])
}

/** Every line, enabled lines first, newest first. */
export async function listPhoneLines(): Promise<PhoneLine[]> {
  await ensureSoftphoneTables()
  const db = await getDatabase()
  const rows = await db.select<PhoneLine>(
    `SELECT id, name, phone_number, sip_username, sip_host, sip_port, enabled, created_at, updated_at
     FROM phone_lines ORDER BY enabled DESC, id DESC`,
  )
  return rows.map((row) => ({ ...row, id: Number(row.id), sip_port: Number(row.sip_port), enabled: Number(row.enabled) }))
}

function blankToNull(value: string | null | undefined): string | null {
  const text = (value ?? '').trim()
  return text === '' ? null : text
}

// An absent, empty or 0 port is the SIP default; anything else must be a whole port number.
function portOf(value: NewPhoneLine['sip_port']): number {
  if (value === null || value === undefined || value === '') return DEFAULT_SIP_PORT
  const port = Number(value)
  if (port === 0) return DEFAULT_SIP_PORT
  if (!Number.isInteger(port) || port < 1 || port > 65535) throw new Error(SIP_PORT_INVALID)
  return port
}

/** Stores a new enabled line and answers its id. */
export async function createPhoneLine(line: NewPhoneLine): Promise<number> {
  await ensureSoftphoneTables()
  const at = nowIso()
  const name = (line.name ?? '').trim()
  const number = (line.phone_number ?? '').trim()
  if (name === '') throw new Error(LINE_NAME_REQUIRED)
  if (number === '') throw new Error(LINE_NUMBER_REQUIRED)
  const port = portOf(line.sip_port)
  const db = await getDatabase()
  const result = await db.execute(
    `INSERT INTO phone_lines (name, phone_number, sip_username, sip_host, sip_port, enabled, created_at, updated_at)
     VALUES (?, ?, ?, ?, ?, 1, ?, ?)`,
    [name, number, blankToNull(line.sip_username), blankToNull(line.sip_host), port, at, at],
  )
  return Number(result.lastInsertId)
}
