#include "sip_bridge/sdp_text.hh"

#include <charconv>

namespace zelvora::sip {

std::string audio_sdp(const std::string& address, int port, const std::optional<SrtpKey>& key) {
  std::string pts;
  std::string maps;
  for (const Codec& c : supported_codecs()) {
    pts += " " + std::to_string(c.payload_type);
    maps += "a=rtpmap:" + std::to_string(c.payload_type) + " " + std::string(c.name) + "/" +
            std::to_string(c.clock_rate) + "\r\n";
  }
  std::string sdp = "v=0\r\no=- 1 1 IN IP4 " + address + "\r\ns=ZELVORA POS\r\nc=IN IP4 " +
                    address + "\r\nt=0 0\r\nm=audio " + std::to_string(port) +
                    (key ? " RTP/SAVP" : " RTP/AVP") + pts + "\r\n" + maps;
  if (key)
    sdp += "a=crypto:" + std::to_string(key->tag) + " AES_CM_128_HMAC_SHA1_80 inline:" +
           key->inline_key + "\r\n";
  sdp += "a=ptime:20\r\na=sendrecv\r\n";
  return sdp;
}

std::optional<SrtpKey> parse_crypto(std::string_view value) {
  SrtpKey key;
  const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), key.tag);
  if (ec != std::errc()) return std::nullopt;
  std::string_view rest(end, value.data() + value.size() - end);
  constexpr std::string_view suite = " AES_CM_128_HMAC_SHA1_80 inline:";
  if (rest.substr(0, suite.size()) != suite) return std::nullopt;
  rest.remove_prefix(suite.size());
  key.inline_key = std::string(rest.substr(0, rest.find_first_of("| \r\n")));
  // 30 bytes of key and salt are 40 base64 characters.
  if (key.inline_key.size() != 40) return std::nullopt;
  return key;
}

}  // namespace zelvora::sip
