// The public SIP service the engine knows by name (its accounts go through the service's proxy);
// a line on it gets a destination to try already filled in.
export const PUBLIC_SIP_DOMAIN = 'sip.zelvora.sa'
export const EXAMPLE_DESTINATION = '100@sip.zelvora.sa'

// What the add form suggests for a line's number, and the caller of the overlay's test call.
export const EXAMPLE_LINE_NUMBER = '0112345678'
export const TEST_CALLER_NUMBER = '0551234567'
