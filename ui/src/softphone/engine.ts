// The softphone commands of the shell, typed. Failures reject with the command's own text.
import { invokeCommand, listenEvent, type UnlistenFn } from '../bridge'

export interface SoftphoneStatus {
  initialized: boolean
  engine: string
  sip_connected: boolean
  message: string
}

export interface SipRegistrationStatus {
  line_id: number
  registered: boolean
  registering: boolean
  status_code: number
  status_text: string
  message: string
}

export interface SipCallStatus {
  line_id: number
  call_id: number
  active: boolean
  connected: boolean
  state_code: number
  state_text: string
  last_status_code: number
  last_status_text: string
  media_active: boolean
  duration_seconds: number
  message: string
}

export interface MakeCallResult {
  line_id: number
  call_id: number
  destination: string
  message: string
}

export interface IncomingCallEvent {
  line_id: number
  pjsua_call_id: number
  caller_number: string
  line_number: string
}

export interface CallEndedEvent {
  line_id: number
  pjsua_call_id: number
  status_code: number
  status_text: string
}

export const INCOMING_CALL_EVENT = 'softphone://incoming-call'
export const CALL_ENDED_EVENT = 'softphone://call-ended'

export const softphoneStatus = () => invokeCommand<SoftphoneStatus>('softphone_status')
export const startSoftphone = () => invokeCommand<SoftphoneStatus>('softphone_start')
export const stopSoftphone = () => invokeCommand<SoftphoneStatus>('softphone_stop')

export interface LineRegistration {
  lineId: number
  username: string
  password: string
  host: string
  port: number
}

export const registerLine = (account: LineRegistration) =>
  invokeCommand<SipRegistrationStatus>('softphone_register', { ...account })
export const unregisterLine = (lineId: number) => invokeCommand<null>('softphone_unregister', { lineId })
export const registrationStatus = (lineId: number) =>
  invokeCommand<SipRegistrationStatus>('softphone_registration_status', { lineId })

export const makeCall = (lineId: number, destination: string) =>
  invokeCommand<MakeCallResult>('softphone_make_call', { lineId, destination })
export const endCall = (lineId: number) => invokeCommand<null>('softphone_end_call', { lineId })
export const callStatus = (lineId: number) => invokeCommand<SipCallStatus>('softphone_call_status', { lineId })
export const answerCall = (lineId: number) => invokeCommand<null>('softphone_answer', { lineId })
export const rejectCall = (lineId: number) => invokeCommand<null>('softphone_reject', { lineId })

export const testIncomingCall = (lineId: number, callerNumber: string, lineNumber: string) =>
  invokeCommand<null>('softphone_test_incoming', { callerNumber, lineNumber, lineId })

export const onIncomingCall = (handler: (call: IncomingCallEvent) => void): Promise<UnlistenFn> =>
  listenEvent<IncomingCallEvent>(INCOMING_CALL_EVENT, (event) => handler(event.payload))
export const onCallEnded = (handler: (end: CallEndedEvent) => void): Promise<UnlistenFn> =>
  listenEvent<CallEndedEvent>(CALL_ENDED_EVENT, (event) => handler(event.payload))
