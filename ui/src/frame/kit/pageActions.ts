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
//
// `usePageActions(rule, { clearAfterMs: 4000 })` gives lines that clear themselves that long after
// a message was shown, unless another message replaced it meanwhile.
import { computed, getCurrentScope, onScopeDispose, reactive, ref, toRaw, type Ref } from 'vue'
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
  /**
   * What a start asked for while this action runs does: refused (default), or remembered and run
   * once after the running one ends, with the latest arguments. For loads, so that the list
   * asked for after a change or a new filter is the one shown.
   */
  whileBusy?: 'refuse' | 'again'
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

export interface PageActionsOptions {
  /** Each shown message clears itself this many milliseconds later, unless replaced meanwhile. */
  clearAfterMs?: number
}

export function usePageActions(toMessage: FailureToMessage = shownMessage, lines: PageActionsOptions = {}): PageActions {
  const error = ref<ShownMessage | null>(null)
  const success = ref<ShownMessage | null>(null)
  const running = ref(0)
  const timers = new Set<ReturnType<typeof setTimeout>>()

  function show(line: Ref<ShownMessage | null>, message: ShownMessage): void {
    line.value = message
    const ms = lines.clearAfterMs
    if (ms === undefined) return
    const timer = setTimeout(() => {
      timers.delete(timer)
      if (toRaw(line.value) === message) line.value = null
    }, ms)
    timers.add(timer)
  }
  if (getCurrentScope()) {
    onScopeDispose(() => {
      for (const timer of timers) clearTimeout(timer)
      timers.clear()
    })
  }

  function clear(): void {
    error.value = null
    success.value = null
  }

  function action<A extends unknown[], R>(work: (...args: A) => Promise<R>, options: ActionOptions<R>): PageAction<A> {
    const busy = ref(false)
    const exclusive = options.exclusive ?? true
    let current: Promise<boolean> | null = null
    let again: { args: A; done: Promise<boolean> } | null = null

    // The one start remembered while the action runs: the latest arguments, run after it.
    function runAgain(args: A): Promise<boolean> {
      if (again) {
        again.args = args
        return again.done
      }
      const queued: { args: A; done: Promise<boolean> } = {
        args,
        done: current!.then((): Promise<boolean> => {
          again = null
          return run(...queued.args)
        }),
      }
      again = queued
      return queued.done
    }

    async function attempt(args: A): Promise<boolean> {
      busy.value = true
      if (exclusive) running.value++
      const clears = options.clears ?? 'both'
      if (clears !== 'none') error.value = null
      if (clears === 'both') success.value = null
      try {
        const result = await work(...args)
        const done = options.done
        if (done !== undefined) show(success, typeof done === 'string' ? { key: done } : done(result))
        return true
      } catch (failure) {
        show(error, toMessage(failure, options.failed))
        if (options.log) console.error(options.log, failure)
        return false
      } finally {
        busy.value = false
        if (exclusive) running.value--
      }
    }

    function run(...args: A): Promise<boolean> {
      if (busy.value && options.whileBusy === 'again') return runAgain(args)
      if (busy.value || (exclusive && running.value > 0)) return Promise.resolve(false)
      const started = attempt(args)
      current = started
      return started
    }
    return reactive({ busy, run }) as PageAction<A>
  }

  return reactive({
    error,
    success,
    busy: computed(() => running.value > 0),
    clear,
    fail: (message: string | ShownMessage) => show(error, asMessage(message)),
    succeed: (message: string | ShownMessage) => show(success, asMessage(message)),
    action,
  }) as PageActions
}
