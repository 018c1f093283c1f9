// A page's (or a dialog's, or a section's) actions and its two message lines. Every action runs
// with a busy flag, clears the lines when it starts, shows its success message, and turns any
// failure into its shown text; `run` never rejects. Exclusive actions (the default) refuse to
// start while another exclusive action of the same page runs.
//
//   const page = usePageActions()
//   const save = page.action(() => updateThing(form.value), { failed: 'things.saveFailed', done: 'things.saved' })
//   <button :disabled="page.busy" @click="save.run()">{{ save.busy ? t('things.saving') : t('things.save') }}</button>
//   <MessageLine kind="error" :message="page.error" />
//
// Both are reactive objects: read `page.busy`, `save.busy`, `page.error` without `.value`.
import { computed, reactive, ref } from 'vue'
import { shownMessage, type ShownMessage } from '../messages'

/** How a failure becomes its shown message: `shownMessage` unless a page's rule differs. */
export type FailureToMessage = (error: unknown, fallbackKey: string) => ShownMessage

export interface ActionOptions<R> {
  /** The catalogue key shown when the failure carries no text of its own. */
  failed: string
  /** The success message: a catalogue key, or made from the result. */
  done?: string | ((result: R) => ShownMessage)
  /** Which lines the start clears: both (default), only the error line, or none. */
  clears?: 'both' | 'error' | 'none'
  /** Refuse to start while another exclusive action runs (default true). */
  exclusive?: boolean
  /** Logged to the console with the failure. */
  log?: string
}

export interface PageAction<A extends unknown[]> {
  readonly busy: boolean
  /** Runs the work; true when it succeeded, false when it failed or was refused. */
  run(...args: A): Promise<boolean>
}

export interface PageActions {
  readonly error: ShownMessage | null
  readonly success: ShownMessage | null
  /** An exclusive action runs. */
  readonly busy: boolean
  clear(): void
  /** Shows a refusal the page decided itself (a catalogue key, or a message). */
  fail(message: string | ShownMessage): void
  succeed(message: string | ShownMessage): void
  action<A extends unknown[], R>(work: (...args: A) => Promise<R>, options: ActionOptions<R>): PageAction<A>
}

const asMessage = (message: string | ShownMessage): ShownMessage =>
  typeof message === 'string' ? { key: message } : message

export function usePageActions(toMessage: FailureToMessage = shownMessage): PageActions {
  const error = ref<ShownMessage | null>(null)
  const success = ref<ShownMessage | null>(null)
  const running = ref(0)

  function clear(): void {
    error.value = null
    success.value = null
  }

  function action<A extends unknown[], R>(work: (...args: A) => Promise<R>, options: ActionOptions<R>): PageAction<A> {
    const busy = ref(false)
    const exclusive = options.exclusive ?? true
    async function run(...args: A): Promise<boolean> {
      if (busy.value || (exclusive && running.value > 0)) return false
      busy.value = true
      if (exclusive) running.value++
      const clears = options.clears ?? 'both'
      if (clears !== 'none') error.value = null
      if (clears === 'both') success.value = null
      try {
        const result = await work(...args)
        const done = options.done
        if (done !== undefined) success.value = typeof done === 'string' ? { key: done } : done(result)
        return true
      } catch (failure) {
        error.value = toMessage(failure, options.failed)
        if (options.log) console.error(options.log, failure)
        return false
      } finally {
        busy.value = false
        if (exclusive) running.value--
      }
    }
    return reactive({ busy, run }) as PageAction<A>
  }

  return reactive({
    error,
    success,
    busy: computed(() => running.value > 0),
    clear,
    fail: (message: string | ShownMessage) => {
      error.value = asMessage(message)
    },
    succeed: (message: string | ShownMessage) => {
      success.value = asMessage(message)
    },
    action,
  }) as PageActions
}
