// The text direction a page or layout sets on itself, following the current language at once.
import { computed, type ComputedRef } from 'vue'
import { appI18n, textDirection } from './appI18n'

export function useTextDirection(): ComputedRef<'rtl' | 'ltr'> {
  return computed(() => textDirection(appI18n.global.locale.value === 'en' ? 'en' : 'ar'))
}
