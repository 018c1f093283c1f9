import { assemble, type Messages } from './catalogues'

export const enMessages: Messages = assemble(import.meta.glob<{ default: Messages }>('./en/*.ts', { eager: true }))
