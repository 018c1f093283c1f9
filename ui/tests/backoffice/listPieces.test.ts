// The list pages' shared load and asked-first action: what the pages rely on when a step fails.
import { describe, expect, test, vi } from 'vitest'
import { defineComponent, h } from 'vue'
import { flushPromises, mount } from '@vue/test-utils'
import { usePageActions } from '../../src/frame/kit'
import { useListLoad, type ListLoad } from '../../src/backoffice/components/useListLoad'
import { useConfirmedAction } from '../../src/backoffice/components/useConfirmedAction'

function mountLoad(fetch: () => Promise<void>) {
  const page = usePageActions()
  let list!: ListLoad
  const wrapper = mount(
    defineComponent({
      setup() {
        list = useListLoad(page, fetch, { failed: 'things.loadFailed', log: 'Load things failed:' })
        return () => h('div')
      },
    }),
  )
  return { page, list, wrapper }
}

describe('list load', () => {
  test('loads on mount; the list counts as loaded once the first load ends, even when it failed', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => {})
    let fail!: (reason: Error) => void
    const fetch = vi.fn(() => new Promise<void>((_, reject) => (fail = reject)))
    const { page, list, wrapper } = mountLoad(fetch)
    await flushPromises()
    expect(fetch).toHaveBeenCalledTimes(1)
    expect(list.loaded.value).toBe(false)
    fail(new Error('disk gone'))
    await flushPromises()
    expect(list.loaded.value).toBe(true)
    expect(page.error).toEqual({ text: 'disk gone' })
    wrapper.unmount()
  })

  test('a reload keeps the success line of the save before it', async () => {
    const { page, list, wrapper } = mountLoad(async () => {})
    await flushPromises()
    page.succeed('things.saved')
    await list.reload()
    expect(page.success).toEqual({ key: 'things.saved' })
    wrapper.unmount()
  })
})

describe('asked-first action', () => {
  test('a refused action closes the question and shows why', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => {})
    const page = usePageActions()
    const asked = useConfirmedAction<{ id: number }>(page, async () => Promise.reject(new Error('in use')), {
      failed: 'things.deleteFailed',
    })
    asked.pending.value = { id: 1 }
    await asked.confirm()
    expect(asked.pending.value).toBeNull()
    expect(page.error).toEqual({ text: 'in use' })
  })

  test('the work can close the question before its follow-up; with nothing asked it does not run', async () => {
    const page = usePageActions()
    const seen: Array<number | null> = []
    const work = vi.fn(async (row: { id: number }, close: () => void) => {
      close()
      seen.push(asked.pending.value?.id ?? null, row.id)
    })
    const asked = useConfirmedAction(page, work, { failed: 'things.deleteFailed', done: 'things.deleted' })
    await asked.confirm()
    expect(work).not.toHaveBeenCalled()
    asked.pending.value = { id: 7 }
    await asked.confirm()
    expect(seen).toEqual([null, 7])
    expect(page.success).toEqual({ key: 'things.deleted' })
  })
})
