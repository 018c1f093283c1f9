// What the softphone screens say: the caller from a SIP address, a line's badge, a call's label
// and its duration.
import { describe, expect, test } from 'vitest'
import { callLabel, callerShown, formatDuration, registrationBadge, sipUserPart } from '../../src/softphone/labels'
import type { SipCallStatus, SipRegistrationStatus } from '../../src/softphone/engine'

describe('the caller', () => {
  test.each([
    ['sip:100@pbx', '100'],
    ['<sip:alice@h;tag=x>', 'alice'],
    ['"Front Desk" <sip:0551234567@127.0.0.1:5062>;tag=1', '0551234567'],
    ['sip:201;user=phone', '201'],
    ['0551234567', '0551234567'],
    ['', 'رقم غير معروف'],
  ])('%j is shown as %j', (caller, shown) => {
    expect(callerShown(caller)).toBe(shown)
  })

  test('a line number keeps its user part; an empty one stays empty', () => {
    expect(sipUserPart('<sip:alice@127.0.0.1:5070>')).toBe('alice')
    expect(sipUserPart('')).toBe('')
  })
})

const registration = (over: Partial<SipRegistrationStatus>): SipRegistrationStatus => ({
  line_id: 1, registered: false, registering: false, status_code: 0, status_text: '', message: '', ...over,
})
const setUp = { sip_host: 'pbx', sip_username: '201' }

test.each<[string, typeof setUp | { sip_host: null; sip_username: string }, SipRegistrationStatus | null, string, string]>([
  ['registered', setUp, registration({ registered: true, status_code: 200 }), 'متصل', 'registered'],
  ['registering', setUp, registration({ registering: true, status_code: 401 }), 'جاري الاتصال', 'registering'],
  ['refused with 403', setUp, registration({ status_code: 403 }), 'تعذر الاتصال', 'failed'],
  ['refused below 300', setUp, registration({ status_code: 200 }), 'جاهز للاتصال', 'ready'],
  ['never registered', setUp, null, 'جاهز للاتصال', 'ready'],
  ['without a host', { sip_host: null, sip_username: '201' }, null, 'الإعداد غير مكتمل', 'ready'],
])('a line %s reads its badge', (_, line, status, text, style) => {
  expect(registrationBadge(line, status)).toEqual({ text, style })
})

const call = (over: Partial<SipCallStatus>): SipCallStatus => ({
  line_id: 1, call_id: 0, active: true, connected: false, state_code: 0, state_text: '', last_status_code: 0,
  last_status_text: '', media_active: false, duration_seconds: 0, message: '', ...over,
})

test.each<[Partial<SipCallStatus>, string]>([
  [{ connected: true, state_text: 'DISCONNECTED' }, 'المكالمة متصلة'],
  [{ state_text: 'calling' }, 'جاري الاتصال'],
  [{ state_text: 'EARLY' }, 'الطرف الآخر يرن'],
  [{ state_text: 'CONNECTING' }, 'جاري توصيل المكالمة'],
  [{ state_text: 'CONFIRMED' }, 'المكالمة متصلة'],
  [{ state_text: 'DISCONNECTED', active: false }, 'انتهت المكالمة'],
  [{ state_text: 'INCOMING', message: 'حالة المكالمة: INCOMING' }, 'حالة المكالمة: INCOMING'],
  [{ state_text: 'INCOMING' }, 'INCOMING'],
  [{}, 'جاري الاتصال'],
])('call %j is labelled %j', (over, label) => {
  expect(callLabel(call(over))).toBe(label)
})

test.each([
  [0, '00:00'],
  [187, '03:07'],
  [3600, '60:00'],
  [6000 * 60 + 5, '6000:05'],
])('%i seconds read %s', (seconds, shown) => {
  expect(formatDuration(seconds)).toBe(shown)
})
