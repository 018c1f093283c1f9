// Receipt printing: printer settings, receipt pictures, ESC/POS raster jobs and the print flows.
export * from './printerSettings'
export * from './printerPanelData'
export * from './receiptTypes'
export {
  receiptLayoutFor,
  formatMoney,
  paymentMethodLabel,
  formatReceiptDate,
  wrapText,
  cardDataLine,
  type ReceiptLayout,
} from './receiptFormat'
export { renderSaleReceipt } from './saleReceipt'
export { renderReturnReceipt } from './returnReceipt'
export { renderDebitNoteReceipt } from './debitNoteReceipt'
export {
  encodeRaster,
  canvasToEscPosRaster,
  CASH_DRAWER_PULSE,
  RECEIPT_LINE_FEEDS,
  type RasterPicture,
  type RasterPixels,
} from './escPosRaster'
export {
  sendRawToPrinter,
  sendRawToSunmiPrinter,
  copiesToPrint,
  printSaleReceipt,
  printReturnReceipt,
  printDebitNoteReceipt,
  openCashDrawer,
  printSaleThenOpenDrawer,
} from './printFlows'
export { testPrintReceipt, TEST_PRINT_OPTIONS } from './testPrintReceipt'
export { default as PrinterSettingsPanel } from './components/PrinterSettingsPanel.vue'
