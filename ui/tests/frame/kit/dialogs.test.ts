import { afterEach, describe, expect, it } from 'vitest'
import { defineComponent, h, ref } from 'vue'
import { flushPromises, mount, type VueWrapper } from '@vue/test-utils'
import { appI18n } from '../../../src/frame/i18n/appI18n'
import PageDialog from '../../../src/frame/kit/PageDialog.vue'
import ConfirmDialog from '../../../src/frame/kit/ConfirmDialog.vue'
import DialogActions from '../../../src/frame/kit/DialogActions.vue'

const mounted: VueWrapper[] = []
afterEach(() => {
  for (const w of mounted.splice(0)) w.unmount()
  document.body.innerHTML = ''
})

function open(props: Record<string, unknown> = {}, body = () => [h('input', { name: 'first' }), h('button', 'last')]) {
  const w = mount(PageDialog, {
    props: { title: 'عنوان', closeLabel: 'إغلاق', ...props },
    slots: { default: body },
    attachTo: document.body,
    global: { plugins: [appI18n] },
  })
  mounted.push(w)
  return w
}

const press = (key: string, shiftKey = false) =>
  document.dispatchEvent(new KeyboardEvent('keydown', { key, shiftKey, bubbles: true }))

describe('page dialog', () => {
  it('closes on Escape, the close button and a click outside, but not while busy', async () => {
    const idle = open()
    press('Escape')
    await idle.find('[data-test="dialog-close"]').trigger('click')
    await idle.find('.z-dialog-backdrop').trigger('click')
    await idle.find('.z-dialog').trigger('click')
    expect(idle.emitted('close')).toHaveLength(3)
    idle.unmount()
    mounted.pop()

    const busy = open({ busy: true })
    press('Escape')
    await busy.find('.z-dialog-backdrop').trigger('click')
    expect(busy.emitted('close')).toBeUndefined()
    expect(busy.find('[data-test="dialog-close"]').attributes('disabled')).toBeDefined()
  })

  it('answers Escape only in the topmost of two dialogs', async () => {
    const below = open({ title: 'الأول' })
    const above = open({ title: 'الثاني' })
    press('Escape')
    expect(above.emitted('close')).toHaveLength(1)
    expect(below.emitted('close')).toBeUndefined()
    above.unmount()
    mounted.splice(mounted.indexOf(above), 1)
    press('Escape')
    expect(below.emitted('close')).toHaveLength(1)
  })

  it('leaves Escape to the page when the page closes the dialog itself, also under a dialog that answers it', () => {
    const own = open({ pageEscape: true })
    const escape = () => new KeyboardEvent('keydown', { key: 'Escape', bubbles: true, cancelable: true })
    const first = escape()
    document.dispatchEvent(first)
    expect([own.emitted('close'), first.defaultPrevented]).toEqual([undefined, false])

    const above = open({ title: 'الثاني' })
    const second = escape()
    document.dispatchEvent(second)
    expect([above.emitted('close'), own.emitted('close'), second.defaultPrevented]).toEqual([[[]], undefined, true])
  })

  it('takes focus, keeps Tab inside and gives focus back when it closes', async () => {
    const opener = document.createElement('button')
    document.body.append(opener)
    opener.focus()
    const w = open()
    expect(document.activeElement?.getAttribute('name')).toBe('first')
    const last = w.findAll('button').at(-1)!.element as HTMLElement
    last.focus()
    press('Tab')
    expect(document.activeElement).toBe(w.find('[data-test="dialog-close"]').element)
    press('Tab', true)
    expect(document.activeElement).toBe(last)
    w.unmount()
    mounted.pop()
    expect(document.activeElement).toBe(opener)
  })

  it('follows the language unless it is given its own direction', async () => {
    appI18n.global.locale.value = 'en'
    try {
      expect(open().find('.z-dialog-backdrop').attributes('dir')).toBe('ltr')
      expect(open({ dir: 'rtl' }).find('.z-dialog-backdrop').attributes('dir')).toBe('rtl')
    } finally {
      appI18n.global.locale.value = 'ar'
    }
  })

  it('names itself by its title for assistive tools', () => {
    const w = open({ role: 'alertdialog' })
    const box = w.find('.z-dialog')
    expect(box.attributes('role')).toBe('alertdialog')
    expect(box.attributes('aria-modal')).toBe('true')
    expect(document.getElementById(box.attributes('aria-labelledby')!)?.textContent).toBe('عنوان')
  })
})

describe('confirmation dialog', () => {
  const Host = defineComponent({
    setup() {
      const busy = ref(false)
      const answers = ref<string[]>([])
      return () => [
        h('output', answers.value.join(',')),
        h(
          ConfirmDialog,
          {
            title: 'حذف المستخدم',
            confirmLabel: 'حذف',
            busyLabel: 'جاري الحذف...',
            cancelLabel: 'إلغاء',
            busy: busy.value,
            onConfirm: () => {
              answers.value.push('confirm')
              busy.value = true
            },
            onClose: () => answers.value.push('close'),
          },
          () => h('p', 'هل تريد حذف سارة ؟'),
        ),
      ]
    },
  })

  it('starts on cancel, confirms, then shows its busy label and refuses to close', async () => {
    const w = mount(Host, { attachTo: document.body, global: { plugins: [appI18n] } })
    mounted.push(w)
    expect(document.activeElement).toBe(w.find('[data-test="confirm-cancel"]').element)
    await w.find('[data-test="confirm-accept"]').trigger('click')
    await flushPromises()
    expect(w.find('[data-test="confirm-accept"]').text()).toBe('جاري الحذف...')
    press('Escape')
    await w.find('[data-test="confirm-cancel"]').trigger('click')
    await w.find('.z-dialog-backdrop').trigger('click')
    expect(w.find('output').text()).toBe('confirm')
    expect(w.text()).toContain('هل تريد حذف سارة ؟')
    expect(w.findAll('button').every((b) => b.attributes('disabled') !== undefined)).toBe(true)
  })
})

describe('dialog actions', () => {
  it('submits the form it stands in, cancels, and locks both while busy', async () => {
    const submitted: string[] = []
    const Host = defineComponent({
      setup() {
        const busy = ref(false)
        return () =>
          h('form', { onSubmit: (e: Event) => (e.preventDefault(), submitted.push('submit'), (busy.value = true)) }, [
            h(DialogActions, {
              busy: busy.value,
              cancelLabel: 'إلغاء',
              submitLabel: 'حفظ',
              busyLabel: 'جاري الحفظ...',
              submitTest: 'save',
              onCancel: () => submitted.push('cancel'),
            }),
          ])
      },
    })
    const w = mount(Host, { attachTo: document.body })
    mounted.push(w)
    await w.findAll('button')[0].trigger('click')
    await w.find('form').trigger('submit')
    expect(submitted).toEqual(['cancel', 'submit'])
    expect(w.find('[data-test="save"]').text()).toBe('جاري الحفظ...')
    expect(w.findAll('button').every((b) => b.attributes('disabled') !== undefined)).toBe(true)
  })
})
