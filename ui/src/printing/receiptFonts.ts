// Tajawal 400 and 700 must be loaded before a receipt is drawn, or the first receipt after start
// would come out in the fallback font. A failure only means the fallback font is used.
const WEIGHTS = [
  { weight: '400', file: '/fonts/Tajawal-Regular.ttf' },
  { weight: '700', file: '/fonts/Tajawal-Bold.ttf' },
]

function declared(fonts: FontFaceSet, weight: string): boolean {
  for (const face of fonts) {
    if (face.family.replace(/["']/g, '') === 'Tajawal' && face.weight === weight) return true
  }
  return false
}

export async function loadReceiptFonts(): Promise<void> {
  const fonts = globalThis.document?.fonts
  if (!fonts) return
  try {
    await fonts.ready
    for (const { weight, file } of WEIGHTS) {
      // The page's stylesheet normally declares the faces; a page without it still prints in Tajawal.
      if (!declared(fonts, weight)) fonts.add(new FontFace('Tajawal', `url(${file})`, { weight }))
    }
    await Promise.all(WEIGHTS.map(({ weight }) => fonts.load(`${weight} 22px Tajawal`)))
  } catch {
    // Drawn in the fallback fonts.
  }
}
