// A fresh offline database behind the fake shell, with the loopback fake of the maker's ZATCA
// service as the shell's serverApiBase (its path dropped by the client, its port kept).
import type Database from 'better-sqlite3'
import { freshDatabase, type FreshDatabase } from '../support/database'
import { startZatcaFake, type ZatcaFake } from '../../../tests/fakes/zatcaApi.mjs'
import { hideConnectivityNotice } from '../../src/frame/connectivity'
import { registerZatcaDevice, type ZatcaRegistrationInput } from '../../src/documents'

export interface ZatcaEnv extends FreshDatabase {
  fake: ZatcaFake
  sqlite: Database.Database
  /** Every app_settings row whose key begins with zatca_, as key → value. */
  zatcaRows(): Record<string, string | null>
  dispose(): Promise<void>
}

export const IDENTITY: Omit<ZatcaRegistrationInput, 'otp'> = {
  business_name: 'مؤسسة الورد التجارية',
  tax_number: '310122393500003',
  commercial_registration: '1010010000',
  business_address: 'طريق الملك فهد',
  building_number: '1234',
  plot_identification: '5678',
  district: 'العليا',
  city: 'الرياض',
  postal_code: '12211',
  country: 'SA',
}

export async function zatcaEnv(): Promise<ZatcaEnv> {
  const fake = await startZatcaFake()
  const env = await freshDatabase()
  window.__ZELVORA__!.serverApiBase = `${fake.url}/api`
  hideConnectivityNotice()
  const sqlite = env.shell.sqlite()
  return {
    ...env,
    fake,
    sqlite,
    zatcaRows: () =>
      Object.fromEntries(
        (sqlite.prepare("SELECT key, value FROM app_settings WHERE key LIKE 'zatca%'").all() as Array<{ key: string; value: string | null }>).map(
          (row) => [row.key, row.value],
        ),
      ),
    async dispose() {
      await fake.close()
      env.shell.dispose()
    },
  }
}

/** Registers the device at the fake with a fixed OTP. */
export async function registerAtFake(otp = '123456'): Promise<void> {
  await registerZatcaDevice({ ...IDENTITY, otp })
}
