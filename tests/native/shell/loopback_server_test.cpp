// The loopback server under callers that do not play by the rules: connections that never send
// a whole request, bodies without a token, thousands of idle connections. A real server on a
// real port with the bridge's own routes; the time-outs are shortened so the tests stay quick.
#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "shell/loopback/bridge_routes.hh"
#include "shell/loopback/loopback_server.hh"
#include "shell/loopback/unique_fd.hh"

namespace zelvora::shell::loopback {
namespace {

using namespace std::chrono_literals;

constexpr const char* kToken = "0123456789abcdef0123456789abcdef";

// The descriptor that opendir holds is counted too. It adds one to each result alike, so two
// counts can still be compared. Names starting with a dot are the directory's own entries.
std::size_t open_descriptors() {
  std::size_t count = 0;
  DIR* dir = ::opendir("/proc/self/fd");
  while (dirent* entry = ::readdir(dir)) count += entry->d_name[0] != '.';
  ::closedir(dir);
  return count;
}

std::size_t thread_count() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    // The number starts after the 8 characters of "Threads:"; stoul skips the blank between them.
    // Zero comes back only if the line isn't found.
    if (line.starts_with("Threads:")) return std::stoul(line.substr(8));
  }
  return 0;
}

// Runs a shell, its bridge routes and a listening server in the test's own process. Each test
// calls start() itself, so it can set its limits first, and then speaks to the server through
// plain client sockets.
struct LoopbackServerTest : ::testing::Test {
  std::unique_ptr<Shell> shell;
  std::unique_ptr<LoopbackServer> server;
  std::unique_ptr<BridgeRoutes> routes;

  // "hang" waits until the test releases it: a command stuck in its work.
  std::promise<void> release;
  // Shared, so that many handler calls can wait on it at once. One set_value frees them all, and a
  // "hang" that runs later passes straight through.
  std::shared_future<void> released = release.get_future().share();

  // The order matters: the routes need the port, which is known only after listen(0) has had one
  // assigned, and serve() comes last because its callbacks use the routes. The ASSERT leaves only
  // this method when listening fails.
  void start(Limits limits = {}) {
    ShellParts parts;
    parts.handler = [this](std::string_view name, const Json&, CommandContext&,
                           std::optional<Result<Json>>& answer) {
      // Blocks the thread that runs the command, which is how a test keeps a worker occupied. Once
      // released, "hang" answers "pong" like "ping"; other names return false and are reported as
      // not found.
      if (name == "hang") released.wait();
      if (name != "ping" && name != "hang") return false;
      answer.emplace(Json("pong"));
      return true;
    };
    shell = std::make_unique<Shell>(std::move(parts));
    auto listening = LoopbackServer::listen(0, limits);
    ASSERT_TRUE(listening) << listening.error();
    server = std::move(*listening);
    routes = std::make_unique<BridgeRoutes>(*shell, std::span<const EmbeddedAsset>{},
                                            BridgeOptions{kToken, server->port(), false});
    // The server gets three functions: one answers a complete request, one judges a head before
    // its body has come, and one names the kind by which requests share the workers.
    server->serve(
        [this](const HttpRequest& request, Connection& connection, std::stop_token stop) {
          return routes->handle(request, connection, stop);
        },
        [this](const HttpRequest& head) { return routes->screen(head); }, &BridgeRoutes::kind);
  }
  // Waiting commands are released first, so that no worker is still blocked when the server goes.
  // The server is then destroyed before the routes and the shell, because its callbacks reach into
  // both. A test that already released the promise makes set_value throw, which is expected here.
  void TearDown() override {
    try {
      release.set_value();  // a test that stopped early leaves no call hanging
    } catch (const std::future_error&) {
    }
    server.reset();
    routes.reset();
    shell.reset();
  }

  // A failed connect gives an empty UniqueFd, and the socket opened for it is closed on return.
  // Callers that depend on the connection check for that.
  UniqueFd connect_client() const {
    UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(server->port());
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return UniqueFd();
    return fd;
  }

  std::string host() const { return "127.0.0.1:" + std::to_string(server->port()); }

  std::string ping_request(bool close = true) const { return call_request(R"({"cmd":"ping","args":{}})", close); }

  // The length is taken from the body, so a request built here is complete as sent. Tests that
  // need a stalled one cut the text or write their own head. With close false there is no
  // Connection header, and HTTP/1.1 then keeps the connection open.
  std::string call_request(const std::string& body, bool close = true) const {
    return "POST /ipc HTTP/1.1\r\nHost: " + host() + "\r\nX-Zelvora-Token: " + kToken +
           "\r\nContent-Length: " + std::to_string(body.size()) +
           (close ? "\r\nConnection: close" : "") + "\r\n\r\n" + body;
  }
};

void send_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    // The server may refuse and close while the client is still writing. MSG_NOSIGNAL turns that
    // into an error result; without it SIGPIPE would end the test process. A short send is
    // continued with the bytes that are left.
    ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

// What the server sends until it closes the connection or `limit` passes.
std::string read_answer(int fd, std::chrono::milliseconds limit = 5s) {
  std::string text;
  const auto until = std::chrono::steady_clock::now() + limit;
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    // The mark keeps a time-out apart from a real close. A test that expects "" fails if the
    // connection was merely silent.
    if (left.count() <= 0) return text + "<no end>";
    pollfd item{fd, POLLIN, 0};
    // A time-out or an interrupted poll goes back to the top, where the clock decides whether to
    // go on.
    if (::poll(&item, 1, static_cast<int>(left.count())) <= 0) continue;
    char buffer[4096];
    ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    // An orderly end and a reset count the same: what came before is the answer.
    if (n <= 0) return text;
    text.append(buffer, static_cast<std::size_t>(n));
  }
}

// One whole answer (its head and the body its Content-Length gives), on a kept connection.
std::string read_one_answer(int fd, std::chrono::milliseconds limit = 5s) {
  std::string text;
  const auto until = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < until) {
    const auto end = text.find("\r\n\r\n");
    const auto length_at = text.find("Content-Length: ");
    // The length must stand before the blank line, so the same words in a body don't count. The
    // body starts 4 characters after the blank line's position and the number 16 after the header
    // name's: with the blank line at 100 and a length of 22, the text is whole from 126 characters
    // on.
    if (end != std::string::npos && length_at < end &&
        text.size() >= end + 4 + std::stoul(text.substr(length_at + 16))) {
      return text;
    }
    pollfd item{fd, POLLIN, 0};
    // Waits in slices of at most 50 ms, so the deadline is looked at again even when nothing
    // arrives.
    if (::poll(&item, 1, 50) <= 0) continue;
    char buffer[4096];
    ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) return text;
    text.append(buffer, static_cast<std::size_t>(n));
  }
  return text + "<no end>";
}

std::string status_line(const std::string& answer) { return answer.substr(0, answer.find("\r\n")); }

// The answers in what one connection received, each as its status line and body.
std::vector<std::pair<std::string, std::string>> answers_in(std::string text) {
  std::vector<std::pair<std::string, std::string>> out;
  // Takes one whole answer off the front per turn and stops at the first that lacks its head, its
  // length or part of its body.
  for (;;) {
    const auto end = text.find("\r\n\r\n");
    const auto length_at = text.find("Content-Length: ");
    if (end == std::string::npos || length_at > end) break;
    const std::size_t length = std::stoul(text.substr(length_at + 16));
    if (text.size() < end + 4 + length) break;
    out.emplace_back(status_line(text), text.substr(end + 4, length));
    text.erase(0, end + 4 + length);
  }
  // Left-over text becomes an entry of its own, so a cut answer or the "<no end>" mark makes a
  // comparison fail instead of being dropped.
  if (!text.empty()) out.emplace_back("<rest>", text);
  return out;
}

TEST_F(LoopbackServerTest, RefusesOnTheHeadWithoutWaitingForTheBody) {
  start();
  struct Case {
    std::string head;
    const char* status;
  };
  // Announces 60 MB that are not sent. A server that waited for the body before judging the
  // request could not give the expected status.
  const std::string big = "\r\nContent-Length: 60000000\r\n\r\n";
  for (const Case& c : {
           Case{"POST /ipc HTTP/1.1\r\nHost: " + host() + big, "HTTP/1.1 401 Unauthorized"},
           Case{"POST /ipc HTTP/1.1\r\nHost: " + host() + "\r\nX-Zelvora-Token: wrong" + big,
                "HTTP/1.1 401 Unauthorized"},
           Case{"POST /ipc HTTP/1.1\r\nHost: evil.example\r\nX-Zelvora-Token: " + std::string(kToken) + big,
                "HTTP/1.1 403 Forbidden"},
           Case{"PUT /index.html HTTP/1.1\r\nHost: " + host() + big, "HTTP/1.1 405 Method Not Allowed"},
           Case{"GET / HTTP/1.1\r\nHost: " + host() + big, "HTTP/1.1 400 Bad Request"},
       }) {
    UniqueFd client = connect_client();
    send_all(client.get(), c.head);  // and not one byte of the 60 MB
    EXPECT_EQ(status_line(read_answer(client.get())), c.status) << c.head;
  }
}

TEST_F(LoopbackServerTest, EndsRequestsThatNeverFinishTheirHead) {
  // Both limits are cut to 300 ms. The first case has bare line feeds and is refused as malformed;
  // the second never ends its head. The third has a whole head but sends 6 of its 100 body bytes,
  // so the gap limit ends it. The last sends nothing and is closed without an answer.
  Limits limits;
  limits.head_timeout = 300ms;
  limits.body_gap = 300ms;
  start(limits);
  struct Case {
    std::string bytes;
    const char* status;  // "" when the connection just ends
  };
  for (const Case& c : {
           Case{"GET / HTTP/1.1\nHost: " + host() + "\n\n", "HTTP/1.1 400 Bad Request"},
           Case{"GET / HTTP/1.1\r\nHost: " + host(), "HTTP/1.1 408 Request Timeout"},
           Case{"POST /ipc HTTP/1.1\r\nHost: " + host() + "\r\nX-Zelvora-Token: " + kToken +
                    "\r\nContent-Length: 100\r\n\r\n{\"cmd\"",
                "HTTP/1.1 408 Request Timeout"},
           Case{"", ""},
       }) {
    UniqueFd client = connect_client();
    send_all(client.get(), c.bytes);
    EXPECT_EQ(status_line(read_answer(client.get())), c.status) << c.bytes;
  }
}

TEST_F(LoopbackServerTest, ClosesEachDescriptorWhenItsConnectionEnds) {
  start();
  UniqueFd first = connect_client();
  send_all(first.get(), ping_request());
  ASSERT_NE(read_answer(first.get()).find("pong"), std::string::npos);
  first.reset();
  // The baseline is taken after one full exchange, so what the server keeps open from its first
  // request on is already in it. The pause lets the server close its own end of that connection.
  std::this_thread::sleep_for(100ms);
  const std::size_t before = open_descriptors();
  {
    // Leaving this block closes the 50 client ends, so what remains above the baseline belongs to
    // the server.
    std::vector<UniqueFd> clients;
    for (int i = 0; i < 50; ++i) clients.push_back(connect_client());
    for (auto& client : clients) send_all(client.get(), ping_request(false));
    // These requests ask to keep the connection, so the end of the client's sending side is what
    // tells the server that nothing more will come.
    for (auto& client : clients) ::shutdown(client.get(), SHUT_WR);
    for (auto& client : clients) read_answer(client.get());
  }
  // No new connection comes: the ended ones must not wait for one to be closed.
  auto until = std::chrono::steady_clock::now() + 5s;
  while (open_descriptors() > before && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(20ms);
  EXPECT_EQ(open_descriptors(), before);
}

TEST_F(LoopbackServerTest, AnswersWhileTwoThousandIdleConnectionsAreOpen) {
  start();
  // Both ends of each connection live in this process, so 2000 connections take 4000 descriptors
  // before anything else is opened.
  ASSERT_GE(server->connection_cap(), 2000u) << "the test needs a descriptor limit above 4,300";
  const std::size_t threads_before = thread_count();
  std::vector<UniqueFd> idle;
  for (int i = 0; i < 2000; ++i) {
    idle.push_back(connect_client());
    ASSERT_TRUE(idle.back()) << i;
  }
  // Gives the server time to accept the connections still queued by the kernel before the real
  // request arrives.
  std::this_thread::sleep_for(200ms);
  UniqueFd client = connect_client();
  send_all(client.get(), ping_request());
  const std::string answer = read_answer(client.get());
  EXPECT_EQ(status_line(answer), "HTTP/1.1 200 OK");
  EXPECT_NE(answer.find(R"({"ok":true,"value":"pong"})"), std::string::npos);
  // Idle connections cost no thread.
  EXPECT_LT(thread_count(), threads_before + 20);
  // And they are all still held.
  for (auto& fd : idle) {
    // A closed connection would be readable, since its end counts as input. Zero means it is open
    // and silent.
    pollfd item{fd.get(), POLLIN, 0};
    EXPECT_EQ(::poll(&item, 1, 0), 0);
  }
}

TEST_F(LoopbackServerTest, TheOldestIdleConnectionMakesRoomAtTheCap) {
  Limits limits;
  limits.max_connections = 16;
  start(limits);
  ASSERT_EQ(server->connection_cap(), 16u);
  std::vector<UniqueFd> idle;
  // With the request below there are 41 connections for 16 places, so at least 25 must give way.
  // The silent ones are closed from the oldest on, and the newest stays.
  for (int i = 0; i < 40; ++i) {
    idle.push_back(connect_client());
    std::this_thread::sleep_for(2ms);  // one at a time, so their age is their order
  }
  UniqueFd client = connect_client();
  send_all(client.get(), ping_request());
  EXPECT_NE(read_answer(client.get()).find("pong"), std::string::npos);
  // An empty text means the connection ended without an answer; still being open would give "<no
  // end>".
  EXPECT_EQ(read_answer(idle.front().get(), 1s), "") << "the oldest was closed";
  pollfd newest{idle.back().get(), POLLIN, 0};
  EXPECT_EQ(::poll(&newest, 1, 0), 0) << "the newest is still held";
}

TEST_F(LoopbackServerTest, CallsThatHangLeaveTheWorkersToOtherKinds) {
  Limits limits;
  // A kind may use 2 of the 8 workers, so the 24 stuck calls hold 2 and queue the rest, leaving 6
  // for other kinds.
  limits.max_workers = 8;
  limits.workers_per_kind = 2;
  start(limits);
  // Three times as many stuck commands as there are workers in all.
  std::vector<UniqueFd> stuck;
  for (int i = 0; i < 24; ++i) {
    stuck.push_back(connect_client());
    send_all(stuck.back().get(), call_request(R"({"cmd":"hang","args":{}})"));
  }
  // The stuck calls must have reached the workers before the next requests, or these could be
  // answered before any worker is blocked.
  std::this_thread::sleep_for(200ms);
  UniqueFd client = connect_client();
  // An event call and a file request count as other kinds than "hang", so both must be answered
  // while it is still blocked.
  send_all(client.get(), call_request(R"({"cmd":"plugin:event|emit","args":{"event":"zelvora://x"}})"));
  EXPECT_NE(read_answer(client.get(), 2s).find(R"({"ok":true,"value":null})"), std::string::npos);
  UniqueFd file = connect_client();
  send_all(file.get(), "GET /missing HTTP/1.1\r\nHost: " + host() + "\r\nConnection: close\r\n\r\n");
  // The routes were given an empty asset table, so there is not even an index page to fall back
  // on.
  EXPECT_EQ(status_line(read_answer(file.get(), 2s)), "HTTP/1.1 404 Not Found");

  // Released, every stuck call is answered in its turn.
  release.set_value();
  for (auto& fd : stuck) EXPECT_NE(read_answer(fd.get()).find("pong"), std::string::npos);
}

TEST_F(LoopbackServerTest, ForbidsFramingOnEveryAnswer) {
  start();
  // One answer comes from a command and one is an error, so the headers are seen on both.
  for (const std::string& request :
       {ping_request(), "GET /missing HTTP/1.1\r\nHost: " + host() + "\r\nConnection: close\r\n\r\n"}) {
    UniqueFd client = connect_client();
    send_all(client.get(), request);
    const std::string answer = read_answer(client.get());
    EXPECT_NE(answer.find("\r\nX-Frame-Options: DENY\r\n"), std::string::npos) << answer;
    EXPECT_NE(answer.find("\r\nContent-Security-Policy: frame-ancestors 'none'\r\n"), std::string::npos);
  }
}

}  // namespace
}  // namespace zelvora::shell::loopback

namespace zelvora::shell::loopback {
namespace {

// A kept connection's next request is read by the worker that answered the last one when it
// comes quickly, else by the reactor; each way, and pipelined, it must be answered the same.
TEST_F(LoopbackServerTest, AKeptConnectionAnswersEachRequestAlikeHoweverItComes) {
  start();
  const std::string emit = call_request(R"({"cmd":"plugin:event|emit","args":{"event":"zelvora://x"}})", false);
  const std::string missing = call_request(R"({"cmd":"nope","args":{}})", false);
  const std::string ping = ping_request(false);
  const std::string bad_json = call_request(R"({"cmd":)", false);
  // The answers to the requests in `whole`, in order, then the one to the split ping. An unknown
  // command still gets status 200 with its error inside the JSON. Text that isn't JSON gets 400,
  // yet the connection stays open and the request after it is answered.
  const std::vector<std::pair<std::string, std::string>> kept = {
      {"HTTP/1.1 200 OK", R"({"ok":true,"value":"pong"})"},
      {"HTTP/1.1 200 OK", R"({"ok":true,"value":null})"},  // another lane's call
      {"HTTP/1.1 200 OK", R"({"ok":false,"error":"Command nope not found"})"},
      {"HTTP/1.1 400 Bad Request", "the message is not JSON"},
      {"HTTP/1.1 200 OK", R"({"ok":true,"value":"pong"})"},  // its body sent after a pause
  };
  struct Ending {
    std::string request;
    std::pair<std::string, std::string> answer;
  };
  // Three ways to end a connection: the client asks for it, the token is wrong, or the line ends
  // are malformed. In each the server must close after its answer, or read_answer would add "<no
  // end>".
  const std::vector<Ending> endings = {
      {ping_request(true), {"HTTP/1.1 200 OK", R"({"ok":true,"value":"pong"})"}},
      {"POST /ipc HTTP/1.1\r\nHost: " + host() + "\r\nX-Zelvora-Token: wrong\r\nContent-Length: 2\r\n\r\n{}",
       {"HTTP/1.1 401 Unauthorized", "missing or wrong token"}},
      {"GET / HTTP/1.1\nHost: " + host() + "\n\n", {"HTTP/1.1 400 Bad Request", "bad request"}},
  };
  // The index of the first body byte, just past the 4 characters that end the head.
  const auto split = ping.find("\r\n\r\n") + 4;
  // Two gaps, two ways of sending and three endings make 12 connections, each with the same six
  // answers expected.
  for (const auto gap : {0ms, 30ms}) {
    for (const bool pipelined : {false, true}) {
      for (const Ending& ending : endings) {
        SCOPED_TRACE(::testing::Message() << "gap " << gap.count() << " ms, pipelined " << pipelined
                                          << ", ending " << ending.answer.first);
        UniqueFd client = connect_client();
        std::string received;
        const std::vector<std::string> whole = {ping, emit, missing, bad_json};
        if (pipelined) {
          std::string all;
          for (const std::string& request : whole) all += request;
          // Four whole requests and the head of a fifth go out together. After the pause, that
          // request's body arrives in the same send as the ending.
          send_all(client.get(), all + ping.substr(0, split));
          // The extra 10 ms keep a pause between head and body even when the gap is zero.
          std::this_thread::sleep_for(gap + 10ms);
          send_all(client.get(), ping.substr(split) + ending.request);
        } else {
          // Each answer read before the next request goes, as a page's calls go.
          for (const std::string& request : whole) {
            send_all(client.get(), request);
            received += read_one_answer(client.get());
            std::this_thread::sleep_for(gap);
          }
          send_all(client.get(), ping.substr(0, split));
          std::this_thread::sleep_for(gap + 10ms);
          send_all(client.get(), ping.substr(split));
          received += read_one_answer(client.get());
          std::this_thread::sleep_for(gap);
          send_all(client.get(), ending.request);
        }
        // Reads until the server closes. In the pipelined case this collects all six answers;
        // otherwise only the last one is left.
        received += read_answer(client.get());
        auto expected = kept;
        expected.push_back(ending.answer);
        EXPECT_EQ(answers_in(received), expected);
      }
    }
  }
}

// A connection whose requests follow each other without a pause keeps its worker, but not while
// a request of its kind waits for a turn.
TEST_F(LoopbackServerTest, ABusyKeptConnectionLeavesTurnsToOthersOfItsKind) {
  Limits limits;
  // With a single turn for this kind, the busy connection and the others below compete for the
  // same worker.
  limits.workers_per_kind = 1;
  start(limits);
  // Written by the test and read by the busy thread, hence atomic.
  std::atomic<bool> done{false};
  std::thread busy([&] {
    UniqueFd client = connect_client();
    const std::string ping = ping_request(false);
    while (!done) {
      send_all(client.get(), ping);
      if (read_one_answer(client.get()).find("pong") == std::string::npos) return;
    }
  });
  // Lets the busy connection get its stream of requests going before the others ask for a turn.
  std::this_thread::sleep_for(50ms);
  for (int i = 0; i < 5; ++i) {
    UniqueFd other = connect_client();
    send_all(other.get(), ping_request());
    // EXPECT and not ASSERT: an early return would skip the join, and destroying a thread that can
    // still be joined ends the process.
    EXPECT_NE(read_answer(other.get(), 2s).find("pong"), std::string::npos) << i;
  }
  // The flag must be set before the join or the loop wouldn't end, and the thread must be gone
  // before TearDown, since it uses the server.
  done = true;
  busy.join();
}

// The server stops at once while a worker waits for a kept connection's next request.
TEST_F(LoopbackServerTest, StopsWhileAKeptConnectionIsQuiet) {
  start();
  UniqueFd client = connect_client();
  send_all(client.get(), ping_request(false));
  ASSERT_NE(read_one_answer(client.get()).find("pong"), std::string::npos);
  const auto before = std::chrono::steady_clock::now();
  // Destroying the server stops it, so the time taken here is the time to stop. TearDown then
  // resets a pointer that is already empty.
  server.reset();
  EXPECT_LT(std::chrono::steady_clock::now() - before, 1s);
  // The kept connection was closed with the server, and nothing was sent on it after the first
  // answer.
  EXPECT_EQ(read_answer(client.get(), 2s), "");
}

}  // namespace
}  // namespace zelvora::shell::loopback
