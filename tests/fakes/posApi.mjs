// The sale screen's part of the web API fake (served by zatcaApi.mjs's server): the sales kept
// on the server with paging and search, one sale's receipt, the service images of a sale, their
// multipart upload, the video in chunks, and delete. Rules: 10 sales a page, newest first; search
// looks in the reference and the customer's name; an uploaded image or an assembled video becomes
// a media entry of the sale; a sale the fake does not hold answers 404.

export const POS_PAGE_SIZE = 10
const SALE_PATH = /^\/api\/pos\/sales\/([^/]+)(\/.*)?$/

export function newPosStore() {
  return { sales: [], receipts: new Map(), media: new Map(), uploads: new Map(), nextMediaId: 1, chunkFailures: new Map() }
}

const ok = (body) => ({ status: 200, body: { success: true, ...body } })
const refused = (status, message) => ({ status, body: { success: false, message } })

// A multipart/form-data body as its fields in order: { name, value } or { name, filename, type, size, bytes }.
export function multipartFields(contentType, bytes) {
  const match = /boundary=(?:"([^"]+)"|([^;]+))/i.exec(contentType ?? '')
  if (!match) return null
  const boundary = Buffer.from('--' + (match[1] ?? match[2]).trim())
  const fields = []
  let at = bytes.indexOf(boundary)
  while (at >= 0) {
    const start = at + boundary.length
    if (bytes.subarray(start, start + 2).toString() === '--') break
    const next = bytes.indexOf(boundary, start)
    if (next < 0) break
    const part = bytes.subarray(start + 2, next - 2)
    const split = part.indexOf('\r\n\r\n')
    const head = part.subarray(0, split).toString('utf8')
    const content = part.subarray(split + 4)
    const name = /name="([^"]*)"/.exec(head)?.[1] ?? ''
    const filename = /filename="([^"]*)"/.exec(head)?.[1]
    if (filename === undefined) fields.push({ name, value: content.toString('utf8') })
    else fields.push({ name, filename, type: /content-type:\s*([^\r\n]+)/i.exec(head)?.[1] ?? '', size: content.length, bytes: content })
    at = next
  }
  return fields
}

const fieldValue = (fields, name) => fields.find((f) => f.name === name)?.value

function listSales(store, query) {
  const page = Math.max(1, Number(query.get('page') ?? 1) || 1)
  const search = String(query.get('search') ?? '').trim().toLowerCase()
  const matching = store.sales.filter((sale) => {
    if (search === '') return true
    const customer = sale.customer ?? {}
    return [sale.reference_no, customer.name, customer.company_name].some((v) => String(v ?? '').toLowerCase().includes(search))
  })
  const lastPage = Math.max(1, Math.ceil(matching.length / POS_PAGE_SIZE))
  const data = matching.slice((page - 1) * POS_PAGE_SIZE, page * POS_PAGE_SIZE)
  return ok({ data, pagination: { current_page: page, last_page: lastPage, total: matching.length } })
}

function mediaEntry(store, saleId, fields, file, mediaType) {
  const id = store.nextMediaId++
  const url = `https://media.invalid/sales/${saleId}/${id}-${file.filename}`
  const entry = {
    id,
    product_sale_id: Number(fieldValue(fields, 'product_sale_id')),
    type: fieldValue(fields, 'type') ?? 'execution',
    note: fieldValue(fields, 'note') ?? null,
    media_type: mediaType,
    file_url: url,
    image_url: mediaType === 'image' ? url : null,
  }
  const list = store.media.get(saleId) ?? []
  list.push(entry)
  store.media.set(saleId, list)
  return entry
}

function uploadImages(store, saleId, fields) {
  const images = fields.filter((f) => f.name === 'images[]' && f.filename !== undefined)
  const errors = {}
  if (!fieldValue(fields, 'product_sale_id')) errors.product_sale_id = ['The product sale id field is required.']
  if (images.length === 0 && !fields.some((f) => f.name === 'video')) errors.images = ['Choose at least one image.']
  if (Object.keys(errors).length > 0) return { status: 422, body: { success: false, message: 'The given data was invalid.', errors } }
  const added = images.map((file) => mediaEntry(store, saleId, fields, file, 'image'))
  return ok({ message: 'Uploaded', data: added })
}

function uploadChunk(store, saleId, fields) {
  const uploadId = fieldValue(fields, 'upload_id')
  const index = Number(fieldValue(fields, 'chunk_index'))
  const total = Number(fieldValue(fields, 'total_chunks'))
  const chunk = fields.find((f) => f.name === 'video_chunk')
  if (!uploadId || !Number.isInteger(index) || !chunk) return refused(422, 'Incomplete chunk')
  const failing = store.chunkFailures.get(index)
  if (failing && failing.left > 0) {
    failing.left -= 1
    return failing.reply ?? refused(500, `Chunk ${index} failed`)
  }
  const upload = store.uploads.get(uploadId) ?? { chunks: new Map(), fields }
  upload.chunks.set(index, chunk.bytes)
  store.uploads.set(uploadId, upload)
  if (upload.chunks.size === total) {
    const size = [...upload.chunks.values()].reduce((sum, b) => sum + b.length, 0)
    mediaEntry(store, saleId, fields, { filename: fieldValue(fields, 'file_name') ?? 'video.mp4', size }, 'video')
  }
  return ok({ upload_id: uploadId, chunk_index: index, received: upload.chunks.size })
}

/** The reply of a POS call, or null when the path is not one. */
export function posAnswer(store, { method, path, query, fields }) {
  if (path === '/api/pos/sales') return method === 'GET' ? listSales(store, query) : refused(405, 'Method not allowed')
  const match = SALE_PATH.exec(path)
  if (!match) return null
  const saleId = decodeURIComponent(match[1])
  const rest = match[2] ?? ''
  if (!store.receipts.has(saleId)) return refused(404, 'Sale not found')
  if (method === 'GET' && rest === '/receipt') return ok({ data: store.receipts.get(saleId) })
  if (method === 'GET' && rest === '/service-images') return ok({ data: store.media.get(saleId) ?? [] })
  if (method === 'POST' && rest === '/service-images') return uploadImages(store, saleId, fields ?? [])
  if (method === 'POST' && rest === '/service-video/chunk') return uploadChunk(store, saleId, fields ?? [])
  const image = /^\/service-images\/([^/]+)$/.exec(rest)
  if (method === 'DELETE' && image) {
    const id = decodeURIComponent(image[1])
    const list = store.media.get(saleId) ?? []
    const kept = list.filter((m) => String(m.id) !== id)
    if (kept.length === list.length) return refused(404, 'Image not found')
    store.media.set(saleId, kept)
    return ok({ message: 'Deleted' })
  }
  return refused(404, 'Not found')
}

/** Puts a sale on the server: its list row and its receipt (with `items`). */
export function addRemoteSale(store, sale, receipt) {
  store.sales.unshift(sale)
  store.receipts.set(String(sale.id), receipt)
}
