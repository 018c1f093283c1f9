#include "printing/printers.hh"

#include <algorithm>

#include "printing/spooler.hh"

namespace zelvora::printing {

std::vector<std::string> sorted_unique(std::vector<std::string> names) {
  // std::string orders by unsigned bytes, which is the order of code points in UTF-8.
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  return names;
}

bool is_valid_utf8(const std::string& text) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const auto* end = p + text.size();
  while (p < end) {
    const unsigned char lead = *p;
    int extra = 0;
    char32_t cp = 0;
    if (lead < 0x80) {
      ++p;
      continue;
    } else if ((lead & 0xE0) == 0xC0) {
      extra = 1;
      cp = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
      extra = 2;
      cp = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
      extra = 3;
      cp = lead & 0x07;
    } else {
      return false;
    }
    if (end - p <= extra) return false;
    for (int i = 1; i <= extra; ++i) {
      if ((p[i] & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (p[i] & 0x3F);
    }
    static constexpr char32_t kSmallest[] = {0, 0x80, 0x800, 0x10000};
    if (cp < kSmallest[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    p += extra + 1;
  }
  return true;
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
  if (outcome.written != data.size()) {
    return fail("تم إرسال " + std::to_string(outcome.written) + " من " +
                std::to_string(data.size()) + " بايت فقط");
  }
  return Unit{};
}

}  // namespace zelvora::printing
