// The maker's web API base address that the page is told about and that the HTTP plugin's scope
// allows. One function decides it, so the page and the scope can never disagree.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zelvora::shell {

// The base fixed at build time (the CMake cache variable ZELVORA_SERVER_API_BASE).
std::string_view built_in_server_api_base();

// The base in force: `override_value` (normally the environment variable ZELVORA_SERVER_API_BASE)
// when it names a loopback host (127.0.0.1, ::1, localhost) over http or https — what tests point
// at a local fake — and `built_in` otherwise. A trailing "/" is dropped. Never fails.
std::string resolve_server_api_base(std::string_view built_in,
                                    std::optional<std::string_view> override_value);

// The same, with the build's value and the process environment.
std::string server_api_base();

// True when `url` is http:// or https:// to 127.0.0.1, [::1] or localhost (any port).
bool is_loopback_http_url(std::string_view url);

}  // namespace zelvora::shell
