import { afterEach, describe, expect, it } from 'vitest'
import {
  FrameError,
  asError,
  describeFailure,
  messageText,
  shownMessage,
  shownFixedMessage,
  shownServiceMessage,
} from '../../src/frame/messages'
import {
  connectivityNotice,
  hideConnectivityNotice,
  isConnectivityError,
  showConnectivityNotice,
} from '../../src/frame/connectivity'

describe('shown message of a failure', () => {
  it.each([
    ['a frame refusal', new FrameError('login.inactiveUser'), { key: 'login.inactiveUser' }],
    ['a frame refusal with values', new FrameError('returnModal.returnNotApproved', { p1: 'declined' }), { key: 'returnModal.returnNotApproved', values: { p1: 'declined' } }],
    ['an error with a text', new Error('نسبة الضريبة الافتراضية غير صحيحة'), { text: 'نسبة الضريبة الافتراضية غير صحيحة' }],
    ['a native error text', 'database is locked', { text: 'database is locked' }],
    ['an object with a message', { message: 'boom' }, { text: 'boom' }],
    ['an error without text', new Error(''), { key: 'fallback.key' }],
    ['a blank text', '  ', { key: 'fallback.key' }],
    ['nothing', undefined, { key: 'fallback.key' }],
  ])('%s', (_case, error, expected) => {
    expect(shownMessage(error, 'fallback.key')).toEqual(expected)
  })

  it.each([
    ['a service error', new Error('قاعدة البيانات غير سليمة: x'), { text: 'قاعدة البيانات غير سليمة: x' }],
    ['a frame refusal', new FrameError('backup.createFailed'), { key: 'backup.createFailed' }],
    ['a native command text', 'تعذر إنشاء ملف النسخة: Permission denied', { key: 'fallback.key' }],
  ])('on the backup page, %s', (_case, error, expected) => {
    expect(shownServiceMessage(error, 'fallback.key')).toEqual(expected)
  })

  it.each([
    ['a service error', new Error('المشروع غير موجود'), { text: 'المشروع غير موجود' }],
    ['a native text', 'database is locked', { text: 'database is locked' }],
    ['an error without text', new Error(''), { text: 'تعذر حفظ المشروع' }],
    ['a frame refusal', new FrameError('login.inactiveUser'), { key: 'login.inactiveUser' }],
  ])('on a page of fixed texts, %s', (_case, error, expected) => {
    expect(shownFixedMessage(error, 'تعذر حفظ المشروع')).toEqual(expected)
  })

  it('translates keys with their values and passes texts through', () => {
    const t = (key: string, values?: Record<string, unknown>) => `<${key}${values ? ':' + String(values.p1) : ''}>`
    expect(messageText({ key: 'a.b' }, t)).toBe('<a.b>')
    expect(messageText({ key: 'a.b', values: { p1: 'x.zip' } }, t)).toBe('<a.b:x.zip>')
    expect(messageText({ text: 'as is' }, t)).toBe('as is')
    expect(messageText(null, t)).toBe('')
  })
})

describe('failure text for rejections', () => {
  it.each([
    ['a text', 'تعذر فتح الطابعة: POS-80', 'تعذر فتح الطابعة: POS-80'],
    ['an error', new Error('boom'), 'boom'],
    ['an object with a message', { message: 42 }, '42'],
    ['an object without one', { code: 7 }, '{"code":7}'],
    ['nothing', undefined, ''],
  ])('%s is written out', (_case, error, text) => {
    expect(describeFailure(error)).toBe(text)
  })

  it('makes an Error of anything, keeping an Error that has a text', () => {
    const own = new Error('own')
    expect(asError(own)).toBe(own)
    expect(asError('تعذر فتح الطابعة: X')).toEqual(new Error('تعذر فتح الطابعة: X'))
    expect(asError(null, 'SUNMI print failed').message).toBe('SUNMI print failed')
  })
})

describe('connectivity notice', () => {
  afterEach(() => {
    hideConnectivityNotice()
    Object.defineProperty(navigator, 'onLine', { configurable: true, get: () => true })
  })

  it.each([
    [new TypeError('Failed to fetch'), true],
    ['NetworkError when attempting to fetch resource.', true],
    [{ message: 'net::ERR_INTERNET_DISCONNECTED' }, true],
    [new Error('Load failed'), true],
    [new Error('ZATCA rejected the invoice'), false],
    [null, false],
  ])('%j counts as a connectivity failure: %s', (error, expected) => {
    expect(isConnectivityError(error)).toBe(expected)
  })

  it('counts any failure while the web view is offline', () => {
    Object.defineProperty(navigator, 'onLine', { configurable: true, get: () => false })
    expect(isConnectivityError(new Error('anything'))).toBe(true)
  })

  it('fills the default text of the service and resets on hide', () => {
    showConnectivityNotice('zatca', '')
    expect({ ...connectivityNotice }).toEqual({ visible: true, service: 'zatca', message: 'خدمة ZATCA Phase 2 تحتاج إلى اتصال بالإنترنت.' })
    showConnectivityNotice('other', 'تعذر الاتصال')
    expect({ ...connectivityNotice }).toEqual({ visible: true, service: 'general', message: 'تعذر الاتصال' })
    showConnectivityNotice('general')
    expect(connectivityNotice.message).toBe('هذه الخدمة تحتاج إلى اتصال بالإنترنت.')
    hideConnectivityNotice()
    expect({ ...connectivityNotice }).toEqual({ visible: false, service: 'general', message: '' })
  })
})
