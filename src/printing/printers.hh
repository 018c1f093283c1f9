// The two printer commands: list the destinations, send one raw job.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "lib/result.hh"

namespace zelvora::printing {

// The title of every job this program sends: receipts, drawer pulses and labels alike.
inline constexpr const char* kReceiptJobTitle = "ZELVORA POS Receipt";

// The spooler's destination names sorted by their UTF-8 bytes, each once; names that are not
// valid UTF-8 are left out. An empty list is a valid answer.
// Fails with "تعذر جلب قائمة الطابعات" when the spooler cannot be reached.
Result<std::vector<std::string>> list_printers();

// Sends `data` unchanged to `printer_name` as one raw job titled kReceiptJobTitle.
// Fails with, by the step that failed:
//   unknown printer or no spooler  "تعذر فتح الطابعة: {printer_name}"
//   job refused                    "تعذر بدء مهمة الطباعة"
//   document refused               "تعذر بدء صفحة الطباعة"
//   bytes not accepted             "فشل إرسال البيانات إلى الطابعة"
//   fewer bytes accepted           "تم إرسال {written} من {length} بايت فقط"
Result<Unit> print_raw(const std::string& printer_name, const std::vector<std::uint8_t>& data);

// Sorts by bytes (a prefix first, upper-case Latin before lower-case) and drops repeats.
std::vector<std::string> sorted_unique(std::vector<std::string> names);

}  // namespace zelvora::printing
