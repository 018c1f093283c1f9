// What the printing end-to-end test runs inside the real page: the printing module itself and the
// settings panel, mounted on the page the binary serves, over the page's own bridge.
import { createApp } from 'vue'
import { appI18n } from '../../../ui/src/frame/i18n/appI18n'
import { initializeDatabase } from '../../../ui/src/data'
import * as printing from '../../../ui/src/printing'
import PrinterSettingsPanel from '../../../ui/src/printing/components/PrinterSettingsPanel.vue'

function mountPrinterPanel(host: HTMLElement): void {
  createApp(PrinterSettingsPanel).use(appI18n).mount(host)
}

/** The raster of a picture drawn by the page, without sending it. */
async function renderedJob(kind: 'sale' | 'return' | 'debit', receipt: object, paperWidth: string): Promise<number[]> {
  const draw =
    kind === 'sale' ? printing.renderSaleReceipt : kind === 'return' ? printing.renderReturnReceipt : printing.renderDebitNoteReceipt
  return printing.canvasToEscPosRaster(await draw(receipt as never, paperWidth))
}

Object.assign(window, { zelvoraPrinting: { ...printing, initializeDatabase, mountPrinterPanel, renderedJob } })
