/*
 * Brings an http or https address to one comparable text and decides whether it lies below a base
 * address. normalize_url cuts its input from left to right into scheme, authority, path and query.
 * The path goes through normalize_escapes before remove_dot_segments, so "%2e%2e" is already ".."
 * when the segments are resolved; the reverse order would let it through. scoped_url sends both
 * addresses through normalize_url and then needs only a prefix comparison.
 */
#include "shell/plugins/http_scope.hh"

#include <cctype>
#include <vector>

#include "shell/percent_escapes.hh"

namespace zelvora::shell {

namespace {

std::string lower(std::string_view text) {
  std::string out(text);
  // The cast matters: std::tolower is undefined for negative values, which a plain char may hold.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

bool is_unreserved(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.' || c == '_' ||
         c == '~';
}

// Decodes escapes of unreserved characters and writes the others in upper case. Fails on a
// broken escape and on an escaped "/" or "\", which a server may read as a path separator.
Result<std::string> normalize_escapes(std::string_view path) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (std::size_t i = 0; i < path.size(); ++i) {
    const char c = path[i];
    if (static_cast<unsigned char>(c) <= 0x20 || c == '\\' || c == 0x7f)
      return fail("bad character");
    if (c != '%') {
      out += c;
      continue;
    }
    // The bound covers both digits, so a trailing "%4" gives -1 without reading past the end. A
    // bad first digit makes lo -1 too, so testing lo alone is enough.
    const int hi = i + 2 < path.size() ? hex_digit_value(path[i + 1]) : -1;
    const int lo = hi >= 0 ? hex_digit_value(path[i + 2]) : -1;
    if (lo < 0) return fail("broken escape");
    // "%7e" gives 7 * 16 + 14 = 126, which is "~" and is written plainly, while "%3a" becomes
    // "%3A". Decoding happens once: "%252e" stays as it is.
    const char decoded = static_cast<char>(hi * 16 + lo);
    if (decoded == '/' || decoded == '\\') return fail("escaped separator");
    if (is_unreserved(decoded)) {
      out += decoded;
    } else {
      out += '%';
      out += kHex[hi];
      out += kHex[lo];
    }
    i += 2;
  }
  return out;
}

// RFC 3986 section 5.2.4, over whole segments.
std::string remove_dot_segments(std::string_view path) {
  std::vector<std::string_view> kept;
  std::size_t start = 1;  // the path begins with "/"
  bool ends_in_folder = false;
  // With "<=", a trailing slash still yields an empty last segment, so "/a/" keeps its slash.
  while (start <= path.size()) {
    std::size_t slash = path.find('/', start);
    if (slash == std::string_view::npos) slash = path.size();
    const std::string_view segment = path.substr(start, slash - start);
    const bool last = slash == path.size();
    if (segment == "..") {
      // A ".." at the root has nothing to drop and is ignored: "/../a" becomes "/a".
      if (!kept.empty()) kept.pop_back();
      ends_in_folder = last;
    } else if (segment == ".") {
      ends_in_folder = last;
    } else {
      kept.push_back(segment);
      ends_in_folder = false;
    }
    start = slash + 1;
  }
  std::string out;
  for (auto segment : kept) {
    out += '/';
    out += segment;
  }
  // "/a/b/.." names a folder and becomes "/a/"; a path with no segments left becomes "/".
  if (ends_in_folder || out.empty()) out += '/';
  return out;
}

}  // namespace

Result<std::string> normalize_url(std::string_view url) {
  const auto invalid = [&] { return fail("invalid url " + std::string(url)); };
  const auto colon = url.find("://");
  if (colon == std::string_view::npos) return invalid();
  const std::string scheme = lower(url.substr(0, colon));
  if (scheme != "https" && scheme != "http") return invalid();
  std::string_view rest = url.substr(colon + 3);
  const std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
  rest.remove_prefix(authority.size());
  if (authority.empty() || authority.find('@') != std::string_view::npos) return invalid();

  std::string host = lower(authority);
  std::string port;
  // A "]" after the last colon means that the colon belongs to an IPv6 address: "[::1]" has no
  // port, "[::1]:8080" has 8080.
  if (auto port_colon = host.rfind(':');
      port_colon != std::string::npos && host.find(']', port_colon) == std::string::npos) {
    port = host.substr(port_colon + 1);
    if (port.empty() || port.size() > 5 ||
        port.find_first_not_of("0123456789") != std::string::npos) {
      return invalid();
    }
    host.resize(port_colon);
  }
  // What is left is the name: a bracketed IPv6 address, or a name with no colon or bracket (a
  // second port would otherwise survive as part of the name, and the form would not be normal).
  const bool bracketed = host.size() > 2 && host.front() == '[' && host.find(']') == host.size() - 1;
  if (host.empty() || host.find_first_of("%\\ ") != std::string::npos ||
      (!bracketed && host.find_first_of(":[]") != std::string::npos)) {
    return invalid();
  }
  if (!port.empty() && !((scheme == "https" && port == "443") || (scheme == "http" && port == "80"))) {
    host += ":" + port;
  }

  const std::string_view path = rest.substr(0, rest.find_first_of("?#"));
  rest.remove_prefix(path.size());
  auto escaped = normalize_escapes(path.empty() ? std::string_view("/") : path);
  if (!escaped) return invalid();
  std::string out = scheme + "://" + host + remove_dot_segments(*escaped);
  // The query keeps its "?" and its escapes as written; only the part from "#" on is cut.
  const std::string_view query = rest.substr(0, rest.find('#'));
  for (char c : query) {
    if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f) return invalid();
  }
  out += query;
  return out;
}

Result<std::string> scoped_url(std::string_view url, std::string_view api_base) {
  const auto refused = [&] {
    return fail("url not allowed on the configured scope: " + std::string(url));
  };
  auto base = normalize_url(api_base);
  auto target = normalize_url(url);
  if (!base || !target) return refused();
  std::string prefix = *base;
  if (prefix.ends_with('/')) prefix.pop_back();
  prefix += '/';
  if (!target->starts_with(prefix)) return refused();
  // http only where the base itself is a loopback address (a test's local fake).
  if (target->starts_with("http://")) {
    const std::string_view host = std::string_view(*target).substr(7, target->find('/', 7) - 7);
    const std::string_view name =
        host.substr(0, host.starts_with('[') ? host.find(']') + 1 : host.find(':'));
    if (name != "127.0.0.1" && name != "[::1]" && name != "localhost") return refused();
  }
  return target;
}

}  // namespace zelvora::shell
