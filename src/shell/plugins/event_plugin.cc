/*
 * Keeps the pages' subscriptions and hands emitted events to them. Subscriptions and page
 * connections are stored apart and joined by page id only when emit() runs, so either may come
 * first, and a subscription whose page is not attached receives nothing. An event made by a page
 * leaves through the callback given at construction and reaches subscriptions once emit() is
 * called with it.
 */
#include "shell/plugins/event_plugin.hh"

#include <utility>
#include <vector>

namespace zelvora::shell {

namespace {

// Event names are kept to the characters the page's own names use ("softphone://call-ended"),
// so a name can never smuggle anything into a transport's framing.
bool is_valid_event_name(const std::string& name) {
  if (name.empty() || name.size() > 256) return false;
  for (unsigned char c : name) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
              c == '-' || c == '/' || c == ':' || c == '_' || c == '.';
    if (!ok) return false;
  }
  return true;
}

// The event name of an argument object, or the failure the page receives.
Result<std::string> event_name(const Json& args) {
  auto it = args.find("event");
  if (it == args.end() || !it->is_string()) return fail("missing or invalid event name");
  std::string name = it->get<std::string>();
  if (!is_valid_event_name(name)) {
    return fail("Event name must include only alphanumeric characters, `-`, `/`, `:` and `_`.");
  }
  return name;
}

// Nothing for a missing key, and also for a string or a floating-point number; the callers word
// the failure.
std::optional<std::int64_t> integer_arg(const Json& args, const char* key) {
  auto it = args.find(key);
  if (it == args.end() || !it->is_number_integer()) return std::nullopt;
  return it->get<std::int64_t>();
}

}  // namespace

EventPlugin::EventPlugin(std::function<void(std::string_view, const Json&)> emit)
    : app_emit_(std::move(emit)) {}

std::optional<Result<Json>> EventPlugin::call(std::string_view command, const Json& args,
                                              const Caller& caller) {
  if (!args.is_object()) return Result<Json>(fail("invalid args for command " + std::string(command)));
  if (command == "listen") return listen(args, caller);
  if (command == "unlisten") return unlisten(args);
  // One window only: an event for a named target reaches the same subscriptions as any other.
  if (command == "emit" || command == "emit_to") return emit_from_page(args);
  return std::nullopt;
}

Result<Json> EventPlugin::listen(const Json& args, const Caller& caller) {
  auto name = event_name(args);
  if (!name) return fail(name.error());
  auto handler = integer_arg(args, "handler");
  if (!handler) return fail("invalid args `handler` for command `listen`");
  Json target = args.contains("target") ? args["target"] : Json{{"kind", "Any"}};
  std::lock_guard lock(mutex_);
  // The arguments are checked before this point, so a refused call uses up no id.
  std::int64_t id = next_event_id_++;
  subscriptions_.emplace(id, Subscription{*name, std::move(target), *handler, caller.page_id});
  return Json(id);
}

Result<Json> EventPlugin::unlisten(const Json& args) {
  auto name = event_name(args);
  if (!name) return fail(name.error());
  auto id = integer_arg(args, "eventId");
  if (!id) return fail("invalid args `eventId` for command `unlisten`");
  std::lock_guard lock(mutex_);
  auto it = subscriptions_.find(*id);
  // The id has to belong to the named event. A mismatch, or an id already removed, changes nothing
  // and still answers null, so repeating the call does no harm.
  if (it != subscriptions_.end() && it->second.event == *name) subscriptions_.erase(it);
  return Json(nullptr);
}

Result<Json> EventPlugin::emit_from_page(const Json& args) {
  auto name = event_name(args);
  if (!name) return fail(name.error());
  // Called without holding mutex_: the callback may come back into emit(), which locks it, and one
  // thread must not lock a std::mutex twice.
  app_emit_(*name, args.contains("payload") ? args["payload"] : Json(nullptr));
  return Json(nullptr);
}

// Sinks and observers are copied under the lock and called after its release, so they may call
// back into this object. In exchange, one that is removed in between can still get this event.
// Subscriptions 3 and 7 of one name give two deliveries in that order, each carrying its own id;
// observers follow after the sinks.
void EventPlugin::emit(std::string_view event, const Json& payload) {
  struct Delivery {
    PageSink sink;
    std::int64_t handler;
    Json event;
  };
  std::vector<Delivery> deliveries;
  std::vector<EventObserver> observers;
  {
    std::lock_guard lock(mutex_);
    for (const auto& [ticket, observer] : observers_) observers.push_back(observer);
    for (const auto& [id, subscription] : subscriptions_) {
      if (subscription.event != event) continue;
      auto page = pages_.find(subscription.page_id);
      if (page == pages_.end()) continue;
      deliveries.push_back({page->second.sink, subscription.handler,
                            Json{{"event", subscription.event}, {"id", id}, {"payload", payload}}});
    }
  }
  for (auto& delivery : deliveries) delivery.sink(delivery.handler, delivery.event);
  for (auto& observer : observers) observer(event, payload);
}

std::uint64_t EventPlugin::observe(EventObserver observer) {
  std::lock_guard lock(mutex_);
  std::uint64_t ticket = next_ticket_++;
  observers_.emplace(ticket, std::move(observer));
  return ticket;
}

void EventPlugin::stop_observing(std::uint64_t ticket) {
  std::lock_guard lock(mutex_);
  observers_.erase(ticket);
}

std::uint64_t EventPlugin::attach_page(const std::string& page_id, PageSink sink) {
  std::lock_guard lock(mutex_);
  std::uint64_t ticket = next_ticket_++;
  // Replaces the connection an earlier attach left under this page id; its subscriptions stay and
  // go to the new sink from now on.
  pages_[page_id] = Page{std::move(sink), ticket};
  return ticket;
}

void EventPlugin::detach_page(const std::string& page_id, std::uint64_t ticket) {
  std::lock_guard lock(mutex_);
  auto page = pages_.find(page_id);
  // If a page was attached with ticket 1 and again with ticket 2, a late detach with 1 stops here,
  // before it could erase the subscriptions that the newer connection serves.
  if (page == pages_.end() || page->second.ticket != ticket) return;
  pages_.erase(page);
  std::erase_if(subscriptions_, [&](const auto& item) { return item.second.page_id == page_id; });
}

std::size_t EventPlugin::subscription_count() const {
  std::lock_guard lock(mutex_);
  return subscriptions_.size();
}

}  // namespace zelvora::shell
