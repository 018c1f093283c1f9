// Sales held by the web API on the sale screen: the rules of service lines, media and file limits;
// the reprint of the last receipt; and the service-media dialog driven against the loopback fake
// of the web API through a stand-in of the HTTP plugin that makes each request for real.
import { afterEach, beforeEach, describe, expect, test } from 'vitest'
import { startZatcaFake, type ZatcaFake } from '../../../tests/fakes/zatcaApi.mjs'
import { playHttpPlugin } from '../support/httpPlugin'
import { FrameError } from '../../src/frame/messages'
import { checkedVideo, isVideoMedia, serviceLines, withImages, reprintLastSale } from '../../src/pos/remoteSales'
import { mountSaleScreen, type MountedSaleScreen } from './saleScreen'

const fakeFile = (name: string, type: string, size: number) => ({ name, type, size }) as File
const keyOf = (work: () => unknown) => {
  try {
    work()
    return null
  } catch (e) {
    return e instanceof FrameError ? [e.key, e.values?.p1 ?? null] : String(e)
  }
}

describe('the rules of remote services', () => {
  test('service lines, by flag or by type of the line or its product', () => {
    const items = [
      { id: 1, is_service: 1 }, { id: 2, type: ' Service ' }, { id: 3, product: { type: 'service installments' } },
      { id: 4, type: 'standard' }, { id: 5 }, { id: 6, is_service: true },
    ]
    expect(serviceLines({ items }).map((l) => l.id)).toEqual([1, 2, 3, 6])
  })

  test.each([
    [{ media_type: 'video', file_url: 'x.jpg' }, true],
    [{ file_url: 'https://m/clip.MOV?sig=1' }, true],
    [{ video_url: 'a.m4v' }, true],
    [{ image_url: 'a.webm.jpg' }, false],
    [{ image: 'photo.png' }, false],
  ])('%j is a video: %s', (entry, video) => {
    expect(isVideoMedia(entry)).toBe(video)
  })

  test('at most ten images of at most 8 MB; a refused choice keeps the chosen ones', () => {
    const nine = Array.from({ length: 9 }, (_, i) => fakeFile(`${i}.jpg`, 'image/jpeg', 100))
    expect(withImages(nine, [fakeFile('x.png', 'image/png', 8_388_608)])).toHaveLength(10)
    expect(keyOf(() => withImages(nine, [fakeFile('a.webp', 'image/webp', 1), fakeFile('b.png', 'image/png', 1)]))).toEqual(['pos.msg013', null])
    expect(keyOf(() => withImages([], [fakeFile('big.jpg', 'image/jpeg', 8_388_609)]))).toEqual(['pos.imageTooLarge', 'big.jpg'])
  })

  test.each([
    [fakeFile('a.mp4', 'video/mp4', 209_715_200), null],
    [fakeFile('a.mp4', 'video/mp4', 209_715_201), ['posUi.videoTooLarge', null]],
    [fakeFile('clip.MOV', '', 10), null],
    [fakeFile('clip.avi', 'video/x-msvideo', 10), ['posUi.videoFormat', null]],
  ])('video %o gives %j', (file, refusal) => {
    expect(keyOf(() => checkedVideo(file))).toEqual(refusal)
  })
})

describe('with the web API', () => {
  let s: MountedSaleScreen
  let fake: ZatcaFake

  beforeEach(async () => {
    fake = await startZatcaFake()
    s = await mountSaleScreen()
    window.__ZELVORA__!.serverApiBase = `${fake.url}/api`
    playHttpPlugin(s.env.shell, `${fake.url}/api/`)
    for (let i = 1; i <= 12; i++) {
      const items = i === 12 ? [{ id: 900, product_sale_id: 901, name: 'تركيب مكيف', type: 'service' }, { id: 902, name: 'Filter' }] : [{ id: 1, name: 'Filter' }]
      fake.addRemoteSale({ id: i, reference_no: `INV-${i}`, customer: { name: i === 3 ? 'Huda' : null }, grand_total: i }, { sale: { id: i, reference_no: `INV-${i}` }, items })
    }
  })
  afterEach(async () => {
    s?.unmount()
    await fake.close()
  })

  test('the reprint finds no server sale among local ones; with one it fetches its receipt', async () => {
    await expect(reprintLastSale()).rejects.toMatchObject({ key: 'pos.msg004' })
    await s.find('[data-test="reprint-last"]').trigger('click')
    await s.until(() => s.text('[data-test="pos-error"]') !== '')
    expect(s.text('[data-test="pos-error"]')).toBe('لا توجد فاتورة سابقة لهذا المتجر قابلة لإعادة الطباعة')

    s.sqlite().prepare(
      `INSERT INTO sales (id, server_id, tenant_id, domain, warehouse_id, payload, sync_status, synced_at, created_at, updated_at)
       VALUES ('s1', 12, 'offline', 'offline.invalid', 1, '{}', 'synced', '2026-01-01', '', '')`,
    ).run()
    await s.find('[data-test="reprint-last"]').trigger('click')
    await s.until(() => s.text('[data-test="sale-toast"]') !== '')
    expect(s.text('[data-test="sale-toast"]')).toBe('تمت إعادة طباعة الفاتورة INV-12')
    expect(fake.requests.at(-1)).toMatchObject({ method: 'GET', path: '/api/pos/sales/12/receipt' })
  })

  test('pages and searches the invoices, then uploads and deletes the media of a service', async () => {
    await s.find('[data-test="service-media"]').trigger('click')
    await s.until(() => s.find('[data-invoice="12"]').exists())
    expect(s.wrapper.findAll('[data-invoice]')).toHaveLength(10)
    await s.find('[data-test="media-previous"]').trigger('click')
    await s.find('[data-test="media-next"]').trigger('click')
    await s.until(() => s.text('[data-test="media-page"]') === 'صفحة 2 من 2')
    expect(s.find('[data-test="media-next"]').attributes('disabled')).toBeDefined()
    expect(fake.requests.filter((r) => r.path === '/api/pos/sales').map((r) => r.query)).toEqual(['?page=1', '?page=2'])

    await s.find('[data-test="media-search"]').setValue(' huda ')
    await s.find('.media-search').trigger('submit')
    await s.until(() => s.wrapper.findAll('[data-invoice]').length === 1)
    expect(fake.requests.at(-1)!.query).toBe('?page=1&search=huda')
    await s.find('[data-invoice="3"]').trigger('click')
    await s.until(() => s.text('[data-test="media-error"]') !== '')
    expect(s.text('[data-test="media-error"]')).toBe('هذه الفاتورة لا تحتوي على خدمات.')

    await s.find('[data-test="media-search"]').setValue('INV-12')
    await s.find('.media-search').trigger('submit')
    await s.until(() => s.find('[data-invoice="12"]').exists())
    await s.find('[data-invoice="12"]').trigger('click')
    await s.until(() => s.find('[data-test="media-none"]').exists())

    // Nothing chosen yet: the upload says so and sends nothing.
    await s.find('.media-add').trigger('submit')
    expect(s.text('[data-test="media-error"]')).toBe('اختر صورة واحدة على الأقل أو فيديو.')
    const input = s.find('[data-test="media-images"]')
    const picture = new File([new Uint8Array([1, 2, 3])], 'wall.png', { type: 'image/png' })
    Object.defineProperty(input.element, 'files', { value: [picture, picture], configurable: true })
    await input.trigger('change')
    await s.find('[data-test="media-stage"]').setValue('after')
    await s.find('.media-add').trigger('submit')
    await s.until(() => s.wrapper.findAll('[data-media]').length === 2)
    expect(s.text('[data-test="media-success"]')).toBe('تم رفع صور تنفيذ الخدمة')
    const upload = fake.requests.find((r) => r.method === 'POST')!
    expect(upload.fields!.slice(0, 2)).toEqual([{ name: 'product_sale_id', value: '901' }, { name: 'type', value: 'after' }])

    await s.find('[data-media] button[aria-label="حذف"]').trigger('click')
    await s.until(() => s.find('[data-test="confirm-accept"]').exists())
    await s.find('[data-test="confirm-accept"]').trigger('click')
    await s.until(() => s.wrapper.findAll('[data-media]').length === 1)
    expect(fake.requests.find((r) => r.method === 'DELETE')!.path).toMatch(/^\/api\/pos\/sales\/12\/service-images\/\d+$/)
  })
})
