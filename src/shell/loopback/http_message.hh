// The small part of HTTP/1.1 the loopback transport speaks: requests with a Content-Length body
// (no chunked uploads), answers with a known length, and one streaming answer for events.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zelvora::shell::loopback {

using HeaderList = std::vector<std::pair<std::string, std::string>>;

struct HttpRequest {
  std::string method;
  std::string target;  // as sent: path and query
  std::string path;    // target without the query (still %-encoded)
  std::string query;   // after "?", without it
  HeaderList headers;
  std::size_t body_size = 0;  // from Content-Length, known once the head is read
  std::string body;
  bool keep_alive = true;

  // The first header of that name (names compare without case).
  std::optional<std::string_view> header(std::string_view name) const;
  // The %-decoded value of one query parameter ("+" is a space).
  std::optional<std::string> query_param(std::string_view name) const;
};

struct HttpResponse {
  int status = 200;
  std::string content_type = "text/plain; charset=utf-8";
  std::string body;
  std::string_view more_head;  // further header lines, each ending in CR LF (text that outlives it)
  bool head_only = false;      // HEAD: the length of the body, without it
};

HttpResponse text_response(int status, std::string text);

// The status line and headers of an answer, up to and including the blank line; the body
// follows as it is (or not at all for a HEAD).
std::string response_head(const HttpResponse& response, bool keep_alive);

// The bytes of a whole answer.
std::string serialize_response(const HttpResponse& response, bool keep_alive);

// Reads requests out of the bytes of one connection, in order. Each request shows itself twice:
// first its head alone (`head`), so the caller can refuse it before a byte of its body is kept,
// then, on the calls that follow, whole (`complete`).
class RequestReader {
 public:
  enum class State { incomplete, head, complete, bad };

  // A browser's request head is a few hundred bytes; the limit keeps an idle connection cheap.
  static constexpr std::size_t kMaxHeaderBytes = 16 * 1024;
  static constexpr std::size_t kMaxBodyBytes = 64 * 1024 * 1024;

  void feed(std::string_view bytes) { buffer_.append(bytes); }
  // head: `out` holds the next request without its body. complete: `out` (the same object the
  // head went into) now has its body too, and the request has left the buffer. bad: the bytes
  // are no request this reader speaks (line ends other than CR LF included); the connection
  // must end.
  State next(HttpRequest& out);
  // Bytes of a request not yet complete are waiting.
  bool holds_bytes() const { return !buffer_.empty(); }
  // The current request's head has been handed out and its body is being read.
  bool reading_body() const { return in_body_; }

 private:
  State read_head(HttpRequest& out);

  std::string buffer_;
  std::size_t scanned_ = 0;  // bytes of the current head already looked at
  bool in_body_ = false;
};

std::string_view status_text(int status);

}  // namespace zelvora::shell::loopback
