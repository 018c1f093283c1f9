// What the softphone screens say about a line, a call and a caller; plain functions of the
// engine's records.
import type { SipCallStatus, SipRegistrationStatus } from './engine'
import type { PhoneLine } from './phoneLines'

export type BadgeStyle = 'registered' | 'registering' | 'failed' | 'ready'

export const UNKNOWN_CALLER = 'رقم غير معروف'

export function registrationBadge(
  line: Pick<PhoneLine, 'sip_host' | 'sip_username'>,
  status: SipRegistrationStatus | null,
): { text: string; style: BadgeStyle } {
  if (status?.registered) return { text: 'متصل', style: 'registered' }
  if (status?.registering) return { text: 'جاري الاتصال', style: 'registering' }
  if (status && status.status_code >= 300) return { text: 'تعذر الاتصال', style: 'failed' }
  if (line.sip_host && line.sip_username) return { text: 'جاهز للاتصال', style: 'ready' }
  return { text: 'الإعداد غير مكتمل', style: 'ready' }
}

export function isInCall(status: SipCallStatus | null): boolean {
  return Boolean(status && (status.active || status.connected))
}

const STATE_LABELS: Array<[string, string]> = [
  ['CALLING', 'جاري الاتصال'],
  ['EARLY', 'الطرف الآخر يرن'],
  ['CONNECTING', 'جاري توصيل المكالمة'],
  ['CONFIRMED', 'المكالمة متصلة'],
  ['DISCONNECTED', 'انتهت المكالمة'],
]

export function callLabel(status: SipCallStatus): string {
  if (status.connected) return 'المكالمة متصلة'
  const state = (status.state_text ?? '').toUpperCase()
  const known = STATE_LABELS.find(([word]) => state.includes(word))
  if (known) return known[1]
  return status.message || status.state_text || 'جاري الاتصال'
}

/** Minutes and seconds, each at least two digits; minutes run on past 59. */
export function formatDuration(seconds: number): string {
  const whole = Math.max(0, Math.floor(Number(seconds) || 0))
  const two = (n: number) => String(n).padStart(2, '0')
  return `${two(Math.floor(whole / 60))}:${two(whole % 60)}`
}

/** The user part of a SIP address ("sip:100@pbx" → "100"), or the whole text without one. */
export function sipUserPart(text: string): string {
  const match = /sip:([^@;>]+)/.exec(text)
  return match ? match[1] : text
}

export function callerShown(callerNumber: string): string {
  return callerNumber === '' ? UNKNOWN_CALLER : sipUserPart(callerNumber)
}
