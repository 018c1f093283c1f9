// The debit-note dialog mounted over a real SQLite: the note step with its totals, the cash
// collection and its refusals, and the card collection of Android.
import { afterEach, beforeEach, describe, expect, test } from 'vitest'
import { flushPromises, mount, type VueWrapper } from '@vue/test-utils'
import DebitNoteModal from '../../src/documents/components/DebitNoteModal.vue'
import { appI18n } from '../../src/frame/i18n/appI18n'
import { setAppSetting } from '../../src/data'
import { addShift, sell, useDocumentsDatabase } from './documentsFixture'

const { env, sqlite, t } = useDocumentsDatabase()
let dialog: VueWrapper

beforeEach(async () => {
  await setAppSetting('printer_auto_print', '0')
  await sell([{ product: 1, qty: 2 }, { product: 2, qty: 2 }])
})
afterEach(() => {
  dialog?.unmount()
})

async function openNote(isAndroid = false): Promise<void> {
  dialog = mount(DebitNoteModal, { props: { open: true, isAndroid }, global: { plugins: [appI18n] }, attachTo: document.body })
  await flushPromises()
  await dialog.find('[data-test="debit-select"]').trigger('click')
  await flushPromises()
}
const find = (test: string) => dialog.find(`[data-test="${test}"]`)
const text = (test: string) => find(test).text()
async function enter(line: number, quantity: string, increase: string): Promise<void> {
  const inputs = dialog.findAll('[data-test="debit-line"]')[line].findAll('[data-test="stepper-input"]')
  await inputs[0].setValue(quantity)
  await inputs[1].setValue(increase)
  await flushPromises()
}
async function click(test: string): Promise<void> {
  await find(test).trigger('click')
  await flushPromises()
}

describe('the debit-note dialog', () => {
  test('2 × 5.00 at 15 % collected in cash on the open shift: 11.50, stored, reported, closed', async () => {
    addShift(sqlite(), 'shift-9', 'open', '2026-01-01T08:00:00.000Z', 7)
    await openNote()
    expect(text('debit-line')).toContain('السعر الأصلي: 10.00 ر.س · الكمية الأصلية: 2 · الضريبة: 15%')
    await enter(0, '2', '0')
    expect(find('debit-confirm').attributes('disabled')).toBeDefined()
    await enter(0, '2', '5')
    expect(text('debit-totals')).toContain('10.00 ر.س')
    expect(text('debit-totals')).toContain('1.50 ر.س')
    expect(text('debit-total')).toBe('11.50 ر.س')
    await find('debit-reason').setValue('  فرق سعر  ')
    await click('debit-confirm')

    expect(dialog.emitted('close')).toHaveLength(1)
    const [[committed]] = dialog.emitted('committed') as [[Record<string, any>]]
    expect(committed).toMatchObject({ print_error: null, debit_note: { reference_no: 'DBN-000001', grand_total: 11.5, payment_method: 'cash', provider: null, reason: 'فرق سعر' } })
    expect(committed.debit_note.payment_reference).toMatch(/^DBN-\d{13}$/)
    expect(t.rows('SELECT shift_id, type, amount FROM cash_movements')).toEqual([{ shift_id: 'shift-9', type: 'sale', amount: 11.5 }])
  })

  test('cash without an open shift is refused and stores nothing; a quantity above the sale line is the service\'s refusal', async () => {
    await openNote()
    await enter(1, '-3', '5')
    expect((dialog.findAll('[data-test="stepper-input"]')[2].element as HTMLInputElement).value).toBe('0')
    await enter(1, '12', '5')
    await find('debit-reason').setValue('تصحيح')
    await click('debit-confirm')
    expect(text('debit-error')).toBe('لا توجد وردية مفتوحة لتحصيل الإشعار المدين نقدًا')
    addShift(sqlite(), 'shift-1')
    await click('debit-confirm')
    expect(text('debit-error')).toBe('كمية الإشعار المدين للصنف كعك أكبر من الكمية الأصلية')
    expect(t.count('debit_notes') + t.count('cash_movements')).toBe(0)
    expect(dialog.emitted('committed')).toBeUndefined()
  })

  test('off Android the card button is disabled with its hint', async () => {
    await openNote(false)
    expect(find('debit-method-card').attributes('disabled')).toBeDefined()
    expect(text('debit-android-hint')).toBe('ZELVORA Pay متاح من تطبيق Android فقط.')
  })

  test.each([
    ['approved in any case', { success: true, status: 'Approved', transaction_id: 'T-1' }, null, 'T-1'],
    ['with an empty status', { success: true, reference_id: 'R-1' }, null, 'R-1'],
    ['with another status', { success: true, transaction_status: ' DECLINED ' }, 'لم تتم الموافقة على العملية: declined', null],
    ['refused with its message', { success: false, message: 'البطاقة مرفوضة' }, 'البطاقة مرفوضة', null],
    ['refused without one', { success: false }, 'لم يتم اعتماد عملية الدفع', null],
  ])('on Android a card collection %s', async (_case, result, refusal, reference) => {
    env().shell.handle('plugin:nearpay|purchase', () => result)
    await openNote(true)
    await enter(0, '2', '5')
    await find('debit-reason').setValue('تصحيح')
    await click('debit-method-card')
    await click('debit-confirm')
    const call = env().shell.calls.find((c) => c.name === 'plugin:nearpay|purchase')!
    expect(call.args).toMatchObject({ amount: 1150, reference: expect.stringMatching(/^DBN-\d{13}$/) })
    if (refusal) {
      expect(text('debit-error')).toBe(refusal)
      expect(t.count('debit_notes')).toBe(0)
      return
    }
    const [[committed]] = dialog.emitted('committed') as [[Record<string, any>]]
    expect(committed.debit_note).toMatchObject({
      payment_method: 'card',
      provider: 'nearpay',
      payment_reference: reference,
      payment_data: JSON.stringify(result),
    })
    expect(t.count('cash_movements')).toBe(0)
  })
})
