// Configuration of the bridge: accounts on the public SIP service domain reach it through its
// fixed outbound proxy (UDP, port 5060, loose routing).
#pragma once

namespace zelvora::sip {

inline constexpr const char* kPublicServiceDomain = "sip.zelvora.sa";
inline constexpr const char* kPublicServiceProxy = "proxy.sip.zelvora.sa";

}  // namespace zelvora::sip
