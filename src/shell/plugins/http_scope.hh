// The HTTP plugin's address scope: the maker's web API base followed by "/" and anything.
//
// An address is first brought to one normal form — scheme and host in lower case, the default
// port dropped, percent-escapes of unreserved characters decoded, dot segments removed, the
// fragment dropped — and only that form is compared and then sent, so what was checked is what
// goes out. Userinfo, an escaped "/" or "\" in the path, and http to anything but a loopback base
// are refused.
#pragma once

#include <string>
#include <string_view>

#include "lib/result.hh"

namespace zelvora::shell {

// The normal form of an http(s) address; fails with "invalid url URL" when it cannot be one.
Result<std::string> normalize_url(std::string_view url);

// The normal form of `url` when it lies inside `api_base` + "/"; fails with
// "url not allowed on the configured scope: URL" otherwise.
Result<std::string> scoped_url(std::string_view url, std::string_view api_base);

}  // namespace zelvora::shell
