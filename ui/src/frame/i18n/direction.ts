// The text direction a page or layout sets on itself, following the current language at once.
import { computed, type ComputedRef } from 'vue'
import { textDirection } from './appI18n'

export function useTextDirection(): ComputedRef<'rtl' | 'ltr'> {
  return computed(() => textDirection())
}
