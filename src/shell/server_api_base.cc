/*
 * Chooses the base URL of the server: the one compiled in, unless an environment variable, read
 * afresh on each call, names an http(s) URL on this machine. The override's authority is cut out
 * and split into host and port before it is accepted, and the chosen URL loses its trailing
 * slashes.
 */
#include "shell/server_api_base.hh"

#include <cstdlib>

namespace zelvora::shell {

namespace {

std::string_view without_trailing_slash(std::string_view url) {
  while (!url.empty() && url.back() == '/') url.remove_suffix(1);
  return url;
}

// The authority of an http(s) URL: what lies between "://" and the next "/", "?" or "#".
std::optional<std::string_view> http_authority(std::string_view url) {
  std::string_view rest;
  if (url.starts_with("http://")) {
    rest = url.substr(7);
  } else if (url.starts_with("https://")) {
    rest = url.substr(8);
  } else {
    return std::nullopt;
  }
  // Without a delimiter, find_first_of gives npos and substr keeps the whole rest.
  return rest.substr(0, rest.find_first_of("/?#"));
}

bool is_port(std::string_view text) {
  if (text.empty() || text.size() > 5) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

}  // namespace

std::string_view built_in_server_api_base() { return ZELVORA_SERVER_API_BASE; }

bool is_loopback_http_url(std::string_view url) {
  auto authority = http_authority(url);
  if (!authority || authority->find('@') != std::string_view::npos) return false;
  std::string_view host = *authority;
  std::string_view port;
  if (host.starts_with("[")) {
    auto close = host.find(']');
    if (close == std::string_view::npos) return false;
    port = host.substr(close + 1);
    // The brackets stay on the host and the colon on the port: "[::1]:8080" gives "[::1]" and
    // ":8080".
    host = host.substr(0, close + 1);
  } else if (auto colon = host.rfind(':'); colon != std::string_view::npos) {
    port = host.substr(colon);
    host = host.substr(0, colon);
  }
  // No port is fine, but a bare colon, as in "localhost:", is refused because is_port rejects
  // empty text.
  if (!port.empty() && !(port.front() == ':' && is_port(port.substr(1)))) return false;
  return host == "127.0.0.1" || host == "[::1]" || host == "localhost";
}

std::string resolve_server_api_base(std::string_view built_in,
                                    std::optional<std::string_view> override_value) {
  // A refused override raises no error; the built-in address is used instead.
  if (override_value && is_loopback_http_url(*override_value)) {
    return std::string(without_trailing_slash(*override_value));
  }
  return std::string(without_trailing_slash(built_in));
}

std::string server_api_base() {
  const char* value = std::getenv("ZELVORA_SERVER_API_BASE");
  return resolve_server_api_base(built_in_server_api_base(),
                                 value ? std::optional<std::string_view>(value) : std::nullopt);
}

}  // namespace zelvora::shell
