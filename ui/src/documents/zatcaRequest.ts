// One call to the maker's ZATCA service: a JSON POST through the web view's own fetch to the
// origin of serverApiBase plus the call's path, and the reply rules every call shares. A call
// that gets no answer is cut off after the time-out setting, so no report can hang the till.
// Nothing here logs a request body: registration bodies carry the OTP.
import { shellInterface } from '../bridge/shellInterface'
import { getAuthSession } from '../frame/auth/authSession'
import { isConnectivityError, showConnectivityNotice } from '../frame/connectivity'
import { asRecord, type JsonRecord } from '../data/values'
import { zatcaRequestTimeoutMs } from './zatcaSettings'

/** The two texts of one call: for the connectivity notice, and for a refusal that names none. */
export interface ZatcaCallTexts {
  connectivity: string
  failure: string
}

export interface ZatcaReply {
  success: true
  message?: unknown
  error?: unknown
  data?: unknown
  [key: string]: unknown
}

export const emptyReplyText = (status: number) => `السيرفر أعاد استجابة فارغة (${status})`
export const notJsonReplyText = (status: number) => `السيرفر أعاد استجابة غير JSON (${status})`
export const timedOutText = (ms: number) => `انتهت مهلة انتظار رد خدمة ZATCA (${Number((ms / 1000).toFixed(1))} ثانية)`

/** The origin of the maker's web API address (its path dropped, its port kept) plus `path`. */
export function zatcaAddress(path: string): string {
  const base = shellInterface()?.serverApiBase ?? ''
  return new URL(base).origin + path
}

async function requestHeaders(): Promise<Record<string, string>> {
  const headers: Record<string, string> = { 'Content-Type': 'application/json', Accept: 'application/json' }
  const session = await getAuthSession().catch(() => null)
  if (session?.token) headers.Authorization = `Bearer ${session.token}`
  if (session?.domain) headers['X-Tenant-Domain'] = session.domain
  return headers
}

interface RawReply {
  ok: boolean
  status: number
  text: string
}

// The timer runs until the whole body is in, so a service that stops half-way is cut off too.
async function fetchWithTimeout(address: string, init: RequestInit, timeoutMs: number): Promise<RawReply> {
  const controller = new AbortController()
  let timedOut = false
  const timer = setTimeout(() => {
    timedOut = true
    controller.abort()
  }, timeoutMs)
  try {
    const response = await fetch(address, { ...init, signal: controller.signal })
    return { ok: response.ok, status: response.status, text: await response.text() }
  } catch (error) {
    if (timedOut) throw new Error(timedOutText(timeoutMs))
    throw error
  } finally {
    clearTimeout(timer)
  }
}

function textOf(value: unknown): string | null {
  return typeof value === 'string' && value.trim() !== '' ? value : null
}

/**
 * Sends `body` to `path` and answers the reply envelope when the status is 2xx and `success` is
 * true. Fails with the fetch's own error (raising the connectivity notice when it is one), the
 * time-out text, the empty or non-JSON reply text, or the reply's `message`, else its `error`,
 * else `texts.failure`.
 */
export async function postToZatca(path: string, body: JsonRecord, texts: ZatcaCallTexts): Promise<ZatcaReply> {
  const address = zatcaAddress(path)
  const init: RequestInit = { method: 'POST', headers: await requestHeaders(), body: JSON.stringify(body) }
  let response: RawReply
  try {
    response = await fetchWithTimeout(address, init, await zatcaRequestTimeoutMs())
  } catch (error) {
    if (isConnectivityError(error)) showConnectivityNotice('zatca', texts.connectivity)
    throw error
  }
  const text = response.text
  if (text.trim() === '') throw new Error(emptyReplyText(response.status))
  let parsed: unknown
  try {
    parsed = JSON.parse(text)
  } catch {
    throw new Error(notJsonReplyText(response.status))
  }
  const reply = asRecord(parsed) ?? {}
  if (!response.ok || reply.success !== true) {
    throw new Error(textOf(reply.message) ?? textOf(reply.error) ?? texts.failure)
  }
  return reply as ZatcaReply
}
