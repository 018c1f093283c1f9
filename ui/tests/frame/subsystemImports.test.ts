// A subsystem reaches another only through that one's index.ts, so what a subsystem offers
// stays in one place and its inner files can move without breaking their neighbours.
import { readdirSync, readFileSync } from 'node:fs'
import { dirname, join, normalize, relative } from 'node:path'
import { describe, expect, it } from 'vitest'

const SOURCE = join(__dirname, '../../src')
const SUBSYSTEMS = new Set(['pos', 'printing', 'terminal', 'documents', 'backoffice', 'kitchen', 'projects', 'softphone', 'backup'])

function files(dir: string): string[] {
  return readdirSync(dir, { withFileTypes: true }).flatMap((entry) => {
    const path = join(dir, entry.name)
    if (entry.isDirectory()) return files(path)
    return /\.(ts|vue)$/.test(entry.name) ? [path] : []
  })
}

const SPECIFIER = /(?:from|import)\s*\(?\s*'(\.[^']*)'/g

function reachesIntoAnother(file: string): string[] {
  const own = relative(SOURCE, file).split('/')[0]
  const text = readFileSync(file, 'utf8')
  return [...text.matchAll(SPECIFIER)]
    .map((match) => normalize(join(dirname(relative(SOURCE, file)), match[1])))
    .filter((target) => {
      const [subsystem, ...rest] = target.split('/')
      return SUBSYSTEMS.has(subsystem) && subsystem !== own && rest.length > 0 && rest.join('/') !== 'index'
    })
}

describe('imports between subsystems', () => {
  it('go through the other subsystem’s index.ts', () => {
    const found = files(SOURCE)
      .filter((file) => SUBSYSTEMS.has(relative(SOURCE, file).split('/')[0]))
      .flatMap((file) => reachesIntoAnother(file).map((target) => `${relative(SOURCE, file)} -> ${target}`))
    expect(found).toEqual([])
  })
})
