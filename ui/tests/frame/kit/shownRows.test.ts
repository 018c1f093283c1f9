import { describe, expect, it } from 'vitest'
import { nextTick, ref } from 'vue'
import { useShownRows } from '../../../src/frame/kit'

describe('shown rows', () => {
  it('shows a window at a time, keeps it while rows arrive, and starts again for a new list', async () => {
    const all = ref(Array.from({ length: 250 }, (_, i) => i))
    const shown = useShownRows(() => all.value, 100)
    expect([shown.rows.length, shown.more]).toEqual([100, true])
    shown.showMore()
    shown.showMore()
    expect([shown.rows.length, shown.more]).toEqual([250, false])

    all.value = [...all.value, ...Array.from({ length: 100 }, (_, i) => 250 + i)]
    await nextTick()
    expect([shown.rows.length, shown.more]).toEqual([300, true])

    all.value = all.value.filter((n) => n % 2 === 1)
    await nextTick()
    expect([shown.rows.length, shown.rows[0]]).toEqual([100, 1])
  })
})
