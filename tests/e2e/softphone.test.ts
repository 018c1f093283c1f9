// Softphone events reach the page through its event bridge: the test call while the engine is
// stopped, and a real call against a sipp peer on loopback that ends with one call-ended event.
import { afterAll, beforeAll, describe, expect, it } from 'vitest'
import { startApp, type App } from './support/app'
import { listenInPage, seenIn } from './support/pageEvents'
import { freeMediaPort, freeUdpPort, startPbx, untilHeld } from './support/sipp'

let app: App
beforeAll(async () => {
  app = await startApp({ env: { ZELVORA_SIP_BIND: '127.0.0.1', ZELVORA_AUDIO: 'test' } })
})
afterAll(() => app?.stop())

describe('softphone events in the page', () => {
  it('announces a test call while the engine is stopped, with call id -1', async () => {
    await listenInPage(app.page, 'softphone://incoming-call', 'incoming')
    await expect(app.invoke('softphone_status')).resolves.toMatchObject({ initialized: false })
    expect(await app.invoke('softphone_test_incoming', { callerNumber: ' 0551234567 ', lineNumber: '201', lineId: 4 })).toBeNull()
    await expect.poll(() => seenIn(app.page, 'incoming')).toEqual([
      { line_id: 4, pjsua_call_id: -1, caller_number: '0551234567', line_number: '201' },
    ])
  })

  it('ends a real call with one call-ended event', async () => {
    await listenInPage(app.page, 'softphone://call-ended', 'ended')
    const port = await freeUdpPort()
    const pbx = startPbx(port, await freeMediaPort())
    try {
      await untilHeld(port)
      await expect(app.invoke('softphone_start')).resolves.toMatchObject({ initialized: true, engine: 'sofia-sip' })
      await app.invoke('softphone_register', { lineId: 7, username: 'alice', password: 's3cret-pw', host: '127.0.0.1', port })
      await expect
        .poll(() => app.invoke<{ registered: boolean }>('softphone_registration_status', { lineId: 7 }), { timeout: 10_000 })
        .toMatchObject({ registered: true, message: 'حساب SIP مسجل: 200 OK' })
      const made = await app.invoke<{ call_id: number }>('softphone_make_call', { lineId: 7, destination: `desk@127.0.0.1:${port}` })
      await expect
        .poll(() => app.invoke('softphone_call_status', { lineId: 7 }), { timeout: 10_000 })
        .toMatchObject({ connected: true, media_active: true, message: 'المكالمة متصلة' })
      expect(await app.invoke('softphone_end_call', { lineId: 7 })).toBeNull()
      await expect.poll(() => seenIn(app.page, 'ended'), { timeout: 10_000 }).toEqual([
        { line_id: 7, pjsua_call_id: made.call_id, status_code: 200, status_text: 'Normal call clearing' },
      ])
    } finally {
      pbx.kill()
      await app.invoke('softphone_stop')
    }
  })
})
