#include "terminal/connection.hh"

#include <mutex>
#include <utility>

#include "terminal/line_settings.hh"

namespace zelvora::terminal {
namespace {

// What a command answers when the lock it needs has become unusable, per step.
constexpr const char* kReadPortName = "تعذر قراءة منفذ جهاز الدفع";
constexpr const char* kReadBaudRate = "تعذر قراءة سرعة جهاز الدفع";
constexpr const char* kReadPortState = "تعذر قراءة حالة جهاز الدفع";
constexpr const char* kReachPort = "تعذر الوصول إلى اتصال جهاز الدفع";
constexpr const char* kStorePort = "تعذر حفظ اتصال جهاز الدفع";
constexpr const char* kStorePortName = "تعذر حفظ اسم منفذ جهاز الدفع";
constexpr const char* kStoreBaudRate = "تعذر حفظ سرعة جهاز الدفع";
constexpr const char* kClearPortName = "تعذر تحديث منفذ جهاز الدفع";
constexpr const char* kClearBaudRate = "تعذر تحديث سرعة جهاز الدفع";

// Step 3 of a connect: true when this very name and speed are connected already. Holds the three
// locks in their order.
Result<bool> already_connected(TerminalState& state, const std::string& name, std::uint32_t baud) {
  auto stored_name = state.port_name.lock();
  if (!stored_name) return fail(kReadPortName);
  auto stored_baud = state.baud_rate.lock();
  if (!stored_baud) return fail(kReadBaudRate);
  if (stored_name->value() != name || stored_baud->value() != baud) return false;
  auto port = state.port.lock();
  if (!port) return fail(kReadPortState);
  return port->value().has_value();
}

// Closes and drops the open port, if any.
Result<Unit> drop_port(TerminalState& state) {
  auto port = state.port.lock();
  if (!port) return fail(kReachPort);
  port->value().reset();
  return Unit{};
}

template <class T>
Result<Unit> store(GuardedField<T>& field, T value, const char* unusable_text) {
  auto guard = field.lock();
  if (!guard) return fail(unusable_text);
  guard->value() = std::move(value);
  return Unit{};
}

}  // namespace

Json to_json(const TerminalConnectionStatus& status) {
  return Json{{"connected", status.connected},
              {"port_name", status.port_name ? Json(*status.port_name) : Json(nullptr)},
              {"baud_rate", status.baud_rate ? Json(*status.baud_rate) : Json(nullptr)}};
}

Result<TerminalConnectionStatus> connect_terminal(TerminalState& state, std::string_view port_name,
                                                  std::uint32_t baud_rate) {
  Result<std::string> name = checked_port_name(port_name, baud_rate);
  if (!name) return fail(name.error());
  const TerminalConnectionStatus connected{true, *name, baud_rate};

  // Overlapping connects and disconnects run one after the other, so the name and speed stored
  // at the end always come from one call.
  const std::lock_guard one_change(state.changes);

  Result<bool> same = already_connected(state, *name, baud_rate);
  if (!same) return fail(same.error());
  if (*same) return connected;

  if (Result<Unit> dropped = drop_port(state); !dropped) return fail(dropped.error());

  std::optional<SerialPort> opened;
  try {
    opened.emplace(open_cleared(*name, baud_rate, kConnectTimeout));
  } catch (const SerialError& e) {
    return fail("تعذر الاتصال بالمنفذ " + port_and_speed(*name, baud_rate) + ": " + e.what());
  }

  // A port that cannot be stored goes out of scope here, which closes it.
  if (auto r = store(state.port, std::move(opened), kStorePort); !r) return fail(r.error());
  if (auto r = store(state.port_name, std::optional<std::string>(*name), kStorePortName); !r) {
    return fail(r.error());
  }
  if (auto r = store(state.baud_rate, std::optional<std::uint32_t>(baud_rate), kStoreBaudRate);
      !r) {
    return fail(r.error());
  }
  return connected;
}

Result<TerminalConnectionStatus> disconnect_terminal(TerminalState& state) {
  const std::lock_guard one_change(state.changes);
  if (Result<Unit> dropped = drop_port(state); !dropped) return fail(dropped.error());
  if (auto r = store(state.port_name, std::optional<std::string>(), kClearPortName); !r) {
    return fail(r.error());
  }
  if (auto r = store(state.baud_rate, std::optional<std::uint32_t>(), kClearBaudRate); !r) {
    return fail(r.error());
  }
  return TerminalConnectionStatus{};
}

Result<TerminalConnectionStatus> terminal_connection_status(TerminalState& state) {
  TerminalConnectionStatus status;
  {
    auto port = state.port.lock();
    if (!port) return fail(kReadPortState);
    status.connected = port->value().has_value();
  }
  {
    auto name = state.port_name.lock();
    if (!name) return fail(kReadPortName);
    status.port_name = name->value();
  }
  {
    auto baud = state.baud_rate.lock();
    if (!baud) return fail(kReadBaudRate);
    status.baud_rate = baud->value();
  }
  return status;
}

Result<std::string> test_terminal_connection(std::string_view port_name, std::uint32_t baud_rate) {
  Result<std::string> name = checked_port_name(port_name, baud_rate);
  if (!name) return fail(name.error());
  try {
    // Opened, cleared and closed again at once: nothing is written or read.
    (void)open_cleared(*name, baud_rate, kConnectTimeout);
  } catch (const SerialError& e) {
    return fail("تعذر فتح المنفذ " + port_and_speed(*name, baud_rate) + ": " + e.what());
  }
  return "تم فتح المنفذ " + port_and_speed(*name, baud_rate) + " بنجاح";
}

}  // namespace zelvora::terminal
