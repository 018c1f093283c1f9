// Entry of the page. The catalogue module is loaded first, so the saved language has set the
// document's lang and dir before anything else runs.
import './frame/i18n/appI18n'
import './frame/styles/app.css'
import { bootstrapApp } from './frame/bootstrap'

void bootstrapApp()
