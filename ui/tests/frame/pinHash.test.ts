import { createHash } from 'node:crypto'
import { describe, expect, it } from 'vitest'
import { hashPin, PIN_HASH_ITERATIONS, verifyPin } from '../../src/frame/auth/pinHash'

const sha256Hex = (text: string) => createHash('sha256').update(text, 'utf8').digest('hex')

describe('PIN hashing', () => {
  it('stores the scheme, the iteration count, a 16-byte salt and a 32-byte key', async () => {
    const stored = await hashPin('1234')
    expect(stored).toMatch(new RegExp(`^pbkdf2-sha256\\$${PIN_HASH_ITERATIONS}\\$[0-9a-f]{32}\\$[0-9a-f]{64}$`))
    expect(PIN_HASH_ITERATIONS).toBeGreaterThanOrEqual(300_000)
  })

  it('salts every hash afresh', async () => {
    const [a, b] = await Promise.all([hashPin('1234'), hashPin('1234')])
    expect(a).not.toBe(b)
    expect((await verifyPin('1234', a)).valid).toBe(true)
    expect((await verifyPin('1234', b)).valid).toBe(true)
  })

  it('honours the count written in the stored text', async () => {
    const stored = await hashPin('987654', 1000)
    expect(stored.split('$')[1]).toBe('1000')
    expect(await verifyPin('987654', stored)).toEqual({ valid: true, legacy: false })
    expect(await verifyPin('987655', stored)).toEqual({ valid: false, legacy: false })
  })
})

describe('PIN verification', () => {
  it.each([
    ['the salted form, right PIN', '4321', 'salted:4321', { valid: true, legacy: false }],
    ['the salted form, wrong PIN', '4322', 'salted:4321', { valid: false, legacy: false }],
    ['the salted form, PIN with a trailing space', '4321 ', 'salted:4321', { valid: false, legacy: false }],
    ['the older form, right PIN', '4321', 'legacy:4321', { valid: true, legacy: true }],
    ['the older form in capitals', '4321', 'LEGACY:4321', { valid: true, legacy: true }],
    ['the older form, wrong PIN', '1111', 'legacy:4321', { valid: false, legacy: true }],
    ['an empty stored value', '4321', '', { valid: false, legacy: false }],
    ['63 hex digits', '4321', 'short:4321', { valid: false, legacy: false }],
    ['an unknown scheme', '4321', 'md5$1$00$00', { valid: false, legacy: false }],
    ['a zero iteration count', '4321', 'pbkdf2-sha256$0$00112233445566778899aabbccddeeff$' + '0'.repeat(64), { valid: false, legacy: false }],
    ['a truncated key', '4321', 'pbkdf2-sha256$1000$00112233445566778899aabbccddeeff$abcd', { valid: false, legacy: false }],
  ])('%s', async (_case, pin, storedForm, expected) => {
    const [kind, source] = storedForm.split(':')
    const stored =
      kind === 'salted' ? await hashPin(source, 2000)
      : kind === 'legacy' ? sha256Hex(source)
      : kind === 'LEGACY' ? sha256Hex(source).toUpperCase()
      : kind === 'short' ? sha256Hex(source).slice(1)
      : storedForm
    expect(await verifyPin(pin, stored)).toEqual(expected)
  })

  it('accepts a null stored value as a mismatch', async () => {
    expect(await verifyPin('1234', null)).toEqual({ valid: false, legacy: false })
  })
})
