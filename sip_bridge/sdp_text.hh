// Our side of the SDP: the audio offer or answer text, and the parts of the peer's crypto line
// that we use. Pure text work; no library types.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "sip_bridge/call_media.hh"

namespace zelvora::sip {

// One audio stream offering every supported codec from `address`:`port`; with `key` the stream
// is RTP/SAVP and carries our a=crypto line.
std::string audio_sdp(const std::string& address, int port, const std::optional<SrtpKey>& key);

// The key of an a=crypto value ("1 AES_CM_128_HMAC_SHA1_80 inline:KEY|2^20|1:32"); empty when
// the suite is not AES_CM_128_HMAC_SHA1_80 or the value is malformed.
std::optional<SrtpKey> parse_crypto(std::string_view value);

}  // namespace zelvora::sip
