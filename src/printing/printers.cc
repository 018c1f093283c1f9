/*
 * Turns what the spooler reports into the results of the two printer commands. A listing is
 * filtered, sorted and stripped of repeats, with no answer from the spooler kept apart from an
 * empty list. A raw job's stopping point selects one error text.
 */
#include "printing/printers.hh"

#include <algorithm>

#include "lib/unicode_text.hh"
#include "printing/spooler.hh"

namespace zelvora::printing {

std::vector<std::string> sorted_unique(std::vector<std::string> names) {
  // std::string orders by unsigned bytes, which is the order of code points in UTF-8.
  std::sort(names.begin(), names.end());
  // std::unique drops only equal neighbours, so the sort has to come first.
  names.erase(std::unique(names.begin(), names.end()), names.end());
  return names;
}

Result<std::vector<std::string>> list_printers() {
  auto names = spooler_destination_names();
  if (!names) return fail("تعذر جلب قائمة الطابعات");
  std::erase_if(*names, [](const std::string& name) { return name.empty() || !is_valid_utf8(name); });
  return sorted_unique(std::move(*names));
}

Result<Unit> print_raw(const std::string& printer_name, const std::vector<std::uint8_t>& data) {
  const SpoolOutcome outcome = spool_raw_job(printer_name, data, kReceiptJobTitle);
  switch (outcome.failed_at) {
    case SpoolStep::open_printer:
      return fail("تعذر فتح الطابعة: " + printer_name);
    case SpoolStep::start_job:
      return fail("تعذر بدء مهمة الطباعة");
    case SpoolStep::start_document:
      return fail("تعذر بدء صفحة الطباعة");
    case SpoolStep::write:
      return fail("فشل إرسال البيانات إلى الطابعة");
    case SpoolStep::done:
      break;
  }
  // Reached only for a job reported as done; empty data passes, as 0 equals 0.
  if (outcome.written != data.size()) {
    return fail("تم إرسال " + std::to_string(outcome.written) + " من " +
                std::to_string(data.size()) + " بايت فقط");
  }
  return Unit{};
}

}  // namespace zelvora::printing
