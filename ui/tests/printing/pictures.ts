// Tiny pictures for the encoder and the print flows: pixels given directly, read back through the
// same getContext('2d').getImageData path a canvas offers.
import type { RasterPicture } from '../../src/printing/escPosRaster'

export type Rgba = [number, number, number, number]
export const WHITE: Rgba = [255, 255, 255, 255]
export const BLACK: Rgba = [0, 0, 0, 255]

export function picture(width: number, height: number, pixel: (x: number, y: number) => Rgba): RasterPicture {
  const data = new Uint8ClampedArray(width * height * 4)
  for (let y = 0; y < height; y++) {
    for (let x = 0; x < width; x++) data.set(pixel(x, y), 4 * (y * width + x))
  }
  return { width, height, getContext: () => ({ getImageData: () => ({ width, height, data }) }) }
}
