/*
 * Serves the Shell over HTTP while the calling thread does nothing but wait for a stop signal. The
 * signals have to be blocked first, then the server listens, the routes are made with the port it
 * got, and only then is the address printed. Shutting down goes the other way round.
 */
#include "shell/app/serve_mode.hh"

#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "shell/loopback/bridge_routes.hh"
#include "shell/loopback/loopback_server.hh"
#include "shell/token.hh"

namespace zelvora::shell {

namespace {

// Blocking and waiting share this one set, because sigwait needs the signals it waits for to be
// blocked.
sigset_t stop_signals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  return set;
}

bool test_hooks_enabled() {
  const char* value = std::getenv("ZELVORA_TEST_HOOKS");
  return value && std::string_view(value) == "1";
}

}  // namespace

void block_stop_signals() {
  sigset_t set = stop_signals();
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

Result<Unit> serve_until_signal(Shell& shell, const AppContext& context, std::uint16_t port) {
  auto server = loopback::LoopbackServer::listen(port);
  if (!server) return fail(server.error());
  // The port comes from the server, not from the argument, because the Host check and the printed
  // address must name the port really bound.
  loopback::BridgeOptions options{new_bridge_token(), (*server)->port(), test_hooks_enabled()};
  // Built before the options, and the token in them, are moved into the routes.
  std::string address =
      "http://127.0.0.1:" + std::to_string(options.port) + "/?token=" + options.token;
  loopback::BridgeRoutes routes(shell, context.assets, std::move(options));
  (*server)->serve(
      [&routes](const loopback::HttpRequest& request, loopback::Connection& connection,
                std::stop_token stop) { return routes.handle(request, connection, stop); },
      [&routes](const loopback::HttpRequest& head) { return routes.screen(head); },
      &loopback::BridgeRoutes::kind);
  std::printf("%s serving on %s\n", std::string(context.identity.product_name).c_str(), address.c_str());
  // Output to a pipe is buffered in full, so without the flush a program waiting for the address
  // would not see it.
  std::fflush(stdout);

  sigset_t set = stop_signals();
  int signal_number = 0;
  while (sigwait(&set, &signal_number) != 0) {
  }
  server->reset();  // ends every connection before the routes go
  return Unit{};
}

}  // namespace zelvora::shell
