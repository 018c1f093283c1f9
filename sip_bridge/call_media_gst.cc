// The only GStreamer file: RTP audio pipelines per call.
//
// Threads: the pipeline runs on GStreamer's streaming threads; the pad probes there only bump
// atomic counters. Everything else runs on the SIP thread.
#include <gio/gio.h>
#include <gst/gst.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "sip_bridge/call_media.hh"

namespace zelvora::sip {
namespace {

// Pieces of pipeline text for one codec. The payloader must come last in encode, because start()
// appends " pt=" there and the property has to land on it.
struct Chain {
  std::string_view name;
  int rate;               // rate of the raw audio fed to the encoder
  std::string_view encode;  // raw audio -> RTP (payloader gets pt= appended)
  std::string_view decode;  // RTP -> raw audio
};

// The ptime values are nanoseconds: 20000000 is 20 ms, or 160 samples at 8000 Hz. G722 takes 16000
// Hz audio although its RTP clock is 8000 by standard, so rate here and clock_rate in the codec
// table differ on purpose.
const Chain kChains[] = {
    {"PCMU", 8000, "mulawenc ! rtppcmupay min-ptime=20000000 max-ptime=20000000", "rtppcmudepay ! mulawdec"},
    {"PCMA", 8000, "alawenc ! rtppcmapay min-ptime=20000000 max-ptime=20000000", "rtppcmadepay ! alawdec"},
    {"G722", 16000, "avenc_g722 ! rtpg722pay", "rtpg722depay ! avdec_g722"},
    {"GSM", 8000, "gsmenc ! rtpgsmpay", "rtpgsmdepay ! gsmdec"},
    {"speex", 8000, "speexenc ! rtpspeexpay", "rtpspeexdepay ! speexdec"},
    {"L16", 8000, "audioconvert ! audio/x-raw,format=S16BE ! rtpL16pay", "rtpL16depay"},
};

// Encoding names match in any letter case.
bool same_encoding(std::string_view a, std::string_view b) {
  return a.size() == b.size() && g_ascii_strncasecmp(a.data(), b.data(), a.size()) == 0;
}

const Chain* chain_for(std::string_view name) {
  for (const Chain& c : kChains)
    if (same_encoding(c.name, name)) return &c;
  return nullptr;
}

// Tests and machines without a sound server run on a tone and a null sink (ZELVORA_AUDIO=test).
bool test_audio() {
  const char* v = std::getenv("ZELVORA_AUDIO");
  return v && std::strcmp(v, "test") == 0;
}

// Whether the system lists at least one device of `klass` ("Audio/Source", "Audio/Sink").
bool has_device(const char* klass) {
  GstDeviceMonitor* monitor = gst_device_monitor_new();
  gst_device_monitor_add_filter(monitor, klass, nullptr);
  // The monitor is never started, so this call probes the devices once. An empty result is a null
  // list, and the caller owns the list with a reference on each device.
  GList* devices = gst_device_monitor_get_devices(monitor);
  const bool found = devices != nullptr;
  g_list_free_full(devices, gst_object_unref);
  gst_object_unref(monitor);
  return found;
}

struct GObjectUnref {
  void operator()(gpointer p) const { if (p) g_object_unref(p); }
};

// Caps text in a pipeline description writes buffers in hex, while SDP carries the key in base64.
// "AQID" decodes to the bytes 1, 2, 3 and becomes "010203"; a 30-byte key gives 60 digits.
std::string hex_of_base64(const std::string& b64) {
  gsize len = 0;
  guchar* raw = g_base64_decode(b64.c_str(), &len);
  std::string hex;
  char byte[3];
  for (gsize i = 0; i < len; ++i) {
    std::snprintf(byte, sizeof byte, "%02x", raw[i]);
    hex += byte;
  }
  g_free(raw);
  return hex;
}

// RTP caps spell encoding names in capitals ("SPEEX"), whatever the SDP wrote.
std::string upper(std::string_view name) {
  std::string out(name);
  for (char& c : out) c = g_ascii_toupper(c);
  return out;
}

}  // namespace

// The list is built once and never changed, so pointers from find_codec stay valid for the life of
// the process.
const std::vector<Codec>& supported_codecs() {
  static const std::vector<Codec> codecs = {
      {"PCMU", 0, 8000}, {"PCMA", 8, 8000},    {"G722", 9, 8000},
      {"GSM", 3, 8000},  {"speex", 96, 8000}, {"L16", 97, 8000},
  };
  return codecs;
}

// The rate compared is the SDP clock rate: "g722" at 8000 is found, at 16000 it is not.
const Codec* find_codec(std::string_view encoding_name, int clock_rate) {
  for (const Codec& c : supported_codecs())
    if (c.clock_rate == clock_rate && same_encoding(c.name, encoding_name)) return &c;
  return nullptr;
}

std::optional<SrtpKey> new_srtp_key() {
  guchar raw[30];
  for (guchar& b : raw) b = static_cast<guchar>(g_random_int_range(0, 256));
  gchar* b64 = g_base64_encode(raw, sizeof raw);
  SrtpKey key{1, b64};
  g_free(b64);
  return key;
}

bool media_library_ready() {
  // A static local is initialised once even with several threads calling, and a failure is
  // remembered rather than retried.
  static const bool ready = gst_init_check(nullptr, nullptr, nullptr);
  return ready;
}

// Owns the socket and the pipeline that borrows it. A null pipeline means "not running", so every
// failed launch must leave it null.
struct CallMedia::Impl {
  std::unique_ptr<GSocket, GObjectUnref> socket;
  int port = 0;
  GstElement* pipeline = nullptr;
  std::atomic<std::uint64_t> sent{0};
  std::atomic<std::uint64_t> received{0};

  ~Impl() {
    // The pipeline goes first: its threads use the socket and the counters, and must have stopped
    // before either disappears.
    teardown();
    if (socket) g_socket_close(socket.get(), nullptr);
  }

  // May be called repeatedly. GStreamer requires an element to be in the NULL state before its
  // last reference is dropped.
  void teardown() {
    if (!pipeline) return;
    gst_element_set_state(pipeline, GST_STATE_NULL);  // joins the streaming threads
    gst_object_unref(pipeline);
    pipeline = nullptr;
  }

  static GstPadProbeReturn count(GstPad*, GstPadProbeInfo*, gpointer counter) {
    static_cast<std::atomic<std::uint64_t>*>(counter)->fetch_add(1);
    return GST_PAD_PROBE_OK;
  }

  // Both lookups return references that are dropped here, while the probe stays on the pad. The
  // counter must outlive the pipeline, which holds because both belong to the same Impl.
  void probe(const char* element, const char* pad, std::atomic<std::uint64_t>* counter) {
    GstElement* e = gst_bin_get_by_name(GST_BIN(pipeline), element);
    GstPad* p = gst_element_get_static_pad(e, pad);
    gst_pad_add_probe(p, GST_PAD_PROBE_TYPE_BUFFER, count, counter, nullptr);
    gst_object_unref(p);
    gst_object_unref(e);
  }

  // The description must contain elements named rtp_in and rtp_out. On failure the pipeline is
  // null again but the socket stays open, so start() can try another description.
  bool launch(const std::string& description) {
    GError* error = nullptr;
    GstElement* p = gst_parse_launch(description.c_str(), &error);
    // The parser can return a partly built pipeline along with an error; that is refused too, and
    // released.
    if (error) {
      std::fprintf(stderr, "zelvora sip: media pipeline refused: %s\n", error->message);
      g_error_free(error);
      if (p) gst_object_unref(p);
      return false;
    }
    pipeline = p;
    for (const char* name : {"rtp_in", "rtp_out"}) {
      GstElement* e = gst_bin_get_by_name(GST_BIN(pipeline), name);
      // Both directions share the bound socket, so packets leave from the port that was
      // advertised. With close-socket off, stopping the pipeline does not close it.
      g_object_set(e, "socket", socket.get(), "close-socket", FALSE, nullptr);
      gst_object_unref(e);
    }
    // The probes are placed before the pipeline plays, so the first packets count as well.
    // Arrivals are counted straight from the socket, ahead of decryption and the jitter buffer.
    probe("rtp_in", "src", &received);
    probe("rtp_out", "sink", &sent);
    // Only an outright failure counts; a state change that is still in progress is accepted.
    if (gst_element_set_state(pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
      teardown();
      return false;
    }
    return true;
  }
};

CallMedia::CallMedia(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
CallMedia::~CallMedia() = default;

std::unique_ptr<CallMedia> CallMedia::create(const std::string& local_address) {
  if (!media_library_ready()) return nullptr;
  auto impl = std::make_unique<Impl>();
  impl->socket.reset(g_socket_new(G_SOCKET_FAMILY_IPV4, G_SOCKET_TYPE_DATAGRAM,
                                  G_SOCKET_PROTOCOL_UDP, nullptr));
  if (!impl->socket) return nullptr;
  std::unique_ptr<GInetAddress, GObjectUnref> ip(g_inet_address_new_from_string(local_address.c_str()));
  // Text that is not a literal IP address falls back to all IPv4 interfaces.
  if (!ip) ip.reset(g_inet_address_new_any(G_SOCKET_FAMILY_IPV4));
  // Port 0 lets the system choose; the real number is read back from the socket below.
  std::unique_ptr<GSocketAddress, GObjectUnref> where(g_inet_socket_address_new(ip.get(), 0));
  if (!g_socket_bind(impl->socket.get(), where.get(), FALSE, nullptr)) return nullptr;
  std::unique_ptr<GSocketAddress, GObjectUnref> bound(g_socket_get_local_address(impl->socket.get(), nullptr));
  if (!bound) return nullptr;
  impl->port = g_inet_socket_address_get_port(G_INET_SOCKET_ADDRESS(bound.get()));
  // The constructor is private, so std::make_unique could not call it.
  return std::unique_ptr<CallMedia>(new CallMedia(std::move(impl)));
}

int CallMedia::local_port() const { return impl_->port; }
bool CallMedia::running() const { return impl_->pipeline != nullptr; }
std::uint64_t CallMedia::packets_sent() const { return impl_->sent.load(); }
std::uint64_t CallMedia::packets_received() const { return impl_->received.load(); }

// Builds one description holding two separate chains, sound to peer and peer to sound, and
// launches it. When a pipeline already runs it answers true and ignores the new target.
bool CallMedia::start(const MediaTarget& t) {
  if (running()) return true;
  const Chain* chain = t.codec ? chain_for(t.codec->name) : nullptr;
  if (!chain || t.port <= 0) return false;
  const std::string pt = std::to_string(t.payload_type);
  const std::string rate = std::to_string(chain->rate);
  const std::string clock = std::to_string(t.codec->clock_rate);
  std::string encode = std::string(chain->encode) + " pt=" + pt;
  std::string out = "audioconvert ! audioresample ! audio/x-raw,rate=" + rate + ",channels=1 ! " +
                    encode;
  // A UDP source cannot tell what it receives, so the caps must say it. The clock comes from the
  // codec, not the chain: G722 is announced with 8000 although its raw audio runs at 16000.
  std::string in_caps = "application/x-rtp,media=(string)audio,clock-rate=(int)" + clock +
                        ",encoding-name=(string)" + upper(chain->name) +
                        ",payload=(int)" + pt;
  if (chain->name == "L16") in_caps += ",channels=(int)1";
  std::string in_head;
  if (t.send_key && t.receive_key) {
    out += " ! srtpenc key=" + hex_of_base64(t.send_key->inline_key) +
           " rtp-cipher=aes-128-icm rtp-auth=hmac-sha1-80 rtcp-cipher=aes-128-icm"
           " rtcp-auth=hmac-sha1-80";
    // The encrypted stream has the same caps under another media type, plus the peer's key and the
    // ciphers. The plain caps are kept for the filter after srtpdec, which tells the later
    // elements what the decrypted packets are.
    std::string srtp_caps = in_caps;
    srtp_caps.replace(0, std::strlen("application/x-rtp"), "application/x-srtp");
    srtp_caps += ",srtp-key=(buffer)" + hex_of_base64(t.receive_key->inline_key) +
                 ",srtp-cipher=(string)aes-128-icm,srtp-auth=(string)hmac-sha1-80"
                 ",srtcp-cipher=(string)aes-128-icm,srtcp-auth=(string)hmac-sha1-80";
    in_head = "udpsrc name=rtp_in caps=\"" + srtp_caps + "\" ! srtpdec ! capsfilter caps=\"" +
              in_caps + "\" ! ";
  } else {
    in_head = "udpsrc name=rtp_in caps=\"" + in_caps + "\" ! ";
  }
  // Packets go out as soon as they are ready instead of waiting for the clock, and this sink does
  // not hold up the pipeline's change to playing.
  const std::string sink_out = " ! udpsink name=rtp_out host=" + t.address +
                               " port=" + std::to_string(t.port) + " sync=false async=false";
  // A latency of 60 ms leaves room for three packets of 20 ms to arrive late or out of order.
  const std::string in = in_head + "rtpjitterbuffer latency=60 ! " + std::string(chain->decode) +
                         " ! audioconvert ! audioresample ! ";
  if (test_audio())
    return impl_->launch("audiotestsrc is-live=true wave=sine freq=440 samplesperbuffer=160 ! " +
                         out + sink_out + "  " + in + "fakesink sync=false");
  // Both devices must be listed before the real pipeline is tried. If that launch fails, control
  // falls through to the silent one on the same socket.
  if (has_device("Audio/Source") && has_device("Audio/Sink") &&
      impl_->launch("autoaudiosrc ! " + out + sink_out + "  " + in + "autoaudiosink"))
    return true;
  // No sound device: keep the call up, sending silence.
  std::fprintf(stderr, "zelvora sip: no sound device could be opened; the call sends silence\n");
  // The live source paces the silence in real time. Incoming audio is still received, decoded and
  // counted, then dropped.
  return impl_->launch("audiotestsrc is-live=true wave=silence samplesperbuffer=160 ! " + out +
                       sink_out + "  " + in + "fakesink sync=false");
}

}  // namespace zelvora::sip
