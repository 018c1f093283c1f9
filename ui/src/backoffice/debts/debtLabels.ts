// The catalogue keys of a debt's direction, status and payment method.

const STATUS: Record<string, string> = {
  open: 'debts.statusOpen',
  partial: 'debts.statusPartial',
  paid: 'debts.statusPaid',
  cancelled: 'debts.statusCancelled',
}

const METHOD: Record<string, string> = {
  cash: 'debts.paymentCash',
  bank: 'debts.paymentBank',
  card: 'debts.paymentCard',
  other: 'debts.paymentOther',
}

export function directionKey(direction: string): string {
  return direction === 'payable' ? 'debts.payable' : 'debts.receivable'
}

/** Null for a status the page shows as it is. */
export function debtStatusKey(status: string): string | null {
  return STATUS[status] ?? null
}

/** Null for a method the page shows as it is. */
export function paymentMethodKey(method: string | null): string | null {
  return method ? (METHOD[method] ?? null) : null
}
