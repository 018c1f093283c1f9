/*
 * Runs one-off write tests on a serial port. Both commands check their input before any port is
 * opened, then pass bytes, a reply window and their own error texts to a shared exchange. That
 * exchange opens the port, writes, flushes, collects the reply and closes the port, and the first
 * failing step ends it with that step's message. What was sent and received is reported as
 * hexadecimal, the reply also as text.
 */
#include "terminal/line_probe.hh"

#include <algorithm>
#include <array>
#include <span>
#include <thread>
#include <utility>

#include "terminal/hex_bytes.hh"
#include "terminal/line_settings.hh"
#include "lib/unicode_text.hh"

namespace zelvora::terminal {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::chrono::milliseconds kDefaultWindow{2000};
constexpr std::chrono::milliseconds kShortestWindow{100};
constexpr std::chrono::milliseconds kLongestWindow{10000};
constexpr std::chrono::milliseconds kPauseAfterData{50};
constexpr std::size_t kReadBufferSize = 1024;

// A view without a copy: the text must outlive the span, as the local `text` in
// terminal_write_test does through the exchange.
std::span<const std::uint8_t> as_bytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// The failure texts of one command's steps: the two commands word them differently.
struct StepTexts {
  std::string open;  // the whole message up to the system's error text
  std::string write;
  std::string flush;
};

StepTexts write_test_texts(const std::string& port, std::uint32_t baud) {
  return {"تعذر فتح المنفذ " + port_and_speed(port, baud) + ": ",
          "تعذر إرسال بيانات الاختبار إلى " + port + ": ",
          "تعذر تفريغ Buffer الإرسال على " + port + ": "};
}

StepTexts write_hex_texts(const std::string& port) {
  return {"تعذر فتح المنفذ " + port + ": ", "فشل إرسال HEX إلى " + port + ": ",
          "فشل Flush على " + port + ": "};
}

// Open, write, flush, capture, close: the exchange both commands share.
Result<TerminalWriteTestResult> exchange(const std::string& port_name, std::uint32_t baud_rate,
                                         std::span<const std::uint8_t> bytes,
                                         std::chrono::milliseconds window, const StepTexts& texts) {
  // Held in an optional so that the port can be opened inside one try block and still live through
  // the next ones. Each step has its own block to pair a SerialError with the right text; an early
  // return destroys the port.
  std::optional<SerialPort> port;
  try {
    port.emplace(open_cleared(port_name, baud_rate, kWriteTestTimeout));
  } catch (const SerialError& e) {
    return fail(texts.open + e.what());
  }
  try {
    port->write_all(bytes);
  } catch (const SerialError& e) {
    return fail(texts.write + e.what());
  }
  try {
    port->flush();
  } catch (const SerialError& e) {
    return fail(texts.flush + e.what());
  }
  Reply reply;
  try {
    reply = capture_reply(*port, window);
  } catch (const SerialError& e) {
    return fail("فشل قراءة الرد من " + port_name + ": " + e.what());
  }
  // Releases the port before the result is put together, so formatting does not keep the line
  // occupied.
  port.reset();

  TerminalWriteTestResult result;
  result.port_name = port_name;
  result.baud_rate = baud_rate;
  result.sent_hex = bytes_to_hex_text(bytes);
  // The request's full size, which holds because this point is reached only when write_all did not
  // throw.
  result.bytes_written = bytes.size();
  // Silence is not a failure: `success` keeps its default of true and only this flag turns false.
  result.response_received = !reply.bytes.empty();
  // Ill-formed bytes are replaced in this text, so the hexadecimal form below is the exact record
  // of the reply.
  result.response_text = decode_utf8_lossy(reply.bytes);
  result.response_hex = bytes_to_hex_text(reply.bytes);
  result.response_bytes = reply.bytes.size();
  result.elapsed_ms = reply.elapsed.count();
  return result;
}

}  // namespace

Json to_json(const TerminalWriteTestResult& r) {
  return Json{{"success", r.success},
              {"port_name", r.port_name},
              {"baud_rate", r.baud_rate},
              {"sent_text", r.sent_text},
              {"sent_hex", r.sent_hex},
              {"bytes_written", r.bytes_written},
              {"response_received", r.response_received},
              {"response_text", r.response_text},
              {"response_hex", r.response_hex},
              {"response_bytes", r.response_bytes},
              {"elapsed_ms", r.elapsed_ms}};
}

std::chrono::milliseconds reply_window(std::optional<std::uint64_t> timeout_ms) {
  if (!timeout_ms) return kDefaultWindow;
  // The clamp works on the unsigned value before it becomes a signed duration, so even the largest
  // input is cut to 10,000 first; 0 and 50 both give 100.
  const auto wanted = static_cast<std::uint64_t>(
      std::clamp<std::uint64_t>(*timeout_ms, kShortestWindow.count(), kLongestWindow.count()));
  return std::chrono::milliseconds(wanted);
}

Reply capture_reply(SerialPort& port, std::chrono::milliseconds window) {
  Reply reply;
  std::array<std::uint8_t, kReadBufferSize> buffer{};
  const auto start = Clock::now();
  // The window limits when a read may start, not when the loop ends. With a 100 ms window, a read
  // that starts at 99 ms and brings data still adds its own time and the 50 ms pause.
  while (Clock::now() - start < window) {
    const ReadOutcome got = port.read(buffer);
    // Timeouts before the first byte keep the loop waiting, since a terminal may answer late;
    // after data has arrived, a timeout ends the reply.
    if (got.kind == ReadOutcome::Kind::data) {
      // Only the first `count` bytes belong to this read; the rest of the buffer may hold older
      // data.
      reply.bytes.insert(reply.bytes.end(), buffer.begin(), buffer.begin() + got.count);
      std::this_thread::sleep_for(kPauseAfterData);
    } else if (got.kind == ReadOutcome::Kind::timed_out && !reply.bytes.empty()) {
      break;  // the first quiet read after the reply began
    }
  }
  // Includes the pauses and the final quiet read, so it is longer than the reply itself took.
  reply.elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
  return reply;
}

Result<TerminalWriteTestResult> terminal_write_test(std::string_view port_name,
                                                    std::uint32_t baud_rate,
                                                    std::optional<std::string> message,
                                                    std::optional<std::uint64_t> timeout_ms) {
  Result<std::string> name = checked_port_name(port_name, baud_rate);
  if (!name) return fail(name.error());
  // Only an absent message gets the default; an empty one stays empty and is refused on the next
  // line.
  const std::string text = message ? std::move(*message) : std::string(kDefaultTestMessage);
  if (text.empty()) return fail("رسالة الاختبار فارغة");
  const auto window = reply_window(timeout_ms);

  Result<TerminalWriteTestResult> result =
      exchange(*name, baud_rate, as_bytes(text), window, write_test_texts(*name, baud_rate));
  // Filled in here because the exchange sees only bytes; a failed result holds no record to fill.
  if (result) result->sent_text = text;
  return result;
}

Result<TerminalWriteTestResult> terminal_write_hex(std::string_view port_name,
                                                   std::uint32_t baud_rate,
                                                   std::string_view hex_data,
                                                   std::optional<std::uint64_t> timeout_ms) {
  Result<std::string> name = checked_port_name(port_name, baud_rate, "لم يتم تحديد منفذ الجهاز");
  if (!name) return fail(name.error());
  Result<std::vector<std::uint8_t>> bytes = parse_hex_data(hex_data);
  if (!bytes) return fail(bytes.error());
  const auto window = reply_window(timeout_ms);
  // `sent_text` stays empty for this command; the bytes show up in `sent_hex`.
  return exchange(*name, baud_rate, *bytes, window, write_hex_texts(*name));
}

}  // namespace zelvora::terminal
