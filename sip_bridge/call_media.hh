// RTP audio of one call: one UDP socket (bound before the SDP is written, so the advertised port
// is ours) used both ways, and a media pipeline from the sound device to the peer and back.
// It names no media-library type.
//
// Threads: create, start and the destructor run on the SIP thread; the packet counters are
// bumped on the pipeline's own streaming threads and read anywhere.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zelvora::sip {

struct Codec {
  std::string_view name;  // SDP encoding name
  int payload_type;       // static, or the dynamic number we offer
  int clock_rate;         // SDP clock rate
};

// The codecs we offer, in our order of preference.
const std::vector<Codec>& supported_codecs();
const Codec* find_codec(std::string_view encoding_name, int clock_rate);

// SDES keying for SRTP (AES_CM_128_HMAC_SHA1_80): 30 bytes of key and salt, base64 in SDP.
struct SrtpKey {
  int tag = 1;
  std::string inline_key;  // base64 text after "inline:"
};
std::optional<SrtpKey> new_srtp_key();

struct MediaTarget {
  std::string address;
  int port = 0;
  int payload_type = -1;  // the payload type agreed for this call
  const Codec* codec = nullptr;
  std::optional<SrtpKey> send_key;     // ours, when the call is SRTP
  std::optional<SrtpKey> receive_key;  // the peer's
};

class CallMedia {
 public:
  // Binds a UDP socket on `local_address` (port chosen by the system); null on failure.
  static std::unique_ptr<CallMedia> create(const std::string& local_address);
  ~CallMedia();
  CallMedia(const CallMedia&) = delete;
  CallMedia& operator=(const CallMedia&) = delete;

  int local_port() const;
  // Starts sending to and receiving from `target`; false when no pipeline could be built.
  bool start(const MediaTarget& target);
  bool running() const;
  std::uint64_t packets_sent() const;
  std::uint64_t packets_received() const;

  struct Impl;

 private:
  explicit CallMedia(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

// Initialises the media library once per process; false when it cannot run.
bool media_library_ready();

}  // namespace zelvora::sip
