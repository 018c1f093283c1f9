import { afterEach, describe, expect, it, vi } from 'vitest'
import { effectScope } from 'vue'
import { usePageActions } from '../../../src/frame/kit/pageActions'
import { FrameError, shownServiceMessage } from '../../../src/frame/messages'

function deferred<T = void>() {
  let resolve!: (value: T) => void
  let reject!: (reason: unknown) => void
  const promise = new Promise<T>((res, rej) => {
    resolve = res
    reject = rej
  })
  return { promise, resolve, reject }
}

describe('page actions', () => {
  it('holds busy while the work runs and shows its success, clearing the old lines first', async () => {
    const page = usePageActions()
    page.fail('old.error')
    page.succeed('old.success')
    const gate = deferred<string>()
    const save = page.action(() => gate.promise, { failed: 'x.failed', done: (name) => ({ key: 'x.saved', values: { p1: name } }) })
    const running = save.run()
    expect([save.busy, page.busy, page.error, page.success]).toEqual([true, true, null, null])
    gate.resolve('a.zip')
    expect(await running).toBe(true)
    expect([save.busy, page.busy]).toEqual([false, false])
    expect(page.success).toEqual({ key: 'x.saved', values: { p1: 'a.zip' } })
  })

  it.each([
    ['a refusal of the frame', new FrameError('users.nameRequired'), { key: 'users.nameRequired' }],
    ['a service error', new Error('نسبة الضريبة الافتراضية غير صحيحة'), { text: 'نسبة الضريبة الافتراضية غير صحيحة' }],
    ['a native text', 'تعذر فتح الطابعة: POS-80', { text: 'تعذر فتح الطابعة: POS-80' }],
    ['nothing to say', new Error(''), { key: 'x.failed' }],
  ])('turns %s into its shown message and never rejects', async (_case, failure, shown) => {
    const page = usePageActions()
    const log = vi.spyOn(console, 'error').mockImplementation(() => undefined)
    const save = page.action(() => Promise.reject(failure), { failed: 'x.failed', done: 'x.saved', log: 'Save failed:' })
    expect(await save.run()).toBe(false)
    expect(page.error).toEqual(shown)
    expect(page.success).toBeNull()
    expect(log).toHaveBeenCalledWith('Save failed:', failure)
    log.mockRestore()
  })

  it('uses the page’s own rule where it differs', async () => {
    const page = usePageActions(shownServiceMessage)
    await page.action(() => Promise.reject('Permission denied'), { failed: 'backup.createFailed' }).run()
    expect(page.error).toEqual({ key: 'backup.createFailed' })
  })

  it('refuses a second start and any exclusive action while one runs; a loader still runs', async () => {
    const page = usePageActions()
    const gate = deferred()
    const work = vi.fn(() => gate.promise)
    const other = vi.fn(() => Promise.resolve())
    const loader = vi.fn(() => Promise.resolve())
    const save = page.action(work, { failed: 'x' })
    const check = page.action(other, { failed: 'x' })
    const load = page.action(loader, { failed: 'x', exclusive: false, clears: 'error' })
    const first = save.run()
    expect(await save.run()).toBe(false)
    expect(await check.run()).toBe(false)
    expect(await load.run()).toBe(true)
    gate.resolve()
    await first
    expect([work.mock.calls.length, other.mock.calls.length, loader.mock.calls.length]).toEqual([1, 0, 1])
    expect(await check.run()).toBe(true)
  })

  it('a loader that clears only the error line keeps the success just shown', async () => {
    const page = usePageActions()
    const load = page.action(() => Promise.resolve(), { failed: 'x', clears: 'error', exclusive: false })
    await page.action(() => load.run(), { failed: 'x', done: 'x.saved' }).run()
    expect(page.success).toEqual({ key: 'x.saved' })
    page.fail('x.refused')
    await load.run()
    expect([page.error, page.success]).toEqual([null, { key: 'x.saved' }])
  })

  it('runs a load asked for while it runs once more afterwards, with the latest arguments', async () => {
    const page = usePageActions()
    const gates: Array<ReturnType<typeof deferred<void>>> = []
    const seen: string[] = []
    const load = page.action(
      (filter: string) => {
        seen.push(filter)
        const gate = deferred()
        gates.push(gate)
        return gate.promise
      },
      { failed: 'x', exclusive: false, whileBusy: 'again' },
    )
    const first = load.run('all')
    const second = load.run('grill')
    const third = load.run('bar')
    expect(seen).toEqual(['all'])
    gates[0].resolve()
    expect(await first).toBe(true)
    await vi.waitFor(() => expect(seen).toEqual(['all', 'bar']))
    expect(load.busy).toBe(true)
    gates[1].resolve()
    expect(await Promise.all([second, third])).toEqual([true, true])
    expect([seen, load.busy]).toEqual([['all', 'bar'], false])
  })

  describe('with lines that clear themselves', () => {
    afterEach(() => vi.useRealTimers())

    it('clears a message its time after it was shown, unless another replaced it', async () => {
      vi.useFakeTimers()
      const page = usePageActions(undefined, { clearAfterMs: 4000 })
      page.succeed('x.saved')
      vi.advanceTimersByTime(3000)
      page.fail('x.refused')
      vi.advanceTimersByTime(1000)
      expect([page.success, page.error]).toEqual([null, { key: 'x.refused' }])
      page.fail('x.again')
      vi.advanceTimersByTime(3999)
      expect(page.error).toEqual({ key: 'x.again' })
      vi.advanceTimersByTime(1)
      expect(page.error).toBeNull()

      await page.action(() => Promise.reject(new Error('محطة المطبخ موجودة مسبقاً')), { failed: 'x' }).run()
      expect(page.error).toEqual({ text: 'محطة المطبخ موجودة مسبقاً' })
      vi.advanceTimersByTime(4000)
      expect(page.error).toBeNull()
    })

    it('forgets its timers when the page goes', () => {
      vi.useFakeTimers()
      const scope = effectScope()
      const page = scope.run(() => usePageActions(undefined, { clearAfterMs: 4000 }))!
      page.succeed('x.saved')
      expect(vi.getTimerCount()).toBe(1)
      scope.stop()
      expect(vi.getTimerCount()).toBe(0)
    })
  })
})
