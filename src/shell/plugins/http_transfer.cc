#include "shell/plugins/http_transfer.hh"

#include <curl/curl.h>

#include <algorithm>
#include <memory>
#include <string>

#include "lib/shared_library.hh"

namespace zelvora::shell {

namespace {

// libcurl is opened at the first transfer rather than with the program: loading it and the TLS,
// LDAP and SSH libraries it brings would cost every start some milliseconds before the window,
// and a start needs none of them. The header still gives the types and constants.
struct CurlLibrary {
  decltype(&::curl_global_init) global_init = nullptr;
  decltype(&::curl_easy_init) easy_init = nullptr;
  decltype(&::curl_easy_setopt) easy_setopt = nullptr;
  decltype(&::curl_easy_perform) easy_perform = nullptr;
  decltype(&::curl_easy_getinfo) easy_getinfo = nullptr;
  decltype(&::curl_easy_cleanup) easy_cleanup = nullptr;
  decltype(&::curl_easy_strerror) easy_strerror = nullptr;
  decltype(&::curl_slist_append) slist_append = nullptr;
  decltype(&::curl_slist_free_all) slist_free_all = nullptr;
  std::string missing;  // why it cannot be used; empty once loaded
};

CurlLibrary load_curl() {
  CurlLibrary curl;
  SharedLibrary library("libcurl.so.4");
  library.bind(curl.global_init, "curl_global_init");
  library.bind(curl.easy_init, "curl_easy_init");
  library.bind(curl.easy_setopt, "curl_easy_setopt");
  library.bind(curl.easy_perform, "curl_easy_perform");
  library.bind(curl.easy_getinfo, "curl_easy_getinfo");
  library.bind(curl.easy_cleanup, "curl_easy_cleanup");
  library.bind(curl.easy_strerror, "curl_easy_strerror");
  library.bind(curl.slist_append, "curl_slist_append");
  library.bind(curl.slist_free_all, "curl_slist_free_all");
  curl.missing = library.missing();
  // libcurl wants one global initialisation before the first handle.
  if (curl.missing.empty()) curl.global_init(CURL_GLOBAL_DEFAULT);
  return curl;
}

// Loaded exactly once, by whichever worker gets here first.
const CurlLibrary& curl() {
  static const CurlLibrary library = load_curl();
  return library;
}

struct EasyCleanup {
  void operator()(CURL* easy) const { curl().easy_cleanup(easy); }
};
struct ListFree {
  void operator()(curl_slist* list) const { curl().slist_free_all(list); }
};

std::string trim(std::string text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  const auto last = text.find_last_not_of(" \t\r\n");
  return text.substr(first, last - first + 1);
}

struct BodySink {
  HttpAnswer& answer;
  CURL* easy;
  bool sized = false;
};

// Reserving the announced length at the first bytes spares the copies of a growing string (a
// large body would otherwise briefly need about twice its size). Reserved pages that are never
// written cost nothing, so a length that lies costs nothing either.
constexpr curl_off_t kLargestReserve = curl_off_t{1} << 30;

size_t on_body(char* data, size_t size, size_t count, void* user) {
  auto* sink = static_cast<BodySink*>(user);
  if (!sink->sized) {
    sink->sized = true;
    curl_off_t length = -1;
    if (curl().easy_getinfo(sink->easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK &&
        length > 0) {
      sink->answer.body.reserve(static_cast<std::size_t>(std::min(length, kLargestReserve)));
    }
  }
  sink->answer.body.append(data, size * count);
  return size * count;
}

// A status line starts a new set of headers (after a "100 Continue", for example).
size_t on_header(char* data, size_t size, size_t count, void* user) {
  auto* answer = static_cast<HttpAnswer*>(user);
  const std::string line = trim(std::string(data, size * count));
  if (line.starts_with("HTTP/")) {
    answer->headers.clear();
    const auto code_end = line.find(' ', line.find(' ') + 1);
    answer->status_text = code_end == std::string::npos ? "" : trim(line.substr(code_end + 1));
  } else if (auto colon = line.find(':'); colon != std::string::npos) {
    answer->headers.emplace_back(trim(line.substr(0, colon)), trim(line.substr(colon + 1)));
  }
  return size * count;
}

struct Interest {
  const std::atomic<bool>& cancelled;
  std::stop_token gone;
};

// libcurl calls it about once a second even while nothing moves.
int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  const auto* interest = static_cast<const Interest*>(user);
  return interest->cancelled.load() || interest->gone.stop_requested() ? 1 : 0;
}

}  // namespace

Result<HttpAnswer> perform(const HttpRequest& request, const std::atomic<bool>& cancelled,
                           std::stop_token gone) {
  if (cancelled || gone.stop_requested()) return fail("Request cancelled");
  const Interest interest{cancelled, std::move(gone)};
  const CurlLibrary& lib = curl();
  if (!lib.missing.empty()) return fail(lib.missing);
  std::unique_ptr<CURL, EasyCleanup> easy(lib.easy_init());
  if (!easy) return fail("cannot start an HTTP request");
  CURL* e = easy.get();
  HttpAnswer answer;
  std::unique_ptr<curl_slist, ListFree> headers;
  for (const auto& [name, value] : request.headers) {
    const std::string line = value.empty() ? name + ";" : name + ": " + value;
    curl_slist* grown = lib.slist_append(headers.get(), line.c_str());
    if (!grown) return fail("cannot start an HTTP request");
    (void)headers.release();
    headers.reset(grown);
  }
  lib.easy_setopt(e, CURLOPT_URL, request.url.c_str());
  lib.easy_setopt(e, CURLOPT_PROTOCOLS_STR, request.allow_http ? "http,https" : "https");
  lib.easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
  lib.easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
  lib.easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
  lib.easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  lib.easy_setopt(e, CURLOPT_ACCEPT_ENCODING, "");
  lib.easy_setopt(e, CURLOPT_HTTPHEADER, headers.get());
  if (request.method == "HEAD") {
    lib.easy_setopt(e, CURLOPT_NOBODY, 1L);
  } else if (request.method != "GET" || request.body) {
    lib.easy_setopt(e, CURLOPT_CUSTOMREQUEST, request.method.c_str());
  }
  if (request.body) {
    lib.easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body->size()));
    lib.easy_setopt(e, CURLOPT_POSTFIELDS, request.body->data());
  }
  if (request.connect_timeout_ms > 0) lib.easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, request.connect_timeout_ms);
  if (request.timeout_ms > 0) lib.easy_setopt(e, CURLOPT_TIMEOUT_MS, request.timeout_ms);
  if (request.stall_seconds > 0) {
    lib.easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, 1L);
    lib.easy_setopt(e, CURLOPT_LOW_SPEED_TIME, request.stall_seconds);
  }
  lib.easy_setopt(e, CURLOPT_WRITEFUNCTION, on_body);
  BodySink sink{answer, e};
  lib.easy_setopt(e, CURLOPT_WRITEDATA, &sink);
  lib.easy_setopt(e, CURLOPT_HEADERFUNCTION, on_header);
  lib.easy_setopt(e, CURLOPT_HEADERDATA, &answer);
  lib.easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
  lib.easy_setopt(e, CURLOPT_XFERINFOFUNCTION, on_progress);
  lib.easy_setopt(e, CURLOPT_XFERINFODATA, &interest);
  char detail[CURL_ERROR_SIZE] = {};
  lib.easy_setopt(e, CURLOPT_ERRORBUFFER, detail);

  const CURLcode rc = lib.easy_perform(e);
  if (rc == CURLE_ABORTED_BY_CALLBACK || cancelled || interest.gone.stop_requested()) {
    return fail("Request cancelled");
  }
  if (rc != CURLE_OK) return fail(detail[0] ? detail : lib.easy_strerror(rc));
  lib.easy_getinfo(e, CURLINFO_RESPONSE_CODE, &answer.status);
  char* location = nullptr;
  if (lib.easy_getinfo(e, CURLINFO_REDIRECT_URL, &location) == CURLE_OK && location) {
    answer.redirect_url = location;
  }
  return answer;
}

}  // namespace zelvora::shell
