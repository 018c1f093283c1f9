// Sales the maker's web API holds, as the sale screen uses them: reprinting the store's last
// receipt, and the rules of the service-execution media (which lines are services, which media
// are videos, which files may go up). Sales made on this device never reach the server, so these
// find only invoices the server already had.
import { fetchRemoteReceipt, type ApiReply } from '../data/webApi'
import { asRecord, isMissing, type JsonRecord } from '../data/values'
import { getAuthSession } from '../frame/auth/authSession'
import { FrameError } from '../frame/messages'
import { getLastSyncedSale } from '../documents'
import { printSaleReceipt, type SaleReceipt } from '../printing'

export interface RemoteCredentials {
  token: string
  domain: string
}

/** A reply's data, or a failure with its message (else the catalogue text `fallbackKey`). */
export function replyData(reply: ApiReply, fallbackKey: string): JsonRecord {
  const data = asRecord(reply.data)
  if (reply.success && data) return data
  const message = typeof reply.message === 'string' ? reply.message.trim() : ''
  throw message ? new Error(message) : new FrameError(fallbackKey)
}

/** Prints the newest sale that carries a server id; answers the reference the toast names. */
export async function reprintLastSale(): Promise<string> {
  const session = await getAuthSession()
  if (!session?.token || !session.domain || !session.tenant_id) throw new FrameError('common.loginSessionMissing')
  const last = await getLastSyncedSale(session.tenant_id, session.domain)
  if (!last || isMissing(last.server_id)) throw new FrameError('pos.msg004')
  const receipt = replyData(await fetchRemoteReceipt(session.token, session.domain, last.server_id), 'receipt.loadFailed')
  await printSaleReceipt(receipt as unknown as SaleReceipt, { environment: 'offline', tenantDomain: null })
  const reference = String(asRecord(receipt.sale)?.reference_no ?? '').trim()
  return reference || `#${last.server_id}`
}

const SERVICE_TYPES = ['service', 'service installments']

/** The receipt's lines that are services. */
export function serviceLines(receipt: JsonRecord): JsonRecord[] {
  const items = Array.isArray(receipt.items) ? receipt.items : []
  return items.map(asRecord).filter((item): item is JsonRecord => {
    if (!item) return false
    if (item.is_service === true || Number(item.is_service) === 1) return true
    const type = String(item.type ?? asRecord(item.product)?.type ?? 'standard').trim().toLowerCase()
    return SERVICE_TYPES.includes(type)
  })
}

/** The id the server files a sale's media under: the receipt's sale id, else its own id. */
export function receiptSaleId(receipt: JsonRecord | null): number | string | null {
  if (!receipt) return null
  const id = asRecord(receipt.sale)?.id ?? receipt.id
  return isMissing(id) || id === '' ? null : (id as number | string)
}

export const serviceLineId = (service: JsonRecord): unknown => service.product_sale_id ?? service.id

export function mediaAddress(entry: JsonRecord): string {
  return String(entry.file_url ?? entry.video_url ?? entry.image_url ?? entry.image ?? '')
}

export function isVideoMedia(entry: JsonRecord): boolean {
  if (String(entry.media_type ?? '').toLowerCase() === 'video') return true
  return /\.(mp4|mov|webm|m4v)(\?.*)?$/i.test(mediaAddress(entry))
}

/** The catalogue key of a media entry's stage. */
export function stageKey(type: unknown): string {
  if (type === 'before') return 'pos.msg022'
  if (type === 'after') return 'pos.msg023'
  return 'pos.msg024'
}

export const MEDIA_STAGES = ['before', 'execution', 'after'] as const
export const MAX_IMAGES = 10
export const MAX_IMAGE_BYTES = 8_388_608
export const MAX_VIDEO_BYTES = 209_715_200
export const NOTE_MAX = 2_000
const IMAGE_TYPES = ['image/jpeg', 'image/png', 'image/webp']
const VIDEO_TYPES = ['video/mp4', 'video/webm', 'video/quicktime', 'video/x-m4v']

/** The images chosen so far plus `files`; refuses the lot when one breaks a limit. */
export function withImages(chosen: readonly File[], files: readonly File[]): File[] {
  const pictures = files.filter((f) => IMAGE_TYPES.includes(f.type))
  if (chosen.length + pictures.length > MAX_IMAGES) throw new FrameError('pos.msg013')
  const large = pictures.find((f) => f.size > MAX_IMAGE_BYTES)
  if (large) throw new FrameError('pos.imageTooLarge', { p1: large.name })
  return [...chosen, ...pictures]
}

export function checkedVideo(file: File): File {
  const known = VIDEO_TYPES.includes(file.type) || /\.(mp4|webm|mov|m4v)$/i.test(file.name)
  if (!known) throw new FrameError('posUi.videoFormat')
  if (file.size > MAX_VIDEO_BYTES) throw new FrameError('posUi.videoTooLarge')
  return file
}
