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
  HeaderList headers;
  bool head_only = false;  // HEAD: the length of the body, without it
};

HttpResponse text_response(int status, std::string text);

// The bytes of a whole answer.
std::string serialize_response(const HttpResponse& response, bool keep_alive);

// Reads requests out of the bytes of one connection, in order.
class RequestReader {
 public:
  enum class State { incomplete, complete, bad };

  static constexpr std::size_t kMaxHeaderBytes = 64 * 1024;
  static constexpr std::size_t kMaxBodyBytes = 64 * 1024 * 1024;

  void feed(std::string_view bytes) { buffer_.append(bytes); }
  // complete: `out` holds the next request, which leaves the buffer. bad: the connection must end.
  State next(HttpRequest& out);

 private:
  std::string buffer_;
};

std::string_view status_text(int status);

}  // namespace zelvora::shell::loopback
