// The HTTP fetch plugin ("plugin:http|…"): requests to the maker's web API made natively, limited
// to `api_base` + "/" (see http_scope.hh), bodies as base64 text.
//
//   fetch             {clientConfig: {method?, url, headers?: [[name, value]…], data?: base64,
//                      connectTimeout?: ms, timeout?: ms, maxRedirections?}}
//                      -> rid (nothing is sent yet); the two times can only shorten the limits
//   fetch_send        {rid} -> {status, statusText, url, headers: [[name, value]…], rid}
//                      the answer's rid names its body; redirects inside the scope are followed
//                      (at most maxRedirections, 10 by default); one leaving it fails
//   fetch_read_body   {rid} -> the whole body as base64 (the body is then gone)
//   fetch_cancel      {rid} -> null; a request not yet answered fails with "Request cancelled"
//   fetch_cancel_body {rid} -> null; drops a body nobody will read
//
// An address outside the scope fails with "url not allowed on the configured scope: URL" before
// anything is sent, whether asked for or reached by a redirect.
//
// No transfer hangs: each fails when less than a byte a second arrives for the stall time, when
// the connection is not made within the connect time, or when the whole exchange outlasts the
// overall time (libcurl's texts); and with "Request cancelled" soon after fetch_cancel or once its
// caller is gone. fetch_cancel runs on its own lane, so it never waits for a worker (shell.hh).
#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "shell/plugin.hh"

namespace zelvora::shell {

struct HttpLimits {
  std::chrono::milliseconds stall{60'000};
  std::chrono::milliseconds connect{60'000};
  // The page's largest exchange is a 2 MiB chunk of a video upload: minutes
  // even on a slow mobile link.
  std::chrono::milliseconds overall{15 * 60'000};
};

// `api_base` is the shell's server_api_base() (server_api_base.hh), the value the page is told.
std::unique_ptr<Plugin> make_http_plugin(std::string api_base, HttpLimits limits = {});

}  // namespace zelvora::shell
