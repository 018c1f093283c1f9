// The print spooler as the printer commands need it: the destinations' names and one raw job.
// cups_spooler.cc is its one implementation and the only file that includes CUPS.
//
// Threads: any thread may call these; each call opens and closes its own server connection
// (CUPS keeps its client state per thread, so nothing is shared between callers).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace zelvora::printing {

// Every destination name the spooler reports, in its order, duplicates included.
// std::nullopt when the spooler cannot be reached or refuses to answer.
std::optional<std::vector<std::string>> spooler_destination_names();

// Where a raw job stopped. `done` is success.
enum class SpoolStep { done, open_printer, start_job, start_document, write };

struct SpoolOutcome {
  SpoolStep failed_at = SpoolStep::done;
  std::size_t written = 0;  // bytes the spooler accepted
};

// Sends `data` unchanged as one raw job titled `title` to the destination `printer_name`.
// The name must be one the spooler knows (open_printer otherwise, also when it cannot be
// reached). Empty data succeeds once the name is known, without creating a job. A job that
// fails after it was created is cancelled, so nothing stays pending in the queue.
SpoolOutcome spool_raw_job(const std::string& printer_name, std::span<const std::uint8_t> data,
                           const std::string& title);

}  // namespace zelvora::printing
