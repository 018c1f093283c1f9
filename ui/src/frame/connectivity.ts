// The one page-wide notice that a service needs the internet. A caller that sees a request fail
// for lack of a connection raises it; the page shell shows it above every page until closed.
import { reactive } from 'vue'
import { describeFailure } from './messages'

export type ConnectivityService = 'general' | 'zatca'

export interface ConnectivityNotice {
  visible: boolean
  service: ConnectivityService
  message: string
}

const DEFAULT_MESSAGES: Record<ConnectivityService, string> = {
  zatca: 'خدمة ZATCA Phase 2 تحتاج إلى اتصال بالإنترنت.',
  general: 'هذه الخدمة تحتاج إلى اتصال بالإنترنت.',
}

const OFFLINE_MARKERS = ['internet_disconnected', 'failed to fetch', 'networkerror', 'network error', 'load failed']

export const connectivityNotice = reactive<ConnectivityNotice>({ visible: false, service: 'general', message: '' })

/** Shows the notice; an empty message gives the service's own default text. */
export function showConnectivityNotice(service: string, message?: string | null): void {
  const known: ConnectivityService = service === 'zatca' ? 'zatca' : 'general'
  connectivityNotice.visible = true
  connectivityNotice.service = known
  connectivityNotice.message = message ? message : DEFAULT_MESSAGES[known]
}

export function hideConnectivityNotice(): void {
  connectivityNotice.visible = false
  connectivityNotice.service = 'general'
  connectivityNotice.message = ''
}

/** True when the web view is offline, or the failure's text names a network failure. */
export function isConnectivityError(error: unknown): boolean {
  if (typeof navigator !== 'undefined' && navigator.onLine === false) return true
  const text = describeFailure(error).toLowerCase()
  return OFFLINE_MARKERS.some((marker) => text.includes(marker))
}
