// The HTTP fetch plugin ("plugin:http|…"): requests to the maker's web API made natively, limited
// to `api_base` + "/" (see http_scope.hh), bodies as base64 text.
//
//   fetch             {clientConfig: {method?, url, headers?: [[name, value]…], data?: base64,
//                      connectTimeout?: ms, maxRedirections?}}   -> rid (nothing is sent yet)
//   fetch_send        {rid} -> {status, statusText, url, headers: [[name, value]…], rid}
//                      the answer's rid names its body; redirects inside the scope are followed
//                      (at most maxRedirections, 10 by default); one leaving it fails
//   fetch_read_body   {rid} -> the whole body as base64 (the body is then gone)
//   fetch_cancel      {rid} -> null; a request not yet answered fails with "Request cancelled"
//   fetch_cancel_body {rid} -> null; drops a body nobody will read
//
// An address outside the scope fails with "url not allowed on the configured scope: URL" before
// anything is sent, whether asked for or reached by a redirect.
#pragma once

#include <memory>
#include <string>

#include "shell/plugin.hh"

namespace zelvora::shell {

// `api_base` is the shell's server_api_base() (server_api_base.hh), the value the page is told.
std::unique_ptr<Plugin> make_http_plugin(std::string api_base);

}  // namespace zelvora::shell
