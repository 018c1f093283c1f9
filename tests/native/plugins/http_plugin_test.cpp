// The HTTP fetch plugin: its address scope, and real exchanges with a loopback server that
// records what reached it (so "refused" also proves "nothing was sent").
#include "shell/plugins/http_plugin.hh"

#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "loopback_http_server.hh"
#include "shell/plugins/base64.hh"
#include "shell/plugins/http_scope.hh"

namespace zelvora::shell {
namespace {

using testing::LoopbackHttpServer;
using testing::SeenRequest;

// Tests the plugin from its address rules down to what goes over the wire. The HttpScope and
// Base64 tests need no network; the two fixtures run a plugin against a loopback server. An
// exchange takes several calls: fetch checks the request and answers an id, fetch_send carries it
// out and answers the reply with an id for the body, and fetch_read_body hands that body over.
// fetch_cancel may come before or during the sending.
constexpr const char* kBase = "https://api.zelvora.sa/api";

TEST(HttpScope, AllowsOnlyTheNormalisedBasePath) {
  struct Case {
    const char* url;
    const char* sent;  // the normal form that goes out, or nullptr when refused
  };
  // The accepted rows show the normal form: scheme and host in lower case, the default port 443
  // and the fragment dropped, dot segments resolved. An escape of an ordinary letter is decoded,
  // any other is kept with upper-case digits: %73ales becomes sales, while %2a becomes %2A.
  for (const Case& c : {
           Case{"https://api.zelvora.sa/api/pos/sales", "https://api.zelvora.sa/api/pos/sales"},
           Case{"HTTPS://API.Zelvora.sa:443/api/pos/./sales?page=2#top",
                "https://api.zelvora.sa/api/pos/sales?page=2"},
           Case{"https://api.zelvora.sa/api/pos/%73ales/x/../",
                "https://api.zelvora.sa/api/pos/sales/"},
           Case{"https://api.zelvora.sa/api/a%2a", "https://api.zelvora.sa/api/a%2A"},
           Case{"https://evil.example/api/pos/sales", nullptr},
           Case{"https://api.zelvora.sa.evil.example/api/pos", nullptr},
           Case{"https://api.zelvora.sa@evil.example/api/pos", nullptr},
           Case{"https://api.zelvora.sa:8443/api/pos", nullptr},
           Case{"http://api.zelvora.sa/api/pos/sales", nullptr},
           Case{"https://api.zelvora.sa/api/../x", nullptr},
           Case{"https://api.zelvora.sa/api/%2e%2E/x", nullptr},
           Case{"https://api.zelvora.sa/api/..%2fx", nullptr},
           Case{"https://api.zelvora.sa/api%5c..%5cx", nullptr},
           Case{"https://api.zelvora.sa/apix", nullptr},
           Case{"https://api.zelvora.sa/api", nullptr},
           Case{"https://api.zelvora.sa/api/a b", nullptr},
           Case{"ftp://api.zelvora.sa/api/x", nullptr},
           Case{"/api/pos", nullptr},
       }) {
    // The base must be followed by a slash and compared as a whole: /apix and the bare /api both
    // begin with the right text and are refused. With its dots resolved /api/../x is /x, outside
    // the base, and writing the dots or slashes as escapes must not hide that.
    auto result = scoped_url(c.url, kBase);
    if (c.sent) {
      // The streamed message is evaluated only when the assertion fails, so error() is read only
      // from a refused result, and *result below only from an accepted one.
      ASSERT_TRUE(result.ok()) << c.url << ": " << result.error();
      EXPECT_EQ(*result, c.sent) << c.url;
    } else {
      ASSERT_FALSE(result.ok()) << c.url << " -> " << *result;
      EXPECT_EQ(result.error(), std::string("url not allowed on the configured scope: ") + c.url);
    }
  }
  // Plain http only towards a loopback base (a test's fake of the web API).
  EXPECT_TRUE(scoped_url("http://127.0.0.1:9/api/x", "http://127.0.0.1:9/api").ok());
  // A private network address is not loopback, so it is refused even though it matches its own
  // base.
  EXPECT_FALSE(scoped_url("http://10.0.0.1/api/x", "http://10.0.0.1/api").ok());
}

TEST(HttpScope, TheNormalFormIsItsOwnNormalForm) {
  // A second port, or a bracket outside an IPv6 address, is no host (once it was kept as part of
  // the name, giving a "normal" form that was itself refused).
  for (const char* url : {"http://127.0.0.1:80:80/api/x", "https://api.zelvora.sa:x:443/api",
                          "https://a]b/api", "https://[::1/api", "https://[]:443/api"}) {
    EXPECT_FALSE(normalize_url(url).ok()) << url;
  }
  // A second pass must change nothing; otherwise the address that was checked and the one that
  // goes out could be read differently.
  for (const char* url : {"https://[::1]:443/api/x", "HTTP://LocalHost:80/a/../b?q#f",
                          "https://api.zelvora.sa:8443/%7e/./x"}) {
    auto normal = normalize_url(url);
    ASSERT_TRUE(normal.ok()) << url << ": " << normal.error();
    auto again = normalize_url(*normal);
    ASSERT_TRUE(again.ok()) << *normal;
    EXPECT_EQ(*again, *normal);
  }
  EXPECT_EQ(*normalize_url("https://[::1]:443/api/x"), "https://[::1]/api/x");
}

TEST(Base64, RoundTripsEveryLength) {
  // The explicit length keeps the leading zero byte, at which a plain C string would end. With the
  // Arabic word this makes ten bytes, so the loop meets every remainder of three, and some cuts
  // fall inside a character.
  const std::string bytes = std::string("\x00\xff\x10 ", 4) + "شاي";
  for (std::size_t n = 0; n <= bytes.size(); ++n) {
    const std::string part = bytes.substr(0, n);
    EXPECT_EQ(base64_decode(base64_encode(part)), part) << n;
  }
  EXPECT_EQ(base64_encode("tea"), "dGVh");
  EXPECT_EQ(base64_encode("te"), "dGU=");
  // In turn: missing padding, padding in the middle, a blank inside and a foreign character at the
  // end.
  for (const char* bad : {"dGV", "dG=h", "d GVh", "dGVh!"}) EXPECT_FALSE(base64_decode(bad)) << bad;
}

// The server is declared before the plugin because the plugin's base is built from server.base();
// destruction runs the other way, plugin first. GoogleTest makes a new fixture for each test, so
// the list of seen requests starts empty.
struct HttpExchange : ::testing::Test {
  LoopbackHttpServer server{[](const SeenRequest& request) {
    // Matched by method and path start; whatever fits none of the three redirects, /api/final
    // included, gets the 201 below.
    if (request.line.starts_with("GET /api/hop")) {
      return LoopbackHttpServer::answer(302, "Found", "", "Location: /api/final\r\n");
    }
    if (request.line.starts_with("POST /api/out")) {
      return LoopbackHttpServer::answer(303, "See Other", "",
                                        "Location: http://localhost/outside\r\n");
    }
    if (request.line.starts_with("GET /api/away")) {
      // Stays on the same server but leaves the base path, unlike the 303 above, which names
      // another host.
      return LoopbackHttpServer::answer(307, "Temporary Redirect", "", "Location: /elsewhere\r\n");
    }
    return LoopbackHttpServer::answer(201, "Created", "{\"message\":\"تم\"}",
                                      "Content-Type: application/json\r\n");
  }};
  std::unique_ptr<Plugin> http = make_http_plugin(server.base() + "/api");

  // Folds the three outcomes into one Json, so tests can compare directly: "unhandled" when the
  // plugin does not take the command, the value on success, or the error text behind a "!". Base64
  // has no "!", so a body cannot pass for an error.
  Json call(std::string_view command, Json args) {
    auto answer = http->call(command, args, Caller{});
    if (!answer) return "unhandled";
    return answer->ok() ? answer->value() : Json("!" + answer->error());
  }
  Json fetch(const std::string& url, Json more = Json::object()) {
    more["url"] = url;
    return call("fetch", {{"clientConfig", more}});
  }
  Json send(const Json& rid) { return call("fetch_send", {{"rid", rid}}); }
  std::vector<std::string> lines() const {
    std::vector<std::string> out;
    for (const auto& request : server.seen()) out.push_back(request.line);
    return out;
  }
};

TEST_F(HttpExchange, SendsAnAllowedRequestAndAnswersTheBodyAsBase64) {
  const Json rid = fetch(server.base() + "/api/pos/sales?page=2",
                         {{"method", "POST"},
                          {"headers", Json::array({Json::array({"Authorization", "Bearer t0k"}),
                                                   Json::array({"X-Tenant-Domain", "d"})})},
                          {"data", base64_encode("{\"a\":1}")}});
  // A refused fetch would come back as a "!" string, so the id is checked before it is used.
  ASSERT_TRUE(rid.is_number_integer()) << rid;
  EXPECT_TRUE(lines().empty()) << "fetch alone sends nothing";
  const Json reply = send(rid);
  ASSERT_TRUE(reply.is_object()) << reply;
  EXPECT_EQ(reply["status"], 201);
  EXPECT_EQ(reply["statusText"], "Created");
  EXPECT_EQ(reply["url"], server.base() + "/api/pos/sales?page=2");
  // Headers are an array of name and value pairs; searching for the pair leaves room for others
  // the server adds.
  EXPECT_NE(std::find(reply["headers"].begin(), reply["headers"].end(),
                      Json::array({"Content-Type", "application/json"})),
            reply["headers"].end());
  const Json body = call("fetch_read_body", {{"rid", reply["rid"]}});
  EXPECT_EQ(base64_decode(body.get<std::string>()), "{\"message\":\"تم\"}");
  // A body is handed out once: the second read with the same id finds nothing.
  EXPECT_EQ(call("fetch_read_body", {{"rid", reply["rid"]}}),
            "!no response body with id " + reply["rid"].dump());

  const auto seen = server.seen();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].line, "POST /api/pos/sales?page=2");
  EXPECT_EQ(seen[0].body, "{\"a\":1}");
  // The leading line break proves that the header starts a line of its own.
  EXPECT_NE(seen[0].head.find("\r\nAuthorization: Bearer t0k"), std::string::npos);
  EXPECT_NE(seen[0].head.find("\r\nX-Tenant-Domain: d"), std::string::npos);
}

TEST_F(HttpExchange, RefusesAddressesOutsideTheScopeAndSendsNothing) {
  const std::string port = std::to_string(server.port());
  // The first address differs only in its host name: localhost is refused although the port is the
  // server's own.
  for (const std::string& url :
       {"http://localhost:" + port + "/api/pos", server.base() + "/api/../outside",
        server.base() + "/api/%2e%2e/outside", server.base() + "/api/..%2Foutside",
        server.base() + "/apix", server.base() + "/outside"}) {
    EXPECT_EQ(fetch(url), "!url not allowed on the configured scope: " + url);
  }
  // Against an https base, plain http to the very same place is refused too.
  auto strict = make_http_plugin("https://127.0.0.1:" + port + "/api");
  auto answer = strict->call("fetch", {{"clientConfig", {{"url", server.base() + "/api/x"}}}}, {});
  ASSERT_TRUE(answer && !answer->ok());
  EXPECT_EQ(answer->error(),
            "url not allowed on the configured scope: " + server.base() + "/api/x");
  EXPECT_TRUE(lines().empty());
}

// The target of each redirect is held against the scope as well, so the refusal comes from
// fetch_send and names the target, not the address first asked for.
TEST_F(HttpExchange, FollowsRedirectsOnlyInsideTheScope) {
  const Json followed = send(fetch(server.base() + "/api/hop"));
  ASSERT_TRUE(followed.is_object()) << followed;
  EXPECT_EQ(followed["status"], 201);
  EXPECT_EQ(followed["url"], server.base() + "/api/final");

  EXPECT_EQ(send(fetch(server.base() + "/api/out", {{"method", "POST"}, {"data", "eA=="}})),
            "!url not allowed on the configured scope: http://localhost/outside");
  EXPECT_EQ(send(fetch(server.base() + "/api/away")),
            "!url not allowed on the configured scope: " + server.base() + "/elsewhere");
  // With no redirects allowed the 302 itself is the answer, not an error.
  const Json unfollowed = send(fetch(server.base() + "/api/hop", {{"maxRedirections", 0}}));
  EXPECT_EQ(unfollowed["status"], 302);
  // /api/away was reached but /elsewhere, on the same server, is absent: the refused hop was not
  // made.
  EXPECT_EQ(lines(), (std::vector<std::string>{"GET /api/hop", "GET /api/final", "POST /api/out",
                                               "GET /api/away", "GET /api/hop"}));
}

TEST_F(HttpExchange, ACancelledRequestIsNeverSent) {
  const Json rid = fetch(server.base() + "/api/pos");
  EXPECT_EQ(call("fetch_cancel", {{"rid", rid}}), nullptr);
  // The first send reports the cancellation and uses up the id, so the second finds no such
  // request.
  EXPECT_EQ(send(rid), "!Request cancelled");
  EXPECT_EQ(send(rid), "!no request with id " + rid.dump());
  EXPECT_EQ(call("fetch", Json::object()),
            "!invalid args `clientConfig` for command `fetch`: command fetch missing required key "
            "clientConfig");
  // Sent as it stands, the line break would start a second header, so fetch refuses it before
  // giving out an id.
  EXPECT_EQ(fetch(server.base() + "/api/x",
                  {{"headers", Json::array({Json::array({"X-Bad", "a\r\nInjected: 1"})})}}),
            "!invalid args `headers` for command `fetch`: invalid header X-Bad");
  EXPECT_TRUE(lines().empty());
}

// A web API that takes the request and then says nothing until the test lets it go.
struct StalledExchange : ::testing::Test {
  // Atomic because the test sets it while the server's handler reads it; declared before the
  // server so that it outlives it.
  std::atomic<bool> release{false};
  LoopbackHttpServer server{[this](const SeenRequest&) {
    // Waits at most 1000 times 10 ms, about ten seconds, so a test whose request is not ended
    // fails with the late answer instead of hanging.
    for (int i = 0; i < 1000 && !release; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return LoopbackHttpServer::answer(200, "OK", "late");
  }};
  std::unique_ptr<Plugin> http = make_http_plugin(
      server.base() + "/api", HttpLimits{std::chrono::seconds(1), std::chrono::seconds(1), std::chrono::seconds(30)});

  // Runs before the members are destroyed and lets a handler that is still waiting return at once.
  void TearDown() override { release = true; }

  // Runs fetch and fetch_send for the same caller and gives the reply as text or the error.
  // value() on the first call expects fetch to succeed, which it does for this address inside the
  // base.
  std::string sent(Json config, Caller caller = {}) {
    config["url"] = server.base() + "/api/slow";
    auto rid = http->call("fetch", {{"clientConfig", config}}, caller)->value();
    auto answer = http->call("fetch_send", {{"rid", rid}}, caller);
    return answer->ok() ? answer->value().dump() : answer->error();
  }
};

TEST_F(StalledExchange, EndsWhenNothingArrivesOrTheCallersTimeIsUp) {
  EXPECT_TRUE(sent(Json::object()).starts_with("Operation too slow. Less than 1 bytes/sec transferred the last 1 seconds"));
  // The timeout is in milliseconds. The text stops after the 2 because the measured time varies:
  // 200 and 215 both fit.
  EXPECT_TRUE(sent({{"timeout", 200}}).starts_with("Operation timed out after 2"));
}

TEST_F(StalledExchange, EndsSoonAfterACancelOrOnceTheCallerIsGone) {
  // Limits of five minutes replace the short ones, so only the cancel or the departed caller can
  // end the request in time.
  http = make_http_plugin(server.base() + "/api", HttpLimits{std::chrono::minutes(5), std::chrono::minutes(5),
                                                             std::chrono::minutes(5)});
  const Json rid = http->call("fetch", {{"clientConfig", {{"url", server.base() + "/api/slow"}}}}, {})->value();
  // launch::async forces a thread of its own; a deferred call would not start until get(), after
  // the cancel.
  auto sending = std::async(std::launch::async, [&] {
    auto answer = http->call("fetch_send", {{"rid", rid}}, {});
    return answer->ok() ? answer->value().dump() : answer->error();
  });
  // Gives the request time to get under way, since cancelling one not yet sent is a different case
  // with the same error text.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(http->call("fetch_cancel", {{"rid", rid}}, {})->value(), nullptr);
  EXPECT_EQ(sending.get(), "Request cancelled");

  std::stop_source gone;
  Caller caller;
  // The token is the only link to the caller: request_stop below ends the transfer without any
  // fetch_cancel.
  caller.gone = gone.get_token();
  auto leaving = std::async(std::launch::async, [&] { return sent(Json::object(), caller); });
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  gone.request_stop();
  EXPECT_EQ(leaving.get(), "Request cancelled");
}

}  // namespace
}  // namespace zelvora::shell
