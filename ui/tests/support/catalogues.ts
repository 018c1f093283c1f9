// Mounted components switch language at once, as the page does once it has painted: both
// catalogues are in before any test runs.
import { loadCatalogue } from '../../src/frame/i18n/appI18n'

await Promise.all([loadCatalogue('ar'), loadCatalogue('en')])
