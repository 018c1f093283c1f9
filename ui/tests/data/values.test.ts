import { describe, expect, it } from 'vitest'
import { idOrNull } from '../../src/data/values'

describe('stored row ids', () => {
  it.each([
    [7, 7],
    ['12', 12],
    [0, null],
    ['0', null],
    ['', null],
    [null, null],
    [undefined, null],
    ['abc', null],
    [Number.NaN, null],
  ])('%j stores %j', (value, stored) => {
    expect(idOrNull(value)).toBe(stored)
  })
})
