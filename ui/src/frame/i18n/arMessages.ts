import { assemble, type Messages } from './catalogues'

export const arMessages: Messages = assemble(import.meta.glob<{ default: Messages }>('./ar/*.ts', { eager: true }))
