// The two triggers that keep a debt's running balance for any writer: the payment row and the
// new balance are one statement, so they cannot part even without a transaction.

export const DEBT_PAYMENT_TRIGGERS = {
  trg_debt_payments_validate_insert: `CREATE TRIGGER IF NOT EXISTS trg_debt_payments_validate_insert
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
        WHEN (SELECT status FROM debts WHERE id = NEW.debt_id) = 'paid'
          THEN RAISE(ABORT, 'هذا الدين مسدد بالكامل')
        WHEN NEW.amount > (SELECT remaining_amount FROM debts WHERE id = NEW.debt_id)
          THEN RAISE(ABORT, 'مبلغ الدفعة أكبر من المبلغ المتبقي')
      END;
    END`,
  // Every right-hand side reads the row as it was before this UPDATE.
  trg_debt_payments_after_insert: `CREATE TRIGGER IF NOT EXISTS trg_debt_payments_after_insert
    AFTER INSERT ON debt_payments
    FOR EACH ROW
    BEGIN
      UPDATE debts SET
        paid_amount = MIN(original_amount, paid_amount + NEW.amount),
        remaining_amount = MAX(0, original_amount - MIN(original_amount, paid_amount + NEW.amount)),
        status = CASE
          WHEN original_amount - MIN(original_amount, paid_amount + NEW.amount) <= 0 THEN 'paid'
          ELSE 'partial'
        END,
        updated_at = COALESCE(NEW.created_at, CURRENT_TIMESTAMP)
      WHERE id = NEW.debt_id;
    END`,
} as const
