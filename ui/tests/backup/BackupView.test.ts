import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { flushPromises, mount } from '@vue/test-utils'
import { freshDatabase, type FreshDatabase } from '../support/database'
import { appI18n, setAppLocale } from '../../src/frame/i18n/appI18n'
import BackupView from '../../src/backup/pages/BackupView.vue'
import { useHijriArabicDefault } from '../support/hijriDefault'

let fresh: FreshDatabase

beforeEach(async () => {
  fresh = await freshDatabase()
  setAppLocale('ar')
})
afterEach(() => {
  vi.restoreAllMocks()
  vi.unstubAllGlobals()
  vi.useRealTimers()
  fresh.shell.dispose()
})

async function mountView() {
  const view = mount(BackupView, { global: { plugins: [appI18n] } })
  await flushPromises()
  return view
}

function addHistory(fileName: string, filePath: string | null): void {
  fresh.shell
    .sqlite()
    .prepare("INSERT INTO backup_history (file_name, file_path, backup_type, created_at) VALUES (?, ?, 'manual', ?)")
    .run(fileName, filePath, new Date().toISOString())
}

describe('backup page', () => {
  it('shows the empty history and the unchecked cards', async () => {
    const view = await mountView()
    expect(view.find('[data-test="backup-history"] tbody').text()).toBe('لا يوجد سجل نسخ احتياطي.')
    expect(view.find('[data-test="card-integrity"]').text()).toContain('لم تفحص')
    expect(view.find('[data-test="card-size"]').text()).toContain('—')
  })

  it('creates a backup, shows its name and size, and lists it', async () => {
    fresh.shell.handle('create_offline_backup', (args) => ({
      file_name: String(args.fileName),
      file_path: '/tmp/b/' + String(args.fileName),
      created_at: '2025-01-01T00:00:00+00:00',
      size_bytes: 2048,
    }))
    const view = await mountView()
    await view.find('[data-test="create-backup"]').trigger('click')
    await flushPromises()
    const name = view.find('[data-test="backup-history"] tbody tr').attributes('data-backup')
    expect(name).toMatch(/^zelvora-pos-offline_.*\.zip$/)
    expect(view.find('[data-test="backup-success"]').text()).toBe('تم إنشاء النسخة الاحتياطية بنجاح: ' + name)
    expect(view.find('[data-test="card-last"]').text()).toContain(name)
    expect(view.find('[data-test="card-size"]').text()).toContain('2.0 KB')
  })

  it('shows its own text, not the native one, when a command fails', async () => {
    fresh.shell.handle('create_offline_backup', () => {
      throw 'تعذر إنشاء ملف النسخة: Permission denied'
    })
    const view = await mountView()
    await view.find('[data-test="create-backup"]').trigger('click')
    await flushPromises()
    expect(view.find('[data-test="backup-error"]').text()).toBe('تعذر إنشاء النسخة الاحتياطية')
  })

  it('restores only a row with a path, after confirmation, then reloads', async () => {
    addHistory('nopath.zip', null)
    addHistory('b.zip', '/tmp/b.zip')
    const restore = vi.fn(() => ({ restored: true, restored_from: '/tmp/b.zip', safety_backup_path: '/s.db' }))
    fresh.shell.handle('restore_offline_backup', restore)
    const confirm = vi.fn(() => false)
    vi.stubGlobal('confirm', confirm)
    const view = await mountView()
    const buttons = view.findAll('[data-test="restore-backup"]')
    expect(buttons[1].attributes('disabled')).toBeDefined()

    await buttons[0].trigger('click')
    await flushPromises()
    expect(confirm).toHaveBeenCalledWith(expect.stringContaining('سيتم استبدال بيانات ZELVORA POS الحالية'))
    expect(restore).not.toHaveBeenCalled()

    vi.useFakeTimers()
    const reload = vi.spyOn(window.location, 'reload').mockImplementation(() => undefined)
    confirm.mockReturnValue(true)
    await buttons[0].trigger('click')
    await flushPromises()
    expect(restore).toHaveBeenCalledWith({ backupPath: '/tmp/b.zip' })
    expect(view.find('[data-test="backup-success"]').text()).toBe('تمت استعادة النسخة بنجاح. سيتم إعادة تحميل التطبيق.')
    vi.advanceTimersByTime(900)
    expect(reload).toHaveBeenCalledOnce()
  })

  it('dates the history in the Gregorian calendar, with Arabic digits, on an engine whose Arabic is Hijri', async () => {
    useHijriArabicDefault()
    fresh.shell
      .sqlite()
      .prepare("INSERT INTO backup_history (file_name, file_path, backup_type, created_at) VALUES ('a.zip', '/a.zip', 'manual', ?)")
      .run('2026-12-31T09:05:00.000Z')
    const view = await mountView()
    const date = view.find('[data-test="backup-history"] tbody tr').findAll('td')[3].text()
    expect(date).toContain('٢٠٢٦')
    expect(date).not.toContain('هـ')
    setAppLocale('en')
    await flushPromises()
    expect(view.find('[data-test="backup-history"] tbody tr').findAll('td')[3].text()).toContain('2026')
  })
})
