// The softphone page's state: the engine, the lines with what each one is doing, and the work
// behind every button. Nothing here is stored: a typed SIP password stays in this memory only,
// goes to the engine when its line registers, and is forgotten once the line is registered.
import { onBeforeUnmount, reactive, ref } from 'vue'
import {
  callStatus,
  endCall,
  makeCall,
  registerLine,
  registrationStatus,
  softphoneStatus,
  startSoftphone,
  stopSoftphone,
  unregisterLine,
  type SipCallStatus,
  type SipRegistrationStatus,
  type SoftphoneStatus,
} from './engine'
import { isInCall } from './labels'
import { DEFAULT_SIP_PORT, ensureSoftphoneTables, listPhoneLines, type PhoneLine } from './phoneLines'
import { EXAMPLE_DESTINATION, PUBLIC_SIP_DOMAIN } from './publicService'

export const REGISTRATION_ROUNDS = 20
export const REGISTRATION_WAIT_MS = 600
export const CALL_POLL_MS = 500
export const END_SETTLE_MS = 200

export const ENGINE_START_FAILED = 'فشل تشغيل تكامل الاتصالات'
export const ENGINE_NOT_RUNNING = 'تعذر تشغيل تكامل الاتصالات'
export const PASSWORD_NEEDED = 'أدخل كلمة مرور حساب SIP'
export const REGISTER_FIRST = 'اتصل بحساب أو بوابة SIP أولًا'
export const DESTINATION_NEEDED = 'أدخل الرقم أو عنوان SIP المطلوب'

export interface LineState {
  password: string
  showPassword: boolean
  registering: boolean
  registrationError: string
  registration: SipRegistrationStatus | null
  destination: string
  call: SipCallStatus | null
  callBusy: boolean
  callError: string
}

const newLineState = (): LineState => ({
  password: '',
  showPassword: false,
  registering: false,
  registrationError: '',
  registration: null,
  destination: '',
  call: null,
  callBusy: false,
  callError: '',
})

// A command's rejection is its text; the page's own errors read "Error: …".
const failureText = (error: unknown): string => String(error ?? '')

const sleep = (ms: number) => new Promise<void>((done) => setTimeout(done, ms))

// The status the page shows at once after a call is placed, before the first poll answers.
function callingStatus(lineId: number, callId: number): SipCallStatus {
  return {
    line_id: lineId,
    call_id: callId,
    active: true,
    connected: false,
    state_code: 0,
    state_text: 'CALLING',
    last_status_code: 0,
    last_status_text: '',
    media_active: false,
    duration_seconds: 0,
    message: 'جاري الاتصال...',
  }
}

export function useSoftphone() {
  const lines = ref<PhoneLine[]>([])
  const states = reactive<Record<number, LineState>>({})
  const engine = reactive({ status: null as SoftphoneStatus | null, busy: false, error: '' })
  // One pending poll per line; a line's generation moves on whenever its polling is cancelled,
  // so a round still waiting for its answer schedules nothing after that.
  const timers = new Map<number, ReturnType<typeof setTimeout>>()
  const generations = new Map<number, number>()
  let left = false

  const stateOf = (lineId: number): LineState => (states[lineId] ??= newLineState())
  const engineRuns = () => engine.status?.initialized === true

  function cancelPolling(lineId: number): void {
    const timer = timers.get(lineId)
    if (timer !== undefined) clearTimeout(timer)
    timers.delete(lineId)
    generations.set(lineId, (generations.get(lineId) ?? 0) + 1)
  }

  // Every line that ever polled, so a round still waiting for its answer stops too.
  function cancelAllPolling(): void {
    for (const lineId of [...generations.keys()]) cancelPolling(lineId)
  }

  function pollCall(lineId: number): void {
    cancelPolling(lineId)
    const generation = generations.get(lineId)
    const round = async () => {
      timers.delete(lineId)
      const state = stateOf(lineId)
      try {
        const status = await callStatus(lineId)
        if (generations.get(lineId) !== generation) return
        state.call = status
        if (status.call_id < 0 || !isInCall(status) || left) return
        timers.set(lineId, setTimeout(round, CALL_POLL_MS))
      } catch (error) {
        if (generations.get(lineId) === generation) state.callError = failureText(error)
      }
    }
    void round()
  }

  async function readEngine(): Promise<void> {
    engine.status = await softphoneStatus()
  }

  // What a running engine already knows of each line: its registration and a call under way.
  async function pickUpLines(): Promise<void> {
    for (const line of lines.value) {
      const state = stateOf(line.id)
      try {
        state.registration = await registrationStatus(line.id)
      } catch {
        // the line shows as not registered
      }
      try {
        const status = await callStatus(line.id)
        if (status.call_id >= 0) {
          state.call = status
          if (isInCall(status)) pollCall(line.id)
        }
      } catch {
        // no call shown
      }
    }
  }

  async function load(): Promise<void> {
    await ensureSoftphoneTables()
    lines.value = await listPhoneLines()
    for (const line of lines.value) {
      const state = stateOf(line.id)
      if (state.destination === '' && line.sip_host === PUBLIC_SIP_DOMAIN) state.destination = EXAMPLE_DESTINATION
    }
    try {
      await readEngine()
    } catch (error) {
      console.error('Failed to load SIP status:', error)
      engine.status = null
    }
    if (engineRuns()) await pickUpLines()
  }

  async function startEngine(): Promise<void> {
    if (engine.busy) return
    engine.busy = true
    engine.error = ''
    try {
      engine.status = await startSoftphone()
    } catch (error) {
      engine.error = failureText(error) || ENGINE_START_FAILED
      await readEngine().catch(() => undefined)
    } finally {
      engine.busy = false
    }
  }

  async function ensureEngine(): Promise<void> {
    await readEngine()
    if (!engineRuns()) await startEngine()
    if (!engineRuns()) throw new Error(ENGINE_NOT_RUNNING)
  }

  async function stopEngine(): Promise<void> {
    if (engine.busy) return
    engine.busy = true
    cancelAllPolling()
    try {
      await stopSoftphone()
      for (const state of Object.values(states)) {
        state.registration = null
        state.call = null
        state.password = ''
      }
      await readEngine()
    } catch (error) {
      engine.error = failureText(error)
    } finally {
      engine.busy = false
    }
  }

  async function waitForRegistration(lineId: number, state: LineState): Promise<void> {
    for (let round = 0; round < REGISTRATION_ROUNDS && !left; round++) {
      await sleep(REGISTRATION_WAIT_MS)
      const status = await registrationStatus(lineId)
      state.registration = status
      if (status.registered || (!status.registering && status.status_code >= 200)) return
    }
  }

  async function register(line: PhoneLine): Promise<void> {
    const state = stateOf(line.id)
    const password = state.password.trim()
    if (password === '') {
      state.registrationError = PASSWORD_NEEDED
      return
    }
    if (!line.sip_host || !line.sip_username) return
    state.registering = true
    state.registrationError = ''
    try {
      await ensureEngine()
      state.registration = await registerLine({
        lineId: line.id,
        username: line.sip_username,
        password,
        host: line.sip_host,
        port: line.sip_port || DEFAULT_SIP_PORT,
      })
      await waitForRegistration(line.id, state)
      if (state.registration?.registered) state.password = ''
    } catch (error) {
      state.registrationError = failureText(error)
    } finally {
      state.registering = false
    }
  }

  async function disconnect(line: PhoneLine): Promise<void> {
    const state = stateOf(line.id)
    try {
      await unregisterLine(line.id)
      state.registration = null
    } catch (error) {
      state.registrationError = failureText(error)
    }
  }

  async function dial(line: PhoneLine): Promise<void> {
    const state = stateOf(line.id)
    if (!state.registration?.registered) {
      state.callError = REGISTER_FIRST
      return
    }
    const destination = state.destination.trim()
    if (destination === '') {
      state.callError = DESTINATION_NEEDED
      return
    }
    state.callBusy = true
    state.callError = ''
    try {
      const made = await makeCall(line.id, destination)
      state.call = callingStatus(line.id, made.call_id)
      pollCall(line.id)
    } catch (error) {
      state.callError = failureText(error)
    } finally {
      state.callBusy = false
    }
  }

  async function hangUp(line: PhoneLine): Promise<void> {
    const state = stateOf(line.id)
    state.callBusy = true
    try {
      await endCall(line.id)
      cancelPolling(line.id)
      await sleep(END_SETTLE_MS)
      try {
        state.call = await callStatus(line.id)
      } catch {
        // the last status stays on screen
      }
    } catch (error) {
      state.callError = failureText(error)
    } finally {
      state.callBusy = false
    }
  }

  /** Keeps the password typed with a new line for its first registration. */
  function rememberPassword(lineId: number, password: string): void {
    stateOf(lineId).password = password
  }

  onBeforeUnmount(() => {
    left = true
    cancelAllPolling()
  })

  return { lines, states, engine, stateOf, engineRuns, load, startEngine, stopEngine, register, disconnect, dial, hangUp, rememberPassword }
}
