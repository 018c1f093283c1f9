// The spooler over CUPS (libcups 2.4): the only file of the program that includes CUPS.
//
// Threads: libcups keeps its client state (server name, last error) per thread; each function
// here opens its own connection and closes it before returning, so callers share nothing.
#include <cups/cups.h>

#include <algorithm>
#include <memory>

#include "lib/shared_library.hh"
#include "printing/spooler.hh"

namespace zelvora::printing {
namespace {

// libcups is opened at the first printer command rather than with the program: it and the TLS,
// Kerberos and Avahi libraries it brings would cost every start some milliseconds of loading
// before the window. The header still gives the types and constants.
struct CupsLibrary {
  decltype(&::httpClose) httpClose = nullptr;
  decltype(&::httpConnect2) httpConnect2 = nullptr;
  decltype(&::cupsServer) cupsServer = nullptr;
  decltype(&::ippPort) ippPort = nullptr;
  decltype(&::cupsEncryption) cupsEncryption = nullptr;
  decltype(&::cupsGetDests2) cupsGetDests2 = nullptr;
  decltype(&::cupsFreeDests) cupsFreeDests = nullptr;
  decltype(&::cupsGetDest) cupsGetDest = nullptr;
  decltype(&::cupsLastError) cupsLastError = nullptr;
  decltype(&::cupsCancelJob2) cupsCancelJob2 = nullptr;
  decltype(&::cupsWriteRequestData) cupsWriteRequestData = nullptr;
  decltype(&::cupsCreateJob) cupsCreateJob = nullptr;
  decltype(&::cupsStartDocument) cupsStartDocument = nullptr;
  decltype(&::cupsFinishDocument) cupsFinishDocument = nullptr;
  bool loaded = false;
};

CupsLibrary load_cups() {
  CupsLibrary cups;
  SharedLibrary library("libcups.so.2");
  library.bind(cups.httpClose, "httpClose");
  library.bind(cups.httpConnect2, "httpConnect2");
  library.bind(cups.cupsServer, "cupsServer");
  library.bind(cups.ippPort, "ippPort");
  library.bind(cups.cupsEncryption, "cupsEncryption");
  library.bind(cups.cupsGetDests2, "cupsGetDests2");
  library.bind(cups.cupsFreeDests, "cupsFreeDests");
  library.bind(cups.cupsGetDest, "cupsGetDest");
  library.bind(cups.cupsLastError, "cupsLastError");
  library.bind(cups.cupsCancelJob2, "cupsCancelJob2");
  library.bind(cups.cupsWriteRequestData, "cupsWriteRequestData");
  library.bind(cups.cupsCreateJob, "cupsCreateJob");
  library.bind(cups.cupsStartDocument, "cupsStartDocument");
  library.bind(cups.cupsFinishDocument, "cupsFinishDocument");
  cups.loaded = library.missing().empty();
  return cups;
}

// Loaded exactly once, by whichever worker gets here first.
const CupsLibrary& cups() {
  static const CupsLibrary library = load_cups();
  return library;
}

constexpr int kConnectTimeoutMs = 5000;
constexpr std::size_t kWriteChunk = 64 * 1024;

struct ConnectionCloser {
  void operator()(http_t* http) const { cups().httpClose(http); }
};
using Connection = std::unique_ptr<http_t, ConnectionCloser>;

// A connection to the server that CUPS_SERVER (or the client configuration) names; none without
// libcups, which then reads as a spooler that cannot be reached.
Connection connect_to_spooler() {
  const CupsLibrary& lib = cups();
  if (!lib.loaded) return nullptr;
  return Connection(lib.httpConnect2(lib.cupsServer(), lib.ippPort(), nullptr, AF_UNSPEC,
                                     lib.cupsEncryption(), 1, kConnectTimeoutMs, nullptr));
}

class Destinations {
 public:
  explicit Destinations(http_t* http) : count_(cups().cupsGetDests2(http, &dests_)) {}
  ~Destinations() { cups().cupsFreeDests(count_, dests_); }
  Destinations(const Destinations&) = delete;
  Destinations& operator=(const Destinations&) = delete;

  int count() const { return count_; }
  const cups_dest_t& operator[](int i) const { return dests_[i]; }
  bool contains(const std::string& name) const {
    return cups().cupsGetDest(name.c_str(), nullptr, count_, dests_) != nullptr;
  }

 private:
  cups_dest_t* dests_ = nullptr;
  int count_;
};

// cupsGetDests2 answers 0 both for "no printers" and for a failed request; only the
// last error tells them apart ("not found" is the empty list).
bool request_failed() {
  const ipp_status_t status = cups().cupsLastError();
  return status > IPP_STATUS_OK_EVENTS_COMPLETE && status != IPP_STATUS_ERROR_NOT_FOUND;
}

bool ipp_ok(ipp_status_t status) { return status <= IPP_STATUS_OK_EVENTS_COMPLETE; }

// Withdraws a job that could not be completed; on a connection of its own, since the job's
// connection may be left in the middle of a request.
void cancel_job(const std::string& printer_name, int job_id) {
  const Connection http = connect_to_spooler();
  if (http) cups().cupsCancelJob2(http.get(), printer_name.c_str(), job_id, 0);
}

// Streams the document body; answers the number of bytes the server accepted.
std::size_t write_document(http_t* http, std::span<const std::uint8_t> data) {
  std::size_t written = 0;
  while (written < data.size()) {
    const std::size_t chunk = std::min(kWriteChunk, data.size() - written);
    const auto* bytes = reinterpret_cast<const char*>(data.data() + written);
    if (cups().cupsWriteRequestData(http, bytes, chunk) != HTTP_STATUS_CONTINUE) break;
    written += chunk;
  }
  return written;
}

}  // namespace

std::optional<std::vector<std::string>> spooler_destination_names() {
  const Connection http = connect_to_spooler();
  if (!http) return std::nullopt;
  const Destinations dests(http.get());
  if (dests.count() == 0 && request_failed()) return std::nullopt;
  std::vector<std::string> names;
  names.reserve(static_cast<std::size_t>(dests.count()));
  for (int i = 0; i < dests.count(); ++i) {
    if (dests[i].name != nullptr) names.emplace_back(dests[i].name);
  }
  return names;
}

SpoolOutcome spool_raw_job(const std::string& printer_name, std::span<const std::uint8_t> data,
                           const std::string& title) {
  const Connection http = connect_to_spooler();
  if (!http || !Destinations(http.get()).contains(printer_name)) {
    return {SpoolStep::open_printer, 0};
  }
  // CUPS refuses a document without bytes and would keep the job pending for ever.
  if (data.empty()) return {SpoolStep::done, 0};

  const int job_id =
      cups().cupsCreateJob(http.get(), printer_name.c_str(), title.c_str(), 0, nullptr);
  if (job_id == 0) return {SpoolStep::start_job, 0};

  if (cups().cupsStartDocument(http.get(), printer_name.c_str(), job_id, title.c_str(),
                               CUPS_FORMAT_RAW, 1) != HTTP_STATUS_CONTINUE) {
    cancel_job(printer_name, job_id);
    return {SpoolStep::start_document, 0};
  }
  const std::size_t written = write_document(http.get(), data);
  // Finishing is what hands the body over; a failure there means the bytes never arrived.
  const bool finished = ipp_ok(cups().cupsFinishDocument(http.get(), printer_name.c_str()));
  if (written != data.size() || !finished) {
    cancel_job(printer_name, job_id);
    return {SpoolStep::write, written};
  }
  return {SpoolStep::done, written};
}

}  // namespace zelvora::printing
