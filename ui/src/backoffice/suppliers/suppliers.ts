// Suppliers: added and switched between active and inactive, never edited or deleted. The
// purchases page offers every supplier, active or not. No audit rows.
import { getDatabase } from '../../data/database'
import { nowIso } from '../../data/values'
import { FrameError } from '../../frame/messages'

export interface SupplierRecord {
  id: number
  name: string
  company_name: string | null
  phone: string | null
  email: string | null
  tax_number: string | null
  address: string | null
  notes: string | null
  is_active: number
  created_at: string
  updated_at: string
}

export interface SupplierForm {
  name: string
  company_name: string
  phone: string
  email: string
  tax_number: string
  address: string
  notes: string
}

export function emptySupplierForm(): SupplierForm {
  return { name: '', company_name: '', phone: '', email: '', tax_number: '', address: '', notes: '' }
}

/** Active suppliers first, each group by name. */
export async function listSuppliers(): Promise<SupplierRecord[]> {
  const db = await getDatabase()
  return db.select<SupplierRecord>('SELECT * FROM suppliers ORDER BY is_active DESC, name ASC')
}

/**
 * Adds an active supplier: the name trimmed (FrameError suppliers.nameRequired when empty), the
 * other fields as typed, or null when empty. Names need not be unique.
 */
export async function addSupplier(form: SupplierForm): Promise<void> {
  const name = form.name.trim()
  if (name === '') throw new FrameError('suppliers.nameRequired')
  const asTyped = (value: string) => (value === '' ? null : value)
  const at = nowIso()
  const db = await getDatabase()
  await db.execute(
    `INSERT INTO suppliers (name, company_name, phone, email, tax_number, address, notes, is_active, created_at, updated_at)
     VALUES (?, ?, ?, ?, ?, ?, ?, 1, ?, ?)`,
    [name, asTyped(form.company_name), asTyped(form.phone), asTyped(form.email), asTyped(form.tax_number),
      asTyped(form.address), asTyped(form.notes), at, at],
  )
}

/** Switches a supplier: an inactive one becomes active, any other inactive. */
export async function toggleSupplier(supplier: Pick<SupplierRecord, 'id' | 'is_active'>): Promise<void> {
  const db = await getDatabase()
  await db.execute('UPDATE suppliers SET is_active = ?, updated_at = ? WHERE id = ?', [
    Number(supplier.is_active) === 0 ? 1 : 0,
    nowIso(),
    supplier.id,
  ])
}
