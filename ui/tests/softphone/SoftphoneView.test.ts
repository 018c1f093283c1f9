// The softphone page mounted over a real SQLite and a scripted engine, with fake timers for the
// registration wait (600 ms rounds) and the call polling (500 ms).
import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest'
import { flushPromises, mount, type DOMWrapper, type VueWrapper } from '@vue/test-utils'
import { readdirSync, readFileSync } from 'node:fs'
import { join } from 'node:path'
import { freshDatabase, type FreshDatabase } from '../support/database'
import { appI18n, setAppLocale } from '../../src/frame/i18n/appI18n'
import SoftphoneView from '../../src/softphone/pages/SoftphoneView.vue'
import { createPhoneLine } from '../../src/softphone'
import type { SipCallStatus, SipRegistrationStatus } from '../../src/softphone/engine'

type Answer<T> = Partial<T> | (() => Promise<Partial<T>>)

// The engine as the page sees it through its commands: each status list answers in turn and its
// last entry keeps answering.
function scriptedEngine(env: FreshDatabase) {
  const engine = {
    running: false,
    startFailure: '',
    registrations: [{ registering: true }] as Answer<SipRegistrationStatus>[],
    calls: [{ call_id: -1, active: false, state_text: 'IDLE' }] as Answer<SipCallStatus>[],
  }
  const next = <T>(list: Answer<T>[]) => (list.length > 1 ? list.shift()! : list[0])
  const answer = async <T>(base: T, list: Answer<T>[]) => {
    const entry = next(list)
    return { ...base, ...(typeof entry === 'function' ? await entry() : entry) }
  }
  const status = () => ({ initialized: engine.running, engine: 'sofia-sip', sip_connected: engine.running, message: '' })
  const { shell } = env
  shell.handle('softphone_status', status)
  shell.handle('softphone_start', () => {
    if (engine.startFailure) throw engine.startFailure
    engine.running = true
    return status()
  })
  shell.handle('softphone_stop', () => {
    engine.running = false
    return status()
  })
  shell.handle('softphone_register', (a) => ({
    line_id: a.lineId, registered: false, registering: true, status_code: 0, status_text: '', message: 'جاري تسجيل حساب SIP...',
  }))
  shell.handle('softphone_registration_status', (a) =>
    answer({ line_id: Number(a.lineId), registered: false, registering: false, status_code: 0, status_text: '', message: '' }, engine.registrations),
  )
  shell.handle('softphone_make_call', (a) => ({ line_id: a.lineId, call_id: 0, destination: a.destination, message: 'تم بدء المكالمة' }))
  shell.handle('softphone_call_status', (a) =>
    answer(
      {
        line_id: Number(a.lineId), call_id: 0, active: true, connected: false, state_code: 0, state_text: '', last_status_code: 0,
        last_status_text: '', media_active: false, duration_seconds: 0, message: '',
      },
      engine.calls,
    ),
  )
  shell.handle('softphone_end_call', () => null)
  shell.handle('softphone_unregister', () => null)
  return engine
}

const REGISTERED: Partial<SipRegistrationStatus> = { registered: true, status_code: 200, status_text: 'OK' }

let env: FreshDatabase
let engine: ReturnType<typeof scriptedEngine>
let view: VueWrapper | null = null
let logged: unknown[][]

const w = () => view!
const byTest = (id: string, root: VueWrapper | DOMWrapper<Element> = w()) => root.find(`[data-test="${id}"]`)
const lineCard = (id: number) => w().find(`[data-line="${id}"]`)
const inLine = (id: number, test: string) => byTest(test, lineCard(id))
const commands = (name: string) => env.shell.calls.filter((c) => c.name === name)
const wait = async (ms: number) => {
  await vi.advanceTimersByTimeAsync(ms)
  await flushPromises()
}

async function open(): Promise<void> {
  view = mount(SoftphoneView, { global: { plugins: [appI18n] }, attachTo: document.body })
  await flushPromises()
  await flushPromises()
}

const pbxLine = () => createPhoneLine({ name: 'خط المتجر', phone_number: '201', sip_host: 'pbx.local', sip_username: '201', sip_port: 5070 })

beforeEach(async () => {
  logged = []
  for (const level of ['log', 'error', 'warn', 'info', 'debug'] as const) {
    vi.spyOn(console, level).mockImplementation((...args: unknown[]) => void logged.push(args))
  }
  env = await freshDatabase()
  engine = scriptedEngine(env)
  vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] })
  setAppLocale('en')
})
afterEach(() => {
  view?.unmount()
  view = null
  vi.useRealTimers()
  setAppLocale('ar')
  env.shell.dispose()
  vi.restoreAllMocks()
})

describe('opening the page', () => {
  test('with the engine stopped reads no line status; lines are ready or not fully set up, in Arabic', async () => {
    const ready = await pbxLine()
    const bare = await createPhoneLine({ name: 'خط بلا خادم', phone_number: '0500000000' })
    await open()
    expect(w().attributes('dir')).toBe('rtl')
    expect(byTest('engine-badge').text()).toBe('متوقف')
    expect(byTest('engine-start').text()).toBe('تشغيل تكامل الاتصالات')
    expect(byTest('lines-count').text()).toBe('2')
    expect(w().findAll('[data-line]').map((c) => c.attributes('data-line'))).toEqual([String(bare), String(ready)])
    expect(inLine(ready, 'line-badge').text()).toBe('جاهز للاتصال')
    expect(inLine(bare, 'line-badge').text()).toBe('الإعداد غير مكتمل')
    expect(commands('softphone_registration_status')).toEqual([])
    expect(commands('softphone_call_status')).toEqual([])
  })

  test('during a call picks the call up and polls it; stopping clears registrations, calls and passwords', async () => {
    const id = await pbxLine()
    const other = await createPhoneLine({ name: 'خط ثان', phone_number: '202', sip_host: 'pbx.local', sip_username: '202' })
    engine.running = true
    // Newest line first: the second line is still registering, the first has a call.
    engine.registrations = [{ registering: true }, REGISTERED]
    engine.calls = [
      { call_id: -1, active: false },
      { call_id: 3, connected: true, state_text: 'CONFIRMED', duration_seconds: 65 },
      { call_id: 3, connected: true, state_text: 'CONFIRMED', duration_seconds: 65 },
      { call_id: 3, connected: true, state_text: 'CONFIRMED', duration_seconds: 66 },
    ]
    await open()
    expect(inLine(id, 'call-label').text()).toBe('المكالمة متصلة')
    expect(inLine(id, 'call-duration').text()).toBe('01:05')
    expect(inLine(other, 'line-badge').text()).toBe('جاري الاتصال')
    await inLine(other, 'line-password').setValue('typed-but-never-sent')
    await wait(500)
    expect(inLine(id, 'call-duration').text()).toBe('01:06')
    const polls = commands('softphone_call_status').length
    await byTest('engine-stop').trigger('click')
    await flushPromises()
    await wait(3000)
    expect(commands('softphone_call_status')).toHaveLength(polls)
    expect(byTest('engine-badge').text()).toBe('متوقف')
    for (const line of [id, other]) {
      expect(inLine(line, 'line-badge').text()).toBe('جاهز للاتصال')
      expect((inLine(line, 'line-password').element as HTMLInputElement).value).toBe('')
      expect(inLine(line, 'call-block').exists()).toBe(false)
    }
  })

  test('a line the store refuses shows its text in the form and keeps what was typed', async () => {
    await open()
    await w().find('[name="name"]').setValue('خط')
    await w().find('[name="number"]').setValue('201')
    await w().find('[name="port"]').setValue('70000')
    await w().find('form').trigger('submit')
    await flushPromises()
    expect(byTest('add-line-error').text()).toBe('SIP Port غير صحيح')
    expect((w().find('[name="name"]').element as HTMLInputElement).value).toBe('خط')
    expect(byTest('lines-empty').exists()).toBe(true)
  })
})

describe('registering a line', () => {
  test('a line added with its password starts the engine, registers, waits in 600 ms rounds and forgets the password', async () => {
    await open()
    await w().find('[name="name"]').setValue(' خط الاستقبال ')
    await w().find('[name="number"]').setValue('201')
    await w().find('[name="host"]').setValue('pbx.local')
    await w().find('[name="port"]').setValue('')
    await w().find('[name="username"]').setValue('201')
    await w().find('[name="password"]').setValue('  s3cret-pw ')
    await w().find('form').trigger('submit')
    await flushPromises()
    await flushPromises()
    const [line] = env.shell.sqlite().prepare('SELECT * FROM phone_lines').all() as Array<{ id: number; sip_port: number }>
    expect(line).toMatchObject({ name: 'خط الاستقبال', sip_port: 5060 })
    expect((w().find('[name="password"]').element as HTMLInputElement).value).toBe('')

    engine.registrations = [{ registering: true, status_code: 401 }, { registering: true, status_code: 100 }, REGISTERED]
    await inLine(line.id, 'line-connect').trigger('click')
    await flushPromises()
    expect(inLine(line.id, 'line-connect').text()).toBe('جاري الاتصال...')
    expect(commands('softphone_start')).toHaveLength(1)
    expect(commands('softphone_register').map((c) => c.args)).toEqual([
      { lineId: line.id, username: '201', password: 's3cret-pw', host: 'pbx.local', port: 5060 },
    ])
    for (const rounds of [1, 2, 3]) {
      await wait(600)
      expect(commands('softphone_registration_status')).toHaveLength(rounds)
    }
    await wait(6000)
    expect(commands('softphone_registration_status')).toHaveLength(3)
    expect(inLine(line.id, 'line-badge').text()).toBe('متصل')
    expect(inLine(line.id, 'line-calling').text()).toContain('SIP 200 OK')

    await inLine(line.id, 'line-disconnect').trigger('click')
    await flushPromises()
    expect(commands('softphone_unregister').map((c) => c.args)).toEqual([{ lineId: line.id }])
    expect((inLine(line.id, 'line-password').element as HTMLInputElement).value).toBe('')

    // The password went to the engine and nowhere else.
    const files = readdirSync(env.shell.dataDir).map((f) => readFileSync(join(env.shell.dataDir, f)).toString('latin1'))
    expect(files.some((bytes) => bytes.includes('s3cret-pw'))).toBe(false)
    expect(JSON.stringify(logged)).not.toContain('s3cret-pw')
    expect(JSON.stringify({ ...localStorage })).not.toContain('s3cret-pw')
  })

  test.each<[string, Answer<SipRegistrationStatus>[], number, string]>([
    ['a refusal ends the wait at its final status', [{ registering: true, status_code: 401 }, { status_code: 403, status_text: 'Forbidden' }], 2, 'تعذر الاتصال'],
    ['a registration that never settles ends after 20 rounds', [{ registering: true, status_code: 100 }], 20, 'جاري الاتصال'],
  ])('%s and keeps the typed password', async (_, registrations, rounds, badge) => {
    const id = await pbxLine()
    engine.running = true
    await open()
    engine.registrations = registrations
    const atOpen = commands('softphone_registration_status').length
    await inLine(id, 'line-password').setValue('pw')
    await inLine(id, 'line-connect').trigger('click')
    await wait(30_000)
    expect(commands('softphone_registration_status')).toHaveLength(atOpen + rounds)
    expect(inLine(id, 'line-badge').text()).toBe(badge)
    expect((inLine(id, 'line-password').element as HTMLInputElement).value).toBe('pw')
    expect(inLine(id, 'line-connect').text()).toBe('اتصال')
  })

  test('an engine that will not start shows its failure in the panel and the page\'s own text on the line', async () => {
    const id = await pbxLine()
    await open()
    engine.startFailure = 'فشل تشغيل محرك الاتصالات (-1)'
    await inLine(id, 'line-password').setValue('pw')
    await inLine(id, 'line-connect').trigger('click')
    await flushPromises()
    expect(byTest('engine-error').text()).toBe('فشل تشغيل محرك الاتصالات (-1)')
    expect(inLine(id, 'line-registration-error').text()).toBe('Error: تعذر تشغيل تكامل الاتصالات')
    expect(commands('softphone_register')).toEqual([])
  })

  test('the connect button asks for a password; a line without a host or user name goes no further', async () => {
    const id = await createPhoneLine({ name: 'خط', phone_number: '1', sip_username: '201' })
    await open()
    await inLine(id, 'line-password').setValue('   ')
    await inLine(id, 'line-connect').trigger('click')
    expect(inLine(id, 'line-registration-error').text()).toBe('أدخل كلمة مرور حساب SIP')
    await inLine(id, 'line-password').setValue('pw')
    await inLine(id, 'line-connect').trigger('click')
    await flushPromises()
    expect(commands('softphone_start')).toEqual([])
    expect(commands('softphone_register')).toEqual([])
  })
})

describe('calls', () => {
  let id: number
  beforeEach(async () => {
    id = await pbxLine()
    engine.running = true
    engine.registrations = [REGISTERED]
  })

  test('a dialled call is polled every 500 ms through its states until the far end hangs up', async () => {
    let firstPoll: (s: Partial<SipCallStatus>) => void = () => {}
    await open()
    engine.calls = [
      () => new Promise((done) => (firstPoll = done)),
      { call_id: 0, connected: true, media_active: true, state_text: 'CONFIRMED', duration_seconds: 187, last_status_code: 200, last_status_text: 'OK' },
      { call_id: 0, active: false, state_text: 'DISCONNECTED', last_status_code: 200, last_status_text: 'Normal call clearing', message: 'انتهت المكالمة: 200 Normal call clearing' },
    ]
    expect(inLine(id, 'line-dial').attributes('disabled')).toBeDefined()
    await inLine(id, 'line-destination').setValue('  desk@pbx.local ')
    await inLine(id, 'line-destination').trigger('keydown', { key: 'Enter' })
    await flushPromises()
    expect(commands('softphone_make_call').map((c) => c.args)).toEqual([{ lineId: id, destination: 'desk@pbx.local' }])
    expect(inLine(id, 'call-label').text()).toBe('جاري الاتصال')
    expect(inLine(id, 'call-duration').text()).toBe('00:00')
    expect(inLine(id, 'line-hang-up').exists()).toBe(true)
    expect(inLine(id, 'line-destination').attributes('disabled')).toBeDefined()
    firstPoll({ call_id: 0, state_text: 'EARLY', last_status_code: 180, last_status_text: 'Ringing' })
    await flushPromises()
    expect(inLine(id, 'call-label').text()).toBe('الطرف الآخر يرن')
    expect(inLine(id, 'call-sip-status').text()).toBe('SIP: 180 Ringing')
    await wait(500)
    expect(inLine(id, 'call-label').text()).toBe('المكالمة متصلة')
    expect(inLine(id, 'call-duration').text()).toBe('03:07')
    expect(inLine(id, 'call-media').text()).toBe('🎙 الصوت متصل')
    expect(inLine(id, 'line-disconnect').attributes('disabled')).toBeDefined()
    await wait(500)
    expect(inLine(id, 'call-label').text()).toBe('انتهت المكالمة')
    expect(inLine(id, 'call-sip-status').text()).toBe('SIP: 200 Normal call clearing')
    expect(inLine(id, 'line-dial').exists()).toBe(true)
    const polls = commands('softphone_call_status').length
    await wait(5000)
    expect(commands('softphone_call_status')).toHaveLength(polls)
  })

  test('ending a call stops the polling and reads the status once more 200 ms later', async () => {
    engine.calls = [{ call_id: 2, active: true, state_text: 'EARLY' }]
    await open()
    const before = commands('softphone_call_status').length
    await inLine(id, 'line-hang-up').trigger('click')
    await flushPromises()
    expect(commands('softphone_end_call').map((c) => c.args)).toEqual([{ lineId: id }])
    engine.calls = [{ call_id: 2, active: false, state_text: 'DISCONNECTED', last_status_code: 200, last_status_text: 'OK' }]
    await wait(200)
    expect(commands('softphone_call_status')).toHaveLength(before + 1)
    expect(inLine(id, 'call-label').text()).toBe('انتهت المكالمة')
    await wait(3000)
    expect(commands('softphone_call_status')).toHaveLength(before + 1)
  })

  test('a failed dial or a failed poll shows its text on the line and polling stops', async () => {
    await open()
    env.shell.handle('softphone_make_call', () => Promise.reject('Account is not registered'))
    await inLine(id, 'line-destination').setValue('100')
    await inLine(id, 'line-dial').trigger('click')
    await flushPromises()
    expect(inLine(id, 'line-call-error').text()).toBe('Account is not registered')

    env.shell.handle('softphone_make_call', (a) => ({ line_id: a.lineId, call_id: 1, destination: '100', message: '' }))
    engine.calls = [{ call_id: 1, state_text: 'EARLY' }, () => Promise.reject('تعذر قراءة حالة المكالمة (-1)')]
    await inLine(id, 'line-dial').trigger('click')
    await wait(500)
    expect(inLine(id, 'line-call-error').text()).toBe('تعذر قراءة حالة المكالمة (-1)')
    expect(inLine(id, 'call-label').text()).toBe('الطرف الآخر يرن')
    const polls = commands('softphone_call_status').length
    await wait(3000)
    expect(commands('softphone_call_status')).toHaveLength(polls)
  })

  test('stopping the engine while a poll waits for its answer polls no more', async () => {
    engine.calls = [{ call_id: 2, active: true, state_text: 'EARLY' }]
    await open()
    let answer: (s: Partial<SipCallStatus>) => void = () => {}
    engine.calls = [() => new Promise((done) => (answer = done))]
    await wait(500)
    const polls = commands('softphone_call_status').length
    await byTest('engine-stop').trigger('click')
    await flushPromises()
    answer({ call_id: 2, active: true, state_text: 'EARLY' })
    await wait(3000)
    expect(commands('softphone_call_status')).toHaveLength(polls)
  })

  test('leaving the page cancels the polling', async () => {
    engine.calls = [{ call_id: 2, active: true, state_text: 'EARLY' }]
    await open()
    const polls = commands('softphone_call_status').length
    view!.unmount()
    view = null
    await wait(3000)
    expect(commands('softphone_call_status')).toHaveLength(polls)
  })
})

test('trying the overlay sends a test call with the line\'s number and id', async () => {
  const id = await pbxLine()
  env.shell.handle('softphone_test_incoming', () => null)
  await open()
  await inLine(id, 'line-test-overlay').trigger('click')
  await flushPromises()
  expect(commands('softphone_test_incoming').map((c) => c.args)).toEqual([{ callerNumber: '0551234567', lineNumber: '201', lineId: id }])
})
