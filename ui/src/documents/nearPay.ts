// Card refunds and card collections through the NearPay plugin. The plugin exists only on
// Android devices; on this build the dialogs refuse before any call (the platform test).
import { invokeCommand } from '../bridge'
import { asRecord, newLocalId, trimOrNull, type JsonRecord } from '../data/values'
import { FrameError, errorText } from '../frame/messages'

/** The plugin's status of a result: `transaction_status`, else `status`, trimmed and lower-cased. */
function resultStatus(result: JsonRecord): string {
  return String(result.transaction_status ?? result.status ?? '').trim().toLowerCase()
}

const halalas = (amount: number) => Math.round(amount * 100)

export interface CardRefund {
  result: JsonRecord
  reference: string
  amount_halalas: number
}

/**
 * Refunds `total` of a sale paid by NearPay card. Fails with a catalogue refusal of the return
 * dialog when not on Android, without the original payment's intent, or when not approved.
 */
export async function refundNearPaySale(salePayload: JsonRecord, total: number, isAndroid: boolean): Promise<CardRefund> {
  const intentId = trimOrNull(asRecord(salePayload.nearpay)?.intent_id)
  if (!isAndroid) throw new FrameError('returnModal.zelvoraPayRefundAndroidOnly')
  if (intentId === null) throw new FrameError('returnModal.originalZelvoraPayTransactionMissing')
  const refundUuid = newLocalId()
  const reference = `ZELVORA-RETURN-${Date.now()}`
  const amount = halalas(total)
  if (!isAndroid) throw new FrameError('returnModal.zelvoraPayAndroidOnly')
  if (intentId === null) throw new FrameError('returnModal.originalIntentMissing')
  if (!(amount > 0)) throw new FrameError('returnModal.invalidZelvoraPayRefundAmount')
  const result = asRecord(await invokeCommand('plugin:nearpay|refund', { intentId, refundUuid, reference, amount })) ?? {}
  if (result.success !== true) throw new FrameError('returnModal.refundNotApproved')
  const status = resultStatus(result)
  if (status !== '' && status !== 'approved') throw new FrameError('returnModal.returnNotApproved', { p1: status })
  return { result, reference, amount_halalas: amount }
}

/**
 * Collects `total` by NearPay card under `reference`. Fails with a catalogue refusal of the
 * debit-note dialog, or with the plugin's own failure text.
 */
export async function collectNearPay(total: number, reference: string, isAndroid: boolean): Promise<JsonRecord> {
  if (!isAndroid) throw new FrameError('debitNoteModal.androidOnly')
  const amount = halalas(total)
  if (!Number.isFinite(amount) || amount <= 0) throw new FrameError('debitNoteModal.invalidDebitAmount')
  try {
    const result = asRecord(await invokeCommand('plugin:nearpay|purchase', { amount, reference })) ?? {}
    if (result.success !== true) {
      const message = trimOrNull(result.message)
      throw message ? new Error(message) : new FrameError('debitNoteModal.paymentNotApproved')
    }
    const status = resultStatus(result)
    if (status !== '' && status !== 'approved') throw new FrameError('debitNoteModal.transactionNotApproved', { p1: status })
    return result
  } catch (failure) {
    if (failure instanceof FrameError) throw failure
    const text = errorText(failure)
    throw text.trim() !== '' ? new Error(text) : new FrameError('debitNoteModal.collectionFailed')
  }
}

/** The refund record a return receipt prints. */
export function refundCardData(refund: CardRefund): JsonRecord {
  const r = refund.result
  return {
    status: r.status ?? r.transaction_status ?? 'approved',
    amount_halalas: r.amount_halalas ?? refund.amount_halalas,
    rrn: r.rrn,
    stan: r.stan,
    approval_code: r.approval_code,
    card_scheme: r.card_scheme,
    masked_pan: r.masked_pan,
    entry_mode: r.entry_mode,
    transaction_id: r.transaction_id,
    intent_id: r.intent_id ?? r.refund_intent_id,
    reference: refund.reference ?? r.reference,
    customer_reference_number: r.customer_reference_number ?? r.reference_id,
  }
}
