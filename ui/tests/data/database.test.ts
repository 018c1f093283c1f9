// The window opens the page's database while it starts (config/app_identity.hh): both must name
// the same file, or the early open is wasted and the page opens its own.
import { readFileSync } from 'node:fs'
import { join } from 'node:path'
import { expect, test } from 'vitest'
import { DATABASE_URL } from '../../src/data/database'

test('the database the window opens early is the one the page loads', () => {
  const identity = readFileSync(join(__dirname, '../../../config/app_identity.hh'), 'utf8')
  expect(identity).toMatch(new RegExp(`kPageDatabase = "${DATABASE_URL.replace(/\./g, '\\.')}";`))
})
