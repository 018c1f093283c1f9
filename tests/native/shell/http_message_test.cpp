/*
 * Feeds raw bytes to RequestReader and checks the states that next() returns, then checks how
 * answers and the page script are written as text. A request passes through two results, head and
 * then complete, with incomplete meaning that more bytes are needed and bad that the input is
 * refused. One HttpRequest is filled in across those calls, so its fields are read right after the
 * state that completes them. Several requests can sit in one feed, which is why callers keep
 * calling next() until it says incomplete.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/loopback/bridge_routes.hh"
#include "shell/loopback/http_message.hh"

namespace zelvora::shell::loopback {
namespace {

TEST(RequestReader, ReadsPipelinedRequestsAcrossChunks) {
  RequestReader reader;
  HttpRequest request;
  std::string bytes =
      "POST /ipc HTTP/1.1\r\nHost: 127.0.0.1:9\r\nx-zelvora-token: abc\r\nContent-Length: 5\r\n\r\nhello"
      "GET /events?token=a%2Bb+c&page=p1 HTTP/1.1\r\nHost: 127.0.0.1:9\r\nConnection: close\r\n\r\n";
  // The first 40 bytes end one letter into the token header's name, so not even the head is there.
  reader.feed(bytes.substr(0, 40));
  EXPECT_EQ(reader.next(request), RequestReader::State::incomplete);
  reader.feed(bytes.substr(40, 44));
  // The head comes first, alone, so it can be judged before the body is kept.
  ASSERT_EQ(reader.next(request), RequestReader::State::head);
  EXPECT_EQ(request.body_size, 5u);
  EXPECT_EQ(request.body, "");
  EXPECT_EQ(reader.next(request), RequestReader::State::incomplete);
  // The head takes 82 bytes, so the feed up to byte 84 brought the first two letters of the body.
  // This one brings "llo" and the whole second request.
  reader.feed(bytes.substr(84));
  ASSERT_EQ(reader.next(request), RequestReader::State::complete);
  EXPECT_EQ(request.method, "POST");
  EXPECT_EQ(request.path, "/ipc");
  EXPECT_EQ(request.body, "hello");
  EXPECT_EQ(request.header("X-Zelvora-Token").value_or(""), "abc");
  EXPECT_TRUE(request.keep_alive);
  ASSERT_EQ(reader.next(request), RequestReader::State::head);
  ASSERT_EQ(reader.next(request), RequestReader::State::complete);
  EXPECT_EQ(request.path, "/events");
  // An escaped plus stays a plus while a bare one means a space: "a%2Bb+c" reads as "a+b c".
  EXPECT_EQ(request.query_param("token").value_or(""), "a+b c");
  EXPECT_EQ(request.query_param("page").value_or(""), "p1");
  EXPECT_FALSE(request.query_param("missing"));
  EXPECT_FALSE(request.keep_alive);
  EXPECT_EQ(reader.next(request), RequestReader::State::incomplete);
}

TEST(RequestReader, ReadsTheSameRequestsHoweverTheBytesArrive) {
  const std::string bytes =
      "POST /ipc HTTP/1.1\r\nHost: 127.0.0.1:9\r\nContent-Length: 5\r\n\r\nhello"
      "GET /a HTTP/1.1\r\n\r\nGET /b HTTP/1.1\r\nConnection: close\r\n\r\n";
  // Small pieces split line ends and header names. With 64, the first piece stops one byte short
  // of the first request's 65, and the second piece completes all three requests.
  for (std::size_t piece : {1u, 2u, 3u, 5u, 7u, 64u}) {
    RequestReader reader;
    HttpRequest request;
    std::vector<std::string> seen;
    for (std::size_t at = 0; at < bytes.size(); at += piece) {
      reader.feed(std::string_view(bytes).substr(at, piece));
      // One feed may finish several requests, so next() is drained before more bytes go in. Heads
      // are passed over; only complete requests are recorded.
      for (RequestReader::State state; (state = reader.next(request)) != RequestReader::State::incomplete;) {
        ASSERT_NE(state, RequestReader::State::bad) << piece;
        if (state == RequestReader::State::complete) seen.push_back(request.path + ":" + request.body);
      }
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"/ipc:hello", "/a:", "/b:"})) << piece;
  }
}

TEST(RequestReader, RefusesWhatItDoesNotSpeak) {
  const char* bad[] = {
      "GET / HTTP/2\r\n\r\n",
      "GET\r\n\r\n",
      "GET relative HTTP/1.1\r\n\r\n",
      "POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n",
      "POST / HTTP/1.1\r\nContent-Length: -1\r\n\r\n",
      "POST / HTTP/1.1\r\nContent-Length: 99999999999\r\n\r\n",
      "GET / HTTP/1.1\r\nno colon\r\n\r\n",
      "POST / HTTP/1.1\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\n",
      // Line ends other than CR LF: refused at once instead of waited on.
      "GET / HTTP/1.1\n",
      "GET / HTTP/1.1\nHost: x\n\n",
      "GET / HTTP/1.1\r\nHost: x\n\r\n",
      "GET / HTTP/1.1\rHost: x\r\n\r\n",
  };
  for (const char* text : bad) {
    RequestReader reader;
    HttpRequest request;
    reader.feed(text);
    EXPECT_EQ(reader.next(request), RequestReader::State::bad) << text;
    // The same bytes a byte at a time (a line end split between two reads included).
    RequestReader trickled;
    RequestReader::State state = RequestReader::State::incomplete;
    // Feeding stops at the first bad. The inner loop steps over a head, since a refusal may come
    // only from the call after it.
    for (const char* c = text; *c != '\0' && state != RequestReader::State::bad; ++c) {
      trickled.feed(std::string_view(c, 1));
      while ((state = trickled.next(request)) == RequestReader::State::head) {
      }
    }
    EXPECT_EQ(state, RequestReader::State::bad) << "a byte at a time: " << text;
  }
  RequestReader endless;
  HttpRequest request;
  // A header line with no end, one byte past the limit in its value alone: it must be refused, not
  // buffered while waiting for a line end.
  endless.feed("GET / HTTP/1.1\r\nX: " + std::string(RequestReader::kMaxHeaderBytes + 1, 'a'));
  EXPECT_EQ(endless.next(request), RequestReader::State::bad);
}

TEST(Response, CarriesLengthTypeAndNoPolicy) {
  HttpResponse response = text_response(401, "missing or wrong token");
  std::string bytes = serialize_response(response, false);
  EXPECT_TRUE(bytes.starts_with("HTTP/1.1 401 Unauthorized\r\n"));
  // "missing or wrong token" is 22 characters long. The false passed to serialize_response is what
  // yields "Connection: close".
  EXPECT_NE(bytes.find("Content-Length: 22\r\n"), std::string::npos);
  EXPECT_NE(bytes.find("Connection: close\r\n"), std::string::npos);
  EXPECT_EQ(bytes.find("Content-Security-Policy"), std::string::npos);
  EXPECT_TRUE(bytes.ends_with("\r\n\r\nmissing or wrong token"));
}

TEST(PageScript, GoesFirstInTheHead) {
  EXPECT_EQ(with_page_script("<html><head><title>t</title></head></html>", "x()"),
            "<html><head><script>x()</script><title>t</title></head></html>");
  // With no head tag to follow, the script goes before everything else.
  EXPECT_EQ(with_page_script("<p>bare</p>", "x()"), "<script>x()</script><p>bare</p>");
}

}  // namespace
}  // namespace zelvora::shell::loopback
