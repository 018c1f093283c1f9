// The event plugin: the page's subscriptions ("plugin:event|listen" / "unlisten"), the page's own
// "plugin:event|emit", and the native emit behind AppHandle::emit. Every live subscription of an
// event's name gets its own event object {event, id, payload}, delivered to the page connection
// that made it, addressed to the page callback the subscription names.
//
// Threads: every member may be called from any thread; one mutex guards the subscriptions and
// the page connections. Sinks are called outside the lock, on the emitting thread, and must only
// hand the delivery on (post to a main loop, queue for a stream).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>

#include "shell/plugin.hh"

namespace zelvora::shell {

// How a page connection receives an event: the page callback's id and the event object.
using PageSink = std::function<void(std::int64_t handler, const Json& event)>;

// Sees every event once, whatever the subscriptions (an outside tool's event stream).
using EventObserver = std::function<void(std::string_view event, const Json& payload)>;

class EventPlugin final : public Plugin {
 public:
  // `emit` is what "plugin:event|emit" calls: the application's own emit, so that page-made and
  // native events take one road.
  explicit EventPlugin(std::function<void(std::string_view, const Json&)> emit);

  std::string_view name() const override { return "event"; }
  std::optional<Result<Json>> call(std::string_view command, const Json& args,
                                   const Caller& caller) override;

  // Delivers `payload` under `event` to every live subscription of that name.
  void emit(std::string_view event, const Json& payload);

  // A page connection starts receiving; answers a ticket that detach_page() must show, so that a
  // connection replaced by a newer one of the same page cannot detach its successor.
  std::uint64_t attach_page(const std::string& page_id, PageSink sink);
  // The page is gone (reloaded, closed): its connection and all its subscriptions end.
  void detach_page(const std::string& page_id, std::uint64_t ticket);

  // An observer sees every event emitted after this call until stop_observing(ticket).
  std::uint64_t observe(EventObserver observer);
  void stop_observing(std::uint64_t ticket);

  std::size_t subscription_count() const;

 private:
  struct Subscription {
    std::string event;
    Json target;
    std::int64_t handler;
    std::string page_id;
  };
  struct Page {
    PageSink sink;
    std::uint64_t ticket;
  };

  Result<Json> listen(const Json& args, const Caller& caller);
  Result<Json> unlisten(const Json& args);
  Result<Json> emit_from_page(const Json& args);

  std::function<void(std::string_view, const Json&)> app_emit_;
  mutable std::mutex mutex_;
  std::map<std::int64_t, Subscription> subscriptions_;
  std::map<std::string, Page> pages_;
  std::map<std::uint64_t, EventObserver> observers_;
  std::int64_t next_event_id_ = 1;
  std::uint64_t next_ticket_ = 1;
};

}  // namespace zelvora::shell
