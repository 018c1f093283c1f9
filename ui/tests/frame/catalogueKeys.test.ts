// Every catalogue key the page's code names literally ("users.saveFailed" in t(), FrameError,
// an action's `failed`, a registry label…) exists in both catalogues. A key built at run time
// (`zatca.${value}`) is not literal and is not seen here: keep those few next to their list.
import { readdirSync, readFileSync } from 'node:fs'
import { join, relative } from 'node:path'
import { describe, expect, it } from 'vitest'
import type { Messages } from '../../src/frame/i18n/catalogues'
import { arMessages } from '../../src/frame/i18n/arMessages'
import { enMessages } from '../../src/frame/i18n/enMessages'

const SOURCE = join(__dirname, '../../src')

function files(dir: string): string[] {
  return readdirSync(dir, { withFileTypes: true }).flatMap((entry) => {
    const path = join(dir, entry.name)
    if (entry.isDirectory()) return path.endsWith('/i18n') ? [] : files(path)
    return /\.(ts|vue)$/.test(entry.name) ? [path] : []
  })
}

const has = (messages: Messages, key: string) =>
  typeof key.split('.').reduce<unknown>((node, part) => (node as Messages | undefined)?.[part], messages) === 'string'

// A quoted text that reads "<namespace>.<key>", the namespace being one of the catalogues'.
const namespaces = new Set([...Object.keys(arMessages), ...Object.keys(enMessages)])
const QUOTED = /(['"`])([a-z][A-Za-z0-9]*)\.([A-Za-z0-9_]+(?:\.[A-Za-z0-9_]+)*)\1/g

function literalKeys(): Array<{ key: string; where: string }> {
  const found: Array<{ key: string; where: string }> = []
  for (const file of files(SOURCE)) {
    const lines = readFileSync(file, 'utf8').split('\n')
    lines.forEach((line, index) => {
      for (const match of line.matchAll(QUOTED)) {
        if (namespaces.has(match[2])) found.push({ key: `${match[2]}.${match[3]}`, where: `${relative(SOURCE, file)}:${index + 1}` })
      }
    })
  }
  return found
}

describe('catalogue keys named in the code', () => {
  const keys = literalKeys()

  it('are many (the scan sees the code)', () => {
    expect(keys.length).toBeGreaterThan(200)
  })

  it('all exist in the Arabic and the English catalogue', () => {
    const missing = keys.filter(({ key }) => !has(arMessages, key) || !has(enMessages, key)).map(({ key, where }) => `${key} (${where})`)
    expect(missing).toEqual([])
  })
})
