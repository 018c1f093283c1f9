// The client of the maker's web API for the sale screen: the sales kept on the server, one sale's
// receipt, and the photos and video that document a sold service. Every call goes through the
// shell's HTTP plugin, which sends nothing outside the web API's address. The caller passes the
// session's token and domain; they travel only in the headers, and no header is ever logged.
// Identifiers taken from the server's replies are percent-encoded before they go into a path.
import { shellInterface } from '../bridge'
import { shellFetch } from '../bridge/http'

/** The server's reply as the callers read it. */
export interface ApiReply<T = unknown> {
  success?: boolean
  message?: string
  data?: T
  errors?: Record<string, unknown>
  pagination?: { current_page?: number; last_page?: number; total?: number }
  [key: string]: unknown
}

export interface ServiceMedia {
  /** The sold service line on the server. */
  product_sale_id: number
  /** The stage; "execution" when empty. */
  type?: string | null
  note?: string | null
  images: File[]
  video: File | null
}

export interface VideoUploadResult {
  success: true
  upload_id: string
  total_chunks: number
}

export type UploadProgress = (percent: number, sent: number, total: number) => void

export const VIDEO_CHUNK_BYTES = 2_097_152
export const VIDEO_CHUNK_ATTEMPTS = 3
export const VIDEO_RETRY_PAUSE_MS = 1_200
export const VIDEO_CHUNK_CONNECT_TIMEOUT_MS = 30_000

const pause = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms))

function apiBase(): string {
  return (shellInterface()?.serverApiBase ?? '').replace(/\/+$/, '')
}

function headers(token: string, domain: string): Record<string, string> {
  return { Accept: 'application/json', Authorization: `Bearer ${token}`, 'X-Tenant-Domain': domain }
}

const salePath = (saleId: number | string) => `/pos/sales/${encodeURIComponent(String(saleId))}`
const stage = (type: string | null | undefined) => (type && type.trim() !== '' ? type : 'execution')

function replyMessage(reply: ApiReply | null): string {
  const message = reply && typeof reply.message === 'string' ? reply.message.trim() : ''
  return message
}

/** A JSON call: the whole body read as JSON (a body that is not JSON fails with the parse error). */
async function jsonCall<T>(
  token: string,
  domain: string,
  path: string,
  init: { method: string; failure: (status: number) => string; logLabel?: string },
): Promise<ApiReply<T>> {
  const response = await shellFetch(apiBase() + path, { method: init.method, headers: headers(token, domain) })
  const reply = (await response.json()) as ApiReply<T>
  if (init.logLabel) console.log(init.logLabel, reply)
  if (!response.ok || reply?.success !== true) throw new Error(replyMessage(reply) || init.failure(response.status))
  return reply
}

/** A body read as text and parsed; an empty body is an empty reply, one that does not parse is null. */
async function textReply(response: Response): Promise<{ text: string; reply: ApiReply | null }> {
  const text = await response.text()
  if (text.trim() === '') return { text, reply: {} }
  try {
    return { text, reply: JSON.parse(text) as ApiReply }
  } catch {
    return { text, reply: null }
  }
}

export function fetchRemoteSales(
  token: string,
  domain: string,
  options: { page?: number | null; search?: string | null } = {},
): Promise<ApiReply<unknown[]>> {
  const query = new URLSearchParams()
  if (options.page) query.set('page', String(options.page))
  const search = String(options.search ?? '').trim()
  if (search !== '') query.set('search', search)
  const text = query.toString()
  return jsonCall(token, domain, '/pos/sales' + (text ? `?${text}` : ''), {
    method: 'GET',
    failure: (status) => `تعذر تحميل الفواتير (${status})`,
  })
}

export function fetchRemoteReceipt(token: string, domain: string, saleId: number | string): Promise<ApiReply> {
  return jsonCall(token, domain, `${salePath(saleId)}/receipt`, {
    method: 'GET',
    failure: () => 'تعذر تحميل الإيصال',
    logLabel: 'Receipt response:',
  })
}

export function fetchServiceImages(token: string, domain: string, saleId: number | string): Promise<ApiReply<unknown[]>> {
  return jsonCall(token, domain, `${salePath(saleId)}/service-images`, {
    method: 'GET',
    failure: (status) => `تعذر تحميل صور تنفيذ الخدمة (${status})`,
    logLabel: 'Service images response:',
  })
}

export function deleteServiceImage(token: string, domain: string, saleId: number | string, imageId: number | string): Promise<ApiReply> {
  return jsonCall(token, domain, `${salePath(saleId)}/service-images/${encodeURIComponent(String(imageId))}`, {
    method: 'DELETE',
    failure: (status) => `تعذر حذف صورة تنفيذ الخدمة (${status})`,
    logLabel: 'Delete service image response:',
  })
}

// Every message of `errors`, field by field in the reply's order.
function errorMessages(errors: unknown): string[] {
  if (!errors || typeof errors !== 'object') return []
  return Object.values(errors as Record<string, unknown>).flatMap((value) =>
    (Array.isArray(value) ? value : [value]).filter((m) => m !== null && m !== undefined && String(m).trim() !== '').map(String),
  )
}

/** The pictures (and a video, when given) in one multipart request. */
export async function uploadServiceMedia(token: string, domain: string, saleId: number | string, media: ServiceMedia): Promise<ApiReply> {
  const form = new FormData()
  form.append('product_sale_id', String(media.product_sale_id))
  form.append('type', stage(media.type))
  const note = String(media.note ?? '').trim()
  if (note !== '') form.append('note', note)
  for (const image of media.images) form.append('images[]', image, image.name)
  if (media.video) form.append('video', media.video, media.video.name)

  const response = await shellFetch(`${apiBase()}${salePath(saleId)}/service-images`, {
    method: 'POST',
    headers: headers(token, domain),
    body: form,
  })
  const { text, reply } = await textReply(response)
  console.log('Upload service media response:', response.status, text)
  if (reply === null) throw new Error(`استجابة غير صالحة من السيرفر (${response.status})`)
  if (!response.ok || reply.success !== true) {
    const messages = errorMessages(reply.errors)
    throw new Error(messages.length > 0 ? messages.join('\n') : replyMessage(reply) || `تعذر رفع ملفات تنفيذ الخدمة (${response.status})`)
  }
  return reply
}

function uploadId(saleId: number | string, productSaleId: number): string {
  const random = Array.from({ length: 8 }, () => Math.floor(Math.random() * 36).toString(36)).join('')
  return [saleId, productSaleId, Date.now(), random].join('-')
}

async function sendChunk(
  url: string,
  token: string,
  domain: string,
  form: FormData,
  index: number,
  count: number,
): Promise<void> {
  const response = await shellFetch(url, {
    method: 'POST',
    headers: headers(token, domain),
    body: form,
    connectTimeout: VIDEO_CHUNK_CONNECT_TIMEOUT_MS,
  })
  const { reply } = await textReply(response)
  const part = `${index + 1}/${count}`
  if (reply === null) throw new Error(`استجابة غير صالحة من السيرفر للجزء ${part} (${response.status})`)
  if (!response.ok || reply.success !== true) throw new Error(replyMessage(reply) || `فشل رفع جزء الفيديو ${part} (${response.status})`)
}

/**
 * The video in chunks of 2 MiB, strictly one after another, each tried up to three times with a
 * pause between tries. A chunk that fails three times ends the upload; chunks already sent stay
 * on the server.
 */
export async function uploadServiceVideoChunks(
  token: string,
  domain: string,
  saleId: number | string,
  media: ServiceMedia,
  onProgress?: UploadProgress,
  wait: (ms: number) => Promise<void> = pause,
): Promise<VideoUploadResult> {
  const video = media.video
  const size = video?.size ?? 0
  const count = Math.ceil(size / VIDEO_CHUNK_BYTES)
  const id = uploadId(saleId, media.product_sale_id)
  console.log('SERVICE VIDEO CHUNK UPLOAD:', {
    upload_id: id,
    file_name: video?.name ?? '',
    size,
    chunk_size_mb: (VIDEO_CHUNK_BYTES / 1_048_576).toFixed(2),
    total_chunks: count,
  })
  const url = `${apiBase()}${salePath(saleId)}/service-video/chunk`
  const note = String(media.note ?? '').trim()

  for (let i = 0; i < count && video; i++) {
    const bytes = video.slice(i * VIDEO_CHUNK_BYTES, Math.min((i + 1) * VIDEO_CHUNK_BYTES, size))
    let lastError: unknown = null
    let sent = false
    for (let attempt = 1; attempt <= VIDEO_CHUNK_ATTEMPTS && !sent; attempt++) {
      const form = new FormData()
      form.append('upload_id', id)
      form.append('chunk_index', String(i))
      form.append('total_chunks', String(count))
      form.append('file_name', video.name)
      form.append('file_size', String(size))
      form.append('mime_type', video.type || 'video/mp4')
      form.append('product_sale_id', String(media.product_sale_id))
      form.append('type', stage(media.type))
      if (note !== '') form.append('note', note)
      form.append('video_chunk', bytes, video.name)
      try {
        await sendChunk(url, token, domain, form, i, count)
        sent = true
      } catch (error) {
        lastError = error
        console.error(`VIDEO CHUNK FAILED ${i + 1}/${count} - attempt ${attempt}`, error)
        if (attempt < VIDEO_CHUNK_ATTEMPTS) await wait(VIDEO_RETRY_PAUSE_MS)
      }
    }
    if (!sent) {
      const message = lastError instanceof Error ? lastError.message : lastError ? String(lastError) : ''
      throw new Error(`فشل رفع الفيديو عند الجزء ${i + 1} من ${count}. ${message}`)
    }
    onProgress?.(Math.round(((i + 1) / count) * 100), i + 1, count)
  }
  return { success: true, upload_id: id, total_chunks: count }
}
