import { afterEach, describe, expect, it } from 'vitest'
import { FrameError, messageText, shownMessage } from '../../src/frame/messages'
import {
  connectivityNotice,
  hideConnectivityNotice,
  isConnectivityError,
  showConnectivityNotice,
} from '../../src/frame/connectivity'

describe('shown message of a failure', () => {
  it.each([
    ['a frame refusal', new FrameError('login.inactiveUser'), { key: 'login.inactiveUser' }],
    ['an error with a text', new Error('نسبة الضريبة الافتراضية غير صحيحة'), { text: 'نسبة الضريبة الافتراضية غير صحيحة' }],
    ['a native error text', 'database is locked', { text: 'database is locked' }],
    ['an object with a message', { message: 'boom' }, { text: 'boom' }],
    ['an error without text', new Error(''), { key: 'fallback.key' }],
    ['a blank text', '  ', { key: 'fallback.key' }],
    ['nothing', undefined, { key: 'fallback.key' }],
  ])('%s', (_case, error, expected) => {
    expect(shownMessage(error, 'fallback.key')).toEqual(expected)
  })

  it('translates keys and passes texts through', () => {
    const t = (key: string) => `<${key}>`
    expect(messageText({ key: 'a.b' }, t)).toBe('<a.b>')
    expect(messageText({ text: 'as is' }, t)).toBe('as is')
    expect(messageText(null, t)).toBe('')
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
