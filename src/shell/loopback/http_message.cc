/*
 * Reads HTTP/1.x requests out of a growing byte buffer and writes the heads and bodies of
 * responses. The reader works in two steps: next() first reports a head, so that the caller can
 * refuse the request early, and later the complete request once its body has arrived. Bytes beyond
 * one request stay in the buffer for the next. Line ends, lengths and versions are taken strictly,
 * and what does not fit is reported as bad, not repaired.
 */
#include "shell/loopback/http_message.hh"

#include <algorithm>
#include <charconv>

#include "shell/percent_escapes.hh"

namespace zelvora::shell::loopback {

namespace {

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Header names are ASCII tokens: they compare without case, whatever the program's locale.
bool same_name(std::string_view a, std::string_view b) {
  // The sizes are compared first because std::equal reads as many characters of b as a has.
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return ascii_lower(x) == ascii_lower(y); });
}

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) {
    text.remove_suffix(1);
  }
  return text;
}

// Splits "METHOD TARGET HTTP/1.x"; false when the line is not one.
bool parse_request_line(std::string_view line, HttpRequest& out, bool& http10) {
  auto first = line.find(' ');
  auto last = line.rfind(' ');
  // Equal positions mean one space or none. In "GET /a?b=1 HTTP/1.1" the spaces are at 3 and 10,
  // so the target is the 6 characters from 4.
  if (first == std::string_view::npos || last == first) return false;
  std::string_view version = line.substr(last + 1);
  if (version != "HTTP/1.1" && version != "HTTP/1.0") return false;
  http10 = version == "HTTP/1.0";
  out.method = std::string(line.substr(0, first));
  out.target = std::string(line.substr(first + 1, last - first - 1));
  if (out.method.empty() || out.target.empty() || out.target.front() != '/') return false;
  auto question = out.target.find('?');
  // Without a question mark the position is npos, and substr then takes the whole target.
  out.path = out.target.substr(0, question);
  out.query = question == std::string::npos ? std::string() : out.target.substr(question + 1);
  return true;
}

}  // namespace

// The first header of that name wins, and the view points into this request, so it must not
// outlive it.
std::optional<std::string_view> HttpRequest::header(std::string_view name) const {
  for (const auto& [key, value] : headers) {
    if (same_name(key, name)) return value;
  }
  return std::nullopt;
}

// Names are compared after decoding, and the first match wins. In "page=7&token", "page" gives
// "7", "token" gives an empty string and any other name gives nullopt, so callers can tell empty
// from absent.
std::optional<std::string> HttpRequest::query_param(std::string_view name) const {
  std::string_view rest = query;
  while (!rest.empty()) {
    auto amp = rest.find('&');
    std::string_view pair = rest.substr(0, amp);
    rest = amp == std::string_view::npos ? std::string_view{} : rest.substr(amp + 1);
    auto eq = pair.find('=');
    if (percent_decoded(pair.substr(0, eq), true) != name) continue;
    return eq == std::string_view::npos ? std::string() : percent_decoded(pair.substr(eq + 1), true);
  }
  return std::nullopt;
}

std::string_view status_text(int status) {
  switch (status) {
    case 200: return "OK";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 408: return "Request Timeout";
    case 413: return "Content Too Large";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    default: return "Unknown";
  }
}

HttpResponse text_response(int status, std::string text) {
  HttpResponse response;
  response.status = status;
  response.body = std::move(text);
  return response;
}

std::string response_head(const HttpResponse& response, bool keep_alive) {
  const std::string_view reason = status_text(response.status);
  // A 64-bit size has at most 20 digits, so 24 characters are enough. to_chars writes no null
  // byte, which is why the text is appended by its end pointer.
  char length[24];
  const auto length_end = std::to_chars(length, length + sizeof length, response.body.size()).ptr;
  std::string out;
  out.reserve(160 + reason.size() + response.content_type.size() + response.more_head.size());
  out += "HTTP/1.1 ";
  out += std::to_string(response.status);
  out += ' ';
  out += reason;
  out += "\r\nContent-Type: ";
  out += response.content_type;
  out += "\r\nContent-Length: ";
  out.append(length, length_end);
  out += "\r\nCache-Control: no-store\r\n";
  out += keep_alive ? "Connection: keep-alive\r\n" : "Connection: close\r\n";
  // Each extra line must bring its own CR LF, because the next piece added is the blank line that
  // ends the head.
  out += response.more_head;
  out += "\r\n";
  return out;
}

std::string serialize_response(const HttpResponse& response, bool keep_alive) {
  std::string out = response_head(response, keep_alive);
  // The head keeps the length of the full body even when the body is left out.
  if (!response.head_only) out += response.body;
  return out;
}

// The caller passes the same request object until it is complete, since the body's size is read
// back from it. A POST with 5 bytes gives head, then incomplete until 5 bytes are there, then
// complete; without a body, the call after head completes at once.
RequestReader::State RequestReader::next(HttpRequest& out) {
  if (!in_body_) {
    State state = read_head(out);
    if (state != State::head) return state;
    in_body_ = true;
    return State::head;
  }
  if (buffer_.size() < out.body_size) return State::incomplete;
  if (buffer_.size() == out.body_size) {
    // When the buffer holds just this body it is moved, not copied; the clear is needed because a
    // moved-from string has no promised content.
    out.body = std::move(buffer_);
    buffer_.clear();
  } else {
    out.body = buffer_.substr(0, out.body_size);
    buffer_.erase(0, out.body_size);
  }
  in_body_ = false;
  return State::complete;
}

RequestReader::State RequestReader::read_head(HttpRequest& out) {
  // Only the bytes that came since the last look are scanned (and the last few before them, for
  // a line end split between two reads): a head sent a byte at a time costs no more than one sent
  // whole.
  auto end = buffer_.find("\r\n\r\n", scanned_ >= 3 ? scanned_ - 3 : 0);
  // Two bytes past the end position take in the last header's own CR LF, so the checks below see
  // that pair whole.
  std::string_view seen(buffer_.data(), end == std::string::npos ? buffer_.size() : end + 2);
  // Only CR LF ends a line: a bare LF or CR would otherwise leave the head unfinished forever
  // (and lets two readers of one request disagree on where it ends).
  const std::size_t from = scanned_ > 0 ? scanned_ - 1 : 0;
  for (auto i = seen.find('\n', from); i != std::string_view::npos; i = seen.find('\n', i + 1)) {
    if (i == 0 || seen[i - 1] != '\r') return State::bad;
  }
  for (auto i = seen.find('\r', from); i != std::string_view::npos; i = seen.find('\r', i + 1)) {
    // A CR that is the last byte so far is not judged yet: the next look starts one byte back and
    // sees it together with what follows.
    if (i + 1 < seen.size() && seen[i + 1] != '\n') return State::bad;
  }
  if (end == std::string::npos) {
    scanned_ = buffer_.size();
    // The limit also holds for a head that never ends, so the buffer cannot grow without bound
    // while waiting.
    return buffer_.size() > kMaxHeaderBytes ? State::bad : State::incomplete;
  }
  scanned_ = 0;  // the next head starts where this one's body ends
  if (end > kMaxHeaderBytes) return State::bad;
  // Filled apart from out, which therefore stays untouched if the head turns out bad.
  HttpRequest request;
  request.headers.reserve(12);  // a browser's usual count: one allocation
  // This view stops before the final CR LF, so the last line has no line end after it, and the
  // searches below take npos to mean the rest.
  std::string_view head(buffer_.data(), end);
  auto line_end = head.find("\r\n");
  bool http10 = false;
  if (!parse_request_line(head.substr(0, line_end), request, http10)) return State::bad;
  std::string_view rest = line_end == std::string_view::npos ? std::string_view{} : head.substr(line_end + 2);
  bool has_length = false;
  while (!rest.empty()) {
    auto next_line = rest.find("\r\n");
    std::string_view line = rest.substr(0, next_line);
    rest = next_line == std::string_view::npos ? std::string_view{} : rest.substr(next_line + 2);
    auto colon = line.find(':');
    // A line without a colon or with an empty name makes the whole head bad.
    if (colon == std::string_view::npos || colon == 0) return State::bad;
    std::string name(line.substr(0, colon));
    std::string value(trimmed(line.substr(colon + 1)));
    if (same_name(name, "Transfer-Encoding")) return State::bad;  // no chunked uploads here
    if (same_name(name, "Content-Length")) {
      std::size_t size = 0;
      auto [ptr, ec] = std::from_chars(value.data(), value.data() + value.size(), size);
      // The value must be digits throughout, so an empty one or "12x" is bad. A repeated header
      // passes only if it agrees: 5 and 5 is accepted, 5 and 6 is not.
      if (ec != std::errc() || ptr != value.data() + value.size() || size > kMaxBodyBytes ||
          (has_length && size != request.body_size)) {
        return State::bad;
      }
      has_length = true;
      request.body_size = size;
    }
    request.headers.emplace_back(std::move(name), std::move(value));
  }
  // The 4 covers the last line end and the blank line, leaving the body at the front. The views
  // into the buffer are no longer valid after this; names and values were copied.
  buffer_.erase(0, end + 4);
  auto connection = request.header("Connection");
  // Without a Connection header the version decides: 1.1 stays open and 1.0 does not. "close" ends
  // the connection in both.
  request.keep_alive = connection ? !same_name(*connection, "close") : !http10;
  if (http10 && connection && same_name(*connection, "keep-alive")) request.keep_alive = true;
  out = std::move(request);
  return State::head;
}

}  // namespace zelvora::shell::loopback
