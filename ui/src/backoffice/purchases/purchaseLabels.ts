// The catalogue keys of a purchase's two statuses; null for a value the page shows as it is.

const PAYMENT: Record<string, string> = {
  paid: 'purchases.paid',
  partial: 'purchases.partial',
  unpaid: 'purchases.unpaid',
}

const RECEIVING: Record<string, string> = {
  received: 'purchases.received',
  pending: 'purchases.pending',
  cancelled: 'purchases.cancelled',
}

export function paymentStatusKey(status: string): string | null {
  return PAYMENT[status] ?? null
}

export function purchaseStatusKey(status: string): string | null {
  return RECEIVING[status] ?? null
}
