// The phone lines store over a real SQLite: its own tables, the normalising of a new line, the
// refusals with their texts, and the order of the list.
import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest'
import { freshDatabase, type FreshDatabase } from '../support/database'
import { createPhoneLine, ensureSoftphoneTables, listPhoneLines, type NewPhoneLine } from '../../src/softphone'

let env: FreshDatabase
const sqlite = () => env.shell.sqlite()
const schema = () =>
  sqlite()
    .prepare("SELECT type, name, sql FROM sqlite_master WHERE name IN ('phone_lines', 'calls') OR tbl_name = 'calls' ORDER BY name")
    .all()

beforeEach(async () => {
  vi.spyOn(console, 'log').mockImplementation(() => {})
  env = await freshDatabase()
})
afterEach(() => {
  env.shell.dispose()
  vi.restoreAllMocks()
})

describe('softphone tables', () => {
  test('the first use creates both tables and the three call indexes; later uses change nothing', async () => {
    expect(schema()).toEqual([])
    await listPhoneLines()
    const first = schema()
    expect(first.map((r) => (r as { name: string }).name)).toEqual([
      'calls', 'idx_calls_line_id', 'idx_calls_started_at', 'idx_calls_status', 'phone_lines',
    ])
    await ensureSoftphoneTables()
    await createPhoneLine({ name: 'خط', phone_number: '1' })
    expect(schema()).toEqual(first)
  })

  test('no column can hold a password, and a call outlives its deleted line', async () => {
    await ensureSoftphoneTables()
    const columns = sqlite().prepare("SELECT name FROM pragma_table_info('phone_lines')").pluck().all()
    expect(columns).toEqual(['id', 'name', 'phone_number', 'sip_username', 'sip_host', 'sip_port', 'enabled', 'created_at', 'updated_at'])
    const id = await createPhoneLine({ name: 'خط', phone_number: '1' })
    sqlite()
      .prepare("INSERT INTO calls (line_id, direction, status, started_at, created_at, updated_at) VALUES (?, 'in', 'ended', 'x', 'x', 'x')")
      .run(id)
    sqlite().prepare('DELETE FROM phone_lines WHERE id = ?').run(id)
    expect(sqlite().prepare('SELECT line_id FROM calls').pluck().all()).toEqual([null])
  })
})

describe('a new line', () => {
  test('is stored trimmed, enabled, with empty SIP fields as nulls and one time for both stamps', async () => {
    const id = await createPhoneLine({ name: '  خط المتجر ', phone_number: ' 0112345678 ', sip_username: '  ', sip_host: '' })
    const [line] = await listPhoneLines()
    expect(line).toMatchObject({
      id, name: 'خط المتجر', phone_number: '0112345678', sip_username: null, sip_host: null, sip_port: 5060, enabled: 1,
    })
    expect(line.created_at).toMatch(/^\d{4}-\d\d-\d\dT.*Z$/)
    expect(line.updated_at).toBe(line.created_at)
  })

  test.each<[NewPhoneLine['sip_port'], number]>([
    [undefined, 5060],
    [null, 5060],
    [0, 5060],
    ['', 5060],
    [5070, 5070],
    ['5080', 5080],
    [1, 1],
    [65535, 65535],
  ])('port %j is stored as %i', async (sip_port, stored) => {
    await createPhoneLine({ name: 'خط', phone_number: '1', sip_host: ' pbx.local ', sip_username: ' 201 ', sip_port })
    expect((await listPhoneLines())[0]).toMatchObject({ sip_port: stored, sip_host: 'pbx.local', sip_username: '201' })
  })

  test.each<[string, NewPhoneLine, string]>([
    ['an empty name', { name: '   ', phone_number: '1', sip_port: 70000 }, 'اسم الخط مطلوب'],
    ['an empty number', { name: 'خط', phone_number: ' ', sip_port: 70000 }, 'رقم الجوال أو معرف الخط مطلوب'],
    ['port 65536', { name: 'خط', phone_number: '1', sip_port: 65536 }, 'SIP Port غير صحيح'],
    ['port 5060.5', { name: 'خط', phone_number: '1', sip_port: 5060.5 }, 'SIP Port غير صحيح'],
    ['port -1', { name: 'خط', phone_number: '1', sip_port: -1 }, 'SIP Port غير صحيح'],
    ['port "abc"', { name: 'خط', phone_number: '1', sip_port: 'abc' }, 'SIP Port غير صحيح'],
  ])('%s is refused with its text and nothing is written', async (_, line, message) => {
    await expect(createPhoneLine(line)).rejects.toThrow(message)
    expect(await listPhoneLines()).toEqual([])
  })
})

test('the list is enabled lines first, newest first; names and numbers may repeat', async () => {
  const a = await createPhoneLine({ name: 'خط', phone_number: '100' })
  const b = await createPhoneLine({ name: 'خط', phone_number: '100' })
  const c = await createPhoneLine({ name: 'آخر', phone_number: '200' })
  sqlite().prepare('UPDATE phone_lines SET enabled = 0 WHERE id = ?').run(c)
  expect((await listPhoneLines()).map((l) => l.id)).toEqual([b, a, c])
})
