// The two triggers that keep a debt's running balance for any writer: the payment row and the
// new balance are one statement, so they cannot part even without a transaction. Amounts are
// stored unrounded but shown with 2 decimals: a remaining amount below half a halala (0.005)
// counts as paid, and a payment may exceed the remaining amount by less than that.
import { HALF_HALALA } from '../values'

export const DEBT_PAYMENT_TRIGGERS = {
  trg_debt_payments_validate_insert: `CREATE TRIGGER trg_debt_payments_validate_insert
    BEFORE INSERT ON debt_payments
    FOR EACH ROW
    BEGIN
      SELECT CASE
        WHEN NEW.amount IS NULL OR NEW.amount <= 0
          THEN RAISE(ABORT, 'مبلغ الدفعة غير صحيح')
        WHEN NOT EXISTS (SELECT 1 FROM debts WHERE id = NEW.debt_id)
          THEN RAISE(ABORT, 'الدين غير موجود')
        WHEN (SELECT status FROM debts WHERE id = NEW.debt_id) = 'cancelled'
          THEN RAISE(ABORT, 'لا يمكن إضافة دفعة لدين ملغي')
        WHEN (SELECT status = 'paid' OR remaining_amount < ${HALF_HALALA} FROM debts WHERE id = NEW.debt_id)
          THEN RAISE(ABORT, 'هذا الدين مسدد بالكامل')
        WHEN NEW.amount - (SELECT remaining_amount FROM debts WHERE id = NEW.debt_id) >= ${HALF_HALALA}
          THEN RAISE(ABORT, 'مبلغ الدفعة أكبر من المبلغ المتبقي')
      END;
    END`,
  // Every right-hand side reads the row as it was before this UPDATE.
  trg_debt_payments_after_insert: `CREATE TRIGGER trg_debt_payments_after_insert
    AFTER INSERT ON debt_payments
    FOR EACH ROW
    BEGIN
      UPDATE debts SET
        paid_amount = MIN(original_amount, paid_amount + NEW.amount),
        remaining_amount = MAX(0, original_amount - MIN(original_amount, paid_amount + NEW.amount)),
        status = CASE
          WHEN original_amount - MIN(original_amount, paid_amount + NEW.amount) < ${HALF_HALALA} THEN 'paid'
          ELSE 'partial'
        END,
        updated_at = COALESCE(NEW.created_at, CURRENT_TIMESTAMP)
      WHERE id = NEW.debt_id;
    END`,
} as const

/**
 * Each trigger dropped and created again, the pair in one batch: an older file keeps the trigger
 * it was created with otherwise, and IF NOT EXISTS would never bring it up to date.
 */
export const DEBT_PAYMENT_TRIGGER_REPLACEMENTS: ReadonlyArray<readonly [string, string]> = Object.entries(
  DEBT_PAYMENT_TRIGGERS,
).map(([name, create]) => [`DROP TRIGGER IF EXISTS ${name}`, create] as const)
