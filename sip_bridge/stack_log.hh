// The stack's log: warnings and worse by default, written to standard error, with the value of
// every Authorization and Proxy-Authorization header replaced, whatever the level.
#pragma once

#include <string>
#include <string_view>

namespace zelvora::sip {

// The text with each (Proxy-)Authorization header value (to the end of its line) replaced by
// "<redacted>"; header names match in any letter case.
std::string redact_credentials(std::string_view text);

// Points every log of the stack at the redacting writer, at warning level.
void install_stack_log();

}  // namespace zelvora::sip
