// The web API client against the loopback fake of the maker's web API, through a stand-in of the
// HTTP plugin that makes each request for real: headers, query encoding, paths, multipart field
// order, video chunks with their retries and progress, and the failure texts.
import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest'
import { startZatcaFake, type ZatcaFake } from '../../../tests/fakes/zatcaApi.mjs'
import { installFakeShell, type FakeShell } from '../support/fakeShell'
import { playHttpPlugin } from '../support/httpPlugin'
import {
  deleteServiceImage,
  fetchRemoteReceipt,
  fetchRemoteSales,
  fetchServiceImages,
  uploadServiceMedia,
  uploadServiceVideoChunks,
  type ServiceMedia,
} from '../../src/data/webApi'

let fake: ZatcaFake
let shell: FakeShell

beforeEach(async () => {
  fake = await startZatcaFake()
  shell = installFakeShell()
  window.__ZELVORA__!.serverApiBase = `${fake.url}/api`
  playHttpPlugin(shell, `${fake.url}/api/`)
  vi.spyOn(console, 'log').mockImplementation(() => {})
  vi.spyOn(console, 'error').mockImplementation(() => {})
  fake.addRemoteSale({ id: 42, reference_no: 'INV-9', customer: { name: 'Huda' }, grand_total: 30 }, { sale: { id: 42 }, items: [] })
})
afterEach(async () => {
  vi.restoreAllMocks()
  shell.dispose()
  await fake.close()
})

const last = () => fake.requests[fake.requests.length - 1]
const failure = (work: Promise<unknown>) => work.then(() => null, (e: Error) => e.message)
const file = (bytes: number, name: string, type: string) => new File([new Uint8Array(bytes).map((_, i) => i % 251)], name, { type })
const media = (changes: Partial<ServiceMedia> = {}): ServiceMedia => ({ product_sale_id: 7, type: '', note: '  ', images: [], video: null, ...changes })
const textFields = () => (last().fields ?? []).map((f) => ('value' in f ? [f.name, f.value] : [f.name, `${f.filename}:${f.size}`]))

describe('JSON calls', () => {
  test('send the session in the headers and the query in order, form-encoded', async () => {
    await fetchRemoteSales('tok-1', 'shop.example', { page: 0, search: '   ' })
    expect([last().path, last().query]).toEqual(['/api/pos/sales', ''])
    expect(last().headers).toMatchObject({ accept: 'application/json', authorization: 'Bearer tok-1', 'x-tenant-domain': 'shop.example' })

    const reply = await fetchRemoteSales('tok-1', 'shop.example', { page: 2, search: ' شاي & tea ' })
    expect(last().query).toBe('?page=2&search=%D8%B4%D8%A7%D9%8A+%26+tea')
    expect(reply.pagination).toEqual({ current_page: 2, last_page: 1, total: 0 })
  })

  test('put identifiers from the server into the path percent-encoded', async () => {
    await failure(fetchRemoteReceipt('t', 'd', '1/../../admin?x=1'))
    expect(last().path).toBe('/api/pos/sales/1%2F..%2F..%2Fadmin%3Fx%3D1/receipt')
    await failure(deleteServiceImage('t', 'd', 42, '5#x'))
    expect([last().method, last().path]).toEqual(['DELETE', '/api/pos/sales/42/service-images/5%23x'])
  })

  test.each([
    ['a refusal with a message', { status: 403, body: { success: false, message: 'Forbidden tenant' } }, 'Forbidden tenant'],
    ['a 2xx that is not a success', { status: 200, body: { success: false } }, 'تعذر تحميل صور تنفيذ الخدمة (200)'],
    ['a failure without a message', { status: 500, body: {} }, 'تعذر تحميل صور تنفيذ الخدمة (500)'],
  ])('fail on %s with its text', async (_, reply, text) => {
    fake.script('/api/pos/sales/42/service-images', reply)
    expect(await failure(fetchServiceImages('t', 'd', 42))).toBe(text)
  })

  test('an HTML error page fails with the parse error, not the table text', async () => {
    fake.script('/api/pos/sales', { status: 502, body: '<html><body>Bad gateway</body></html>' })
    const text = await failure(fetchRemoteSales('t', 'd'))
    expect(text).not.toContain('تعذر تحميل الفواتير')
    expect(text).toMatch(/JSON/)
  })

  test('a receipt answers the reply; the console shows the reply and never a header', async () => {
    expect((await fetchRemoteReceipt('secret-token', 'd', 42)).data).toEqual({ sale: { id: 42 }, items: [] })
    expect(console.log).toHaveBeenCalledWith('Receipt response:', expect.anything())
    expect(JSON.stringify(vi.mocked(console.log).mock.calls)).not.toContain('secret-token')
  })
})

describe('the media upload', () => {
  test('sends its fields in order: id, stage, note only when given, each image, the video', async () => {
    const images = [file(10, 'a.png', 'image/png'), file(20, 'b.jpg', 'image/jpeg')]
    await uploadServiceMedia('t', 'd', 42, media({ type: 'before', note: ' tiles done ', images, video: file(5, 'v.mp4', 'video/mp4') }))
    expect(textFields()).toEqual([
      ['product_sale_id', '7'], ['type', 'before'], ['note', 'tiles done'], ['images[]', 'a.png:10'], ['images[]', 'b.jpg:20'], ['video', 'v.mp4:5'],
    ])
    await uploadServiceMedia('t', 'd', 42, media({ images: [images[0]] }))
    expect(textFields()).toEqual([['product_sale_id', '7'], ['type', 'execution'], ['images[]', 'a.png:10']])
    expect(fake.media(42)).toHaveLength(3)
  })

  test.each([
    [
      'the errors of every field, in field order, one a line',
      { status: 422, body: { success: false, message: 'invalid', errors: { images: ['too big', 'bad type'], note: ['too long'] } } },
      'too big\nbad type\ntoo long',
    ],
    ['the message when the errors say nothing', { status: 422, body: { success: false, message: 'invalid', errors: { images: [] } } }, 'invalid'],
    ['the table text without either', { status: 500, body: '' }, 'تعذر رفع ملفات تنفيذ الخدمة (500)'],
    ['a body that does not parse', { status: 200, body: 'not json' }, 'استجابة غير صالحة من السيرفر (200)'],
  ])('fails with %s', async (_, reply, text) => {
    fake.script('/api/pos/sales/42/service-images', reply)
    expect(await failure(uploadServiceMedia('t', 'd', 42, media({ images: [file(3, 'a.png', 'image/png')] })))).toBe(text)
  })
})

describe('the video in chunks', () => {
  const CHUNK = '/api/pos/sales/42/service-video/chunk'
  const chunks = () => fake.requests.filter((r) => r.path === CHUNK)
  type Sent = (typeof fake.requests)[number]
  const value = (r: Sent, name: string) => {
    const f = r.fields!.find((x) => x.name === name)
    return f && 'value' in f ? f.value : undefined
  }
  const chunkSize = (r: Sent) => {
    const f = r.fields!.find((x) => x.name === 'video_chunk')
    return f && 'size' in f ? f.size : undefined
  }

  test('5,000,000 bytes go as three chunks with their indexes, sizes and progress', async () => {
    const progress: number[][] = []
    const waits: number[] = []
    const video = file(5_000_000, 'clip.mov', 'video/quicktime')
    const result = await uploadServiceVideoChunks('t', 'd', 42, media({ video, note: 'x' }), (...p) => progress.push(p), async (ms) => void waits.push(ms))

    expect(result).toMatchObject({ success: true, total_chunks: 3 })
    expect(result.upload_id).toMatch(/^42-7-\d+-[0-9a-z]{8}$/)
    expect(chunks().map((r) => [value(r, 'chunk_index'), chunkSize(r)])).toEqual([['0', 2_097_152], ['1', 2_097_152], ['2', 805_696]])
    expect(chunks()[0].fields!.map((f) => f.name)).toEqual([
      'upload_id', 'chunk_index', 'total_chunks', 'file_name', 'file_size', 'mime_type', 'product_sale_id', 'type', 'note', 'video_chunk',
    ])
    expect(textFields().slice(2, 8)).toEqual([
      ['total_chunks', '3'], ['file_name', 'clip.mov'], ['file_size', '5000000'], ['mime_type', 'video/quicktime'], ['product_sale_id', '7'], ['type', 'execution'],
    ])
    expect(progress).toEqual([[33, 1, 3], [67, 2, 3], [100, 3, 3]])
    const configs = shell.calls.filter((c) => c.name === 'plugin:http|fetch').map((c) => (c.args.clientConfig as { connectTimeout: unknown }).connectTimeout)
    expect(configs).toEqual([30_000, 30_000, 30_000])
    expect(waits).toEqual([])
    expect(fake.media(42).map((m) => m.media_type)).toEqual(['video'])
  })

  test('a chunk failing twice is sent on the third attempt after two pauses of 1,200 ms', async () => {
    fake.failVideoChunk(1, 2)
    const waits: number[] = []
    const video = file(3_000_000, 'clip.mp4', '')
    const result = await uploadServiceVideoChunks('t', 'd', 42, media({ video }), undefined, async (ms) => void waits.push(ms))
    expect(result.total_chunks).toBe(2)
    expect(waits).toEqual([1_200, 1_200])
    expect(chunks().map((r) => value(r, 'chunk_index'))).toEqual(['0', '1', '1', '1'])
    expect(value(chunks()[0], 'mime_type')).toBe('video/mp4')
  })

  test('three failures end the upload with the last error; what was sent stays sent', async () => {
    fake.failVideoChunk(1, 3, { status: 413, body: { success: false, message: 'Chunk too large' } })
    const waits: number[] = []
    const text = await failure(uploadServiceVideoChunks('t', 'd', 42, media({ video: file(3_000_000, 'v.mp4', 'video/mp4') }), undefined, async (ms) => void waits.push(ms)))
    expect(text).toBe('فشل رفع الفيديو عند الجزء 2 من 2. Chunk too large')
    expect([chunks().length, waits]).toEqual([4, [1_200, 1_200]])
  })

  test('a reply without a message names the chunk; an empty video sends nothing', async () => {
    fake.failVideoChunk(0, 3, { status: 500, body: {} })
    const text = await failure(uploadServiceVideoChunks('t', 'd', 42, media({ video: file(10, 'v.mp4', 'video/mp4') }), undefined, async () => {}))
    expect(text).toBe('فشل رفع الفيديو عند الجزء 1 من 1. فشل رفع جزء الفيديو 1/1 (500)')

    const before = chunks().length
    expect(await uploadServiceVideoChunks('t', 'd', 42, media({ video: file(0, 'v.mp4', 'video/mp4') }))).toMatchObject({ success: true, total_chunks: 0 })
    expect(chunks().length).toBe(before)
  })
})
