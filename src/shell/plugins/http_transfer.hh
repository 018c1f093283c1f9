// One HTTP exchange over libcurl (the only libcurl file is http_transfer.cc). Redirects are not
// followed here: the caller sees the 3xx answer with its resolved Location and decides.
//
// Threads: perform() blocks its calling thread (a worker) until the answer is in, the transfer
// fails, or `cancelled` becomes true; any number may run at once.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "lib/result.hh"

namespace zelvora::shell {

using HeaderList = std::vector<std::pair<std::string, std::string>>;

struct HttpRequest {
  std::string method = "GET";
  std::string url;  // already checked against the scope
  HeaderList headers;
  std::optional<std::string> body;
  std::optional<long> connect_timeout_ms;
  bool allow_http = false;  // plain http, for a loopback base only
};

struct HttpAnswer {
  long status = 0;
  std::string status_text;
  HeaderList headers;
  std::string body;
  std::string redirect_url;  // absolute, empty when the answer names none
};

// Fails with "Request cancelled" or libcurl's description of the failure.
Result<HttpAnswer> perform(const HttpRequest& request, const std::atomic<bool>& cancelled);

}  // namespace zelvora::shell
