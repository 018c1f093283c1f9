// The whole page, as the program ships it, with its sale and reporting services reachable from
// an end-to-end test (the sale screen that calls them is not there yet). Built by that test only.
import '../../../src/main'
import { createLocalSale, getLocalSale, type CreateSaleRequest } from '../../../src/pos'
import { submitSaleToZatca } from '../../../src/documents'

export interface PageServices {
  createLocalSale(request: CreateSaleRequest): Promise<string>
  submitSaleToZatca(saleId: string): Promise<boolean>
  getLocalSale: typeof getLocalSale
}

declare global {
  interface Window {
    __zatcaE2e?: PageServices
  }
}

window.__zatcaE2e = { createLocalSale, submitSaleToZatca, getLocalSale }
