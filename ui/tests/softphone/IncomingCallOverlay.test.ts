// The incoming-call overlay mounted over the fake shell: both events, answer and reject, test
// calls that never reach the engine, callers shown as text, and the subscriptions ended on removal.
import { afterEach, beforeEach, describe, expect, test } from 'vitest'
import { flushPromises, mount, type VueWrapper } from '@vue/test-utils'
import { installFakeShell, type FakeShell } from '../support/fakeShell'
import { appI18n } from '../../src/frame/i18n/appI18n'
import IncomingCallOverlay from '../../src/softphone/components/IncomingCallOverlay.vue'

let shell: FakeShell
let overlay: VueWrapper | null

const card = () => document.body.querySelector<HTMLElement>('[data-test="incoming-call"]')
const part = (id: string) => card()?.querySelector<HTMLElement>(`[data-test="${id}"]`)?.textContent?.trim()
const click = async (id: string) => {
  card()!.querySelector<HTMLButtonElement>(`[data-test="${id}"]`)!.click()
  await flushPromises()
}
const engineCalls = () => shell.calls.filter((c) => c.name.startsWith('softphone_'))
const ring = async (call: { line_id?: number; pjsua_call_id?: number; caller_number?: string; line_number?: string }) => {
  shell.emit('softphone://incoming-call', { line_id: 3, pjsua_call_id: 0, caller_number: '', line_number: '', ...call })
  await flushPromises()
}
const hangUp = async (end: { line_id: number; pjsua_call_id: number }) => {
  shell.emit('softphone://call-ended', { status_code: 200, status_text: 'OK', ...end })
  await flushPromises()
}

beforeEach(async () => {
  shell = installFakeShell()
  overlay = mount(IncomingCallOverlay, { global: { plugins: [appI18n] }, attachTo: document.body })
  await flushPromises()
})
afterEach(() => {
  overlay?.unmount()
  shell.dispose()
})

describe('a ringing call', () => {
  test('shows the URI user of a display-form caller, the whole text beneath and the line user', async () => {
    await ring({ caller_number: '"Front Desk" <sip:0551234567@10.0.0.9:5060>;tag=a1', line_number: '<sip:alice@10.0.0.2>' })
    expect(card()!.getAttribute('dir')).toBe('rtl')
    expect(part('incoming-caller')).toBe('0551234567')
    expect(part('incoming-caller-full')).toBe('"Front Desk" <sip:0551234567@10.0.0.9:5060>;tag=a1')
    expect(part('incoming-line')).toBe('الخط alice')
    expect(part('incoming-test')).toBeUndefined()
  })

  test('an empty caller is unknown with no second line; markup from the network stays text', async () => {
    await ring({ caller_number: '' })
    expect(part('incoming-caller')).toBe('رقم غير معروف')
    expect(part('incoming-caller-full')).toBeUndefined()
    expect(part('incoming-line')).toBeUndefined()
    await ring({ caller_number: '<img src=x onerror="window.hacked=1">', line_number: '<b>201</b>' })
    expect(card()!.querySelector('img, b')).toBeNull()
    expect(part('incoming-caller')).toBe('<img src=x onerror="window.hacked=1">')
  })

  test('answering sends the line and closes; a failure stays on the card with the buttons usable', async () => {
    let answer: () => unknown = () => {
      throw 'Incoming call was not found'
    }
    shell.handle('softphone_answer', () => answer())
    await ring({ line_id: 9, pjsua_call_id: 4, caller_number: 'sip:100@pbx' })
    await click('incoming-answer')
    expect(part('incoming-error')).toBe('Incoming call was not found')
    expect(card()!.querySelector<HTMLButtonElement>('[data-test="incoming-answer"]')!.disabled).toBe(false)
    answer = () => null
    await click('incoming-answer')
    expect(card()).toBeNull()
    expect(engineCalls()).toEqual([
      { name: 'softphone_answer', args: { lineId: 9 } },
      { name: 'softphone_answer', args: { lineId: 9 } },
    ])
  })

  test('both buttons wait while an answer runs; a reject failing without text says so', async () => {
    let finish: (v: null) => void = () => {}
    shell.handle('softphone_answer', () => new Promise((done) => (finish = done)))
    shell.handle('softphone_reject', () => Promise.reject(''))
    await ring({ pjsua_call_id: 2 })
    await click('incoming-answer')
    expect(part('incoming-answer')).toBe('جاري الرد...')
    expect(card()!.querySelector<HTMLButtonElement>('[data-test="incoming-reject"]')!.disabled).toBe(true)
    finish(null)
    await flushPromises()
    await ring({ pjsua_call_id: 5 })
    await click('incoming-reject')
    expect(part('incoming-error')).toBe('تعذر رفض المكالمة')
  })

  test('a test call carries its badge and both buttons close it without a command', async () => {
    for (const button of ['incoming-answer', 'incoming-reject']) {
      await ring({ pjsua_call_id: -1, caller_number: '0551234567', line_number: '201' })
      expect(part('incoming-test')).toBe('مكالمة تجريبية')
      expect(part('incoming-line')).toBe('الخط 201')
      await click(button)
      expect(card()).toBeNull()
    }
    expect(engineCalls()).toEqual([])
  })
})

describe('events', () => {
  test('a new call replaces the shown one, even mid-answer', async () => {
    shell.handle('softphone_answer', () => new Promise(() => {}))
    await ring({ line_id: 1, pjsua_call_id: 1, caller_number: 'sip:100@pbx' })
    await click('incoming-answer')
    await ring({ line_id: 2, pjsua_call_id: 7, caller_number: 'sip:200@pbx' })
    expect(part('incoming-caller')).toBe('200')
    expect(part('incoming-answer')).toBe('رد')
  })

  test.each([
    ['the same call id on another line', { line_id: 8, pjsua_call_id: 4 }, false],
    ['the same line with another call id', { line_id: 3, pjsua_call_id: 9 }, false],
    ['another line and call', { line_id: 8, pjsua_call_id: 9 }, true],
  ])('an end of %s closes the overlay unless it is someone else\'s', async (_, end, stays) => {
    await ring({ line_id: 3, pjsua_call_id: 4, caller_number: 'sip:100@pbx' })
    await hangUp(end)
    expect(card() !== null).toBe(stays)
  })

  test('removing the overlay ends both subscriptions', async () => {
    const listening = shell.calls.filter((c) => c.name === 'plugin:event|listen').map((c) => c.args.event)
    expect(listening).toEqual(['softphone://incoming-call', 'softphone://call-ended'])
    overlay!.unmount()
    overlay = null
    await flushPromises()
    const ended = shell.calls.filter((c) => c.name === 'plugin:event|unlisten').map((c) => c.args.event)
    expect(ended.sort()).toEqual(['softphone://call-ended', 'softphone://incoming-call'])
    shell.emit('softphone://incoming-call', { line_id: 1, pjsua_call_id: 1, caller_number: 'x', line_number: '' })
    expect(card()).toBeNull()
  })
})
