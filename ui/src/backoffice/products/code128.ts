// Code 128 (ISO/IEC 15417) for product labels: code set C for an even run of digits (two digits a
// symbol), otherwise code set B; no code set changes inside one symbol.
import { FrameError } from '../../frame/messages'

/** Bar and space widths of each symbol value, in modules, bar first; the stop has 7 elements. */
export const CODE128_PATTERNS: readonly string[] = [
  '212222', '222122', '222221', '121223', '121322', '131222', '122213', '122312', '132212', '221213',
  '221312', '231212', '112232', '122132', '122231', '113222', '123122', '123221', '223211', '221132',
  '221231', '213212', '223112', '312131', '311222', '321122', '321221', '312212', '322112', '322211',
  '212123', '212321', '232121', '111323', '131123', '131321', '112313', '132113', '132311', '211313',
  '231113', '231311', '112133', '112331', '132131', '113123', '113321', '133121', '313121', '211331',
  '231131', '213113', '213311', '213131', '311123', '311321', '331121', '312113', '312311', '332111',
  '314111', '221411', '431111', '111224', '111422', '121124', '121421', '141122', '141221', '112214',
  '112412', '122114', '122411', '142112', '142211', '241211', '221114', '413111', '241112', '134111',
  '111242', '121142', '121241', '114212', '124112', '124211', '411212', '421112', '421211', '212141',
  '214121', '412121', '111143', '111341', '131141', '114113', '114311', '411113', '411311', '113141',
  '114131', '311141', '411131', '211412', '211214', '211232', '2331112',
]

export const START_B = 104
export const START_C = 105
export const STOP = 106

/**
 * The symbol values of `text`: start, data, check, stop. Refuses an empty text
 * (products.label.noBarcode) and, in code set B, a character outside codes 32 to 126
 * (products.label.unsupported).
 */
export function encodeCode128(text: string): number[] {
  const value = String(text ?? '').trim()
  if (value === '') throw new FrameError('products.label.noBarcode')
  let start: number
  let data: number[]
  if (/^\d+$/.test(value) && value.length % 2 === 0) {
    start = START_C
    data = []
    for (let i = 0; i < value.length; i += 2) data.push(Number(value.slice(i, i + 2)))
  } else {
    start = START_B
    data = [...value].map((ch) => {
      const code = ch.codePointAt(0) ?? 0
      if (code < 32 || code > 126) throw new FrameError('products.label.unsupported')
      return code - 32
    })
  }
  const check = data.reduce((sum, v, i) => sum + v * (i + 1), start) % 103
  return [start, ...data, check, STOP]
}

/** The widths of the symbols' patterns, one digit a bar or a space, bar first. */
export function code128Widths(symbols: number[]): number[] {
  return symbols.flatMap((symbol) => [...CODE128_PATTERNS[symbol]].map(Number))
}
