/**
 * Pictures of pages and dialogs, saved under build/screenshots/ (beside the binary) for a person
 * to look at. Nothing compares them: they are for your eyes before you land.
 *
 *   await screenshot(app.page, 'backup-ar')                  // build/screenshots/backup-ar.png
 *   await screenshotBothLanguages(app.page, 'backup')        // backup-ar.png and backup-en.png
 *
 * screenshotBothLanguages switches the language with the sidebar's own buttons (clicked through
 * the DOM, so an open dialog does not stand in the way) and comes back to the language it found.
 */
import { mkdirSync } from 'node:fs'
import { dirname, join } from 'node:path'
import type { Page } from 'playwright-core'
import { binaryPath } from './app'

export const screenshotDir = join(dirname(binaryPath), 'screenshots')

export async function screenshot(page: Page, name: string, options: { fullPage?: boolean } = {}): Promise<string> {
  mkdirSync(screenshotDir, { recursive: true })
  const path = join(screenshotDir, `${name}.png`)
  await page.screenshot({ path, fullPage: options.fullPage ?? false })
  return path
}

async function switchTo(page: Page, language: 'ar' | 'en'): Promise<void> {
  await page.evaluate((lang) => {
    document.querySelector<HTMLButtonElement>(`[data-test="language-switch"] [lang="${lang}"]`)?.click()
  }, language)
  await page.waitForFunction((lang) => document.documentElement.lang === lang, language)
  // Let the page lay itself out in the new direction before the picture.
  await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))))
}

export async function screenshotBothLanguages(page: Page, name: string, options: { fullPage?: boolean } = {}): Promise<void> {
  const start = (await page.getAttribute('html', 'lang')) === 'en' ? 'en' : 'ar'
  for (const language of start === 'ar' ? (['ar', 'en'] as const) : (['en', 'ar'] as const)) {
    await switchTo(page, language)
    await screenshot(page, `${name}-${language}`, options)
  }
  await switchTo(page, start)
}
