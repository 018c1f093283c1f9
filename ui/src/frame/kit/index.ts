// The page kit: what every page, dialog and section is built from. See ARCHITECTURE.md.
export { default as PageHeader } from './PageHeader.vue'
export { default as MessageLine } from './MessageLine.vue'
export { default as PageMessages } from './PageMessages.vue'
export { default as FormField } from './FormField.vue'
export { default as PageDialog } from './PageDialog.vue'
export { default as ConfirmDialog } from './ConfirmDialog.vue'
export { usePageActions, type ActionOptions, type FailureToMessage, type PageAction, type PageActions, type PageActionsOptions } from './pageActions'
