// The thirteen softphone commands over the SIP engine bridge.
//
// Threads: each command runs on the dispatcher's calling thread; every bridge call except the
// started test goes through SIP_ENGINE_LOCK (with_engine_lock).
#include "softphone/softphone_commands.hh"

#include <array>
#include <string>

#include "lib/command_schemas.hh"
#include "sip_bridge/sip_bridge.h"
#include "softphone/engine_lock.hh"
#include "softphone/softphone_events.hh"
#include "softphone/softphone_records.hh"
#include "softphone/softphone_text.hh"

namespace zelvora::softphone {
namespace {

namespace cmd = commands;

constexpr const char* kBadLine = "رقم الخط غير صحيح";
constexpr const char* kEngineStopped = "محرك الاتصالات متوقف";

using Buffer = std::array<char, 1024>;
using ShortBuffer = std::array<char, 256>;

// Only 1 counts as started. Commands that depend on the answer ask inside the lock, so that no
// other command can start or stop the engine between the test and the bridge call.
bool engine_started() { return sip_engine_is_started() == 1; }

// The bridge's message when it wrote one, else the command's template with the code.
Failure bridge_failure(const Buffer& message, const char* prefix, int code) {
  // Callers zero the buffer first, so a bridge that writes nothing leaves an empty text and the
  // template is used: prefix "فشل إنهاء المكالمة" with code 7 gives "فشل إنهاء المكالمة (7)".
  std::string text = buffer_text(message.data());
  if (!text.empty()) return fail(std::move(text));
  return fail(std::string(prefix) + " (" + std::to_string(code) + ")");
}

// The label names the field at fault, since register_line checks three texts in a row.
Failure invalid_text(const char* label) {
  return fail(std::string(label) + " يحتوي على قيمة غير صالحة");
}

// Stops the engine when the program ends; made after the engine's first start so it is torn
// down before the stack it stops.
void stop_engine_at_exit() {
  struct Stopper {
    // An exception leaving a destructor would terminate the program, so everything is swallowed.
    // When the lock is broken, with_engine_lock returns a failure without running the body, and
    // the engine is not stopped here.
    ~Stopper() {
      try {
        (void)with_engine_lock([] {
          // The stop command may have stopped the engine already.
          if (engine_started()) sip_engine_stop();
          return Result<Json>(Json(nullptr));
        });
      } catch (...) {
      }
    }
  };
  // Made on the first call only; a restart after a stop adds no second one. It is reached while
  // start() holds the engine lock, which is fine because making it takes no lock; only its
  // destructor does.
  static Stopper stopper;
}

Result<Json> start(const cmd::NoArgs&, CommandContext& ctx) {
  // The handle and the callbacks are set up before the engine is started, and again on each start
  // command, even when the engine is already running.
  keep_app_handle(ctx.app);
  install_engine_callbacks();
  return with_engine_lock([]() -> Result<Json> {
    // Starting a running engine is no error: the bridge call is skipped and the status returned.
    if (!engine_started()) {
      Buffer message{};
      const int code = sip_engine_start(message.data(), message.size());
      if (code != 0) return bridge_failure(message, "فشل تشغيل محرك الاتصالات", code);
      // Reached only after a successful start, so a failed one leaves nothing to stop at exit.
      stop_engine_at_exit();
    }
    // Asks the bridge again, so the record shows the engine's state after the call and not an
    // assumed one.
    return softphone_status_record(engine_started());
  });
}

Result<Json> stop(const cmd::NoArgs&, CommandContext&) {
  return with_engine_lock([]() -> Result<Json> {
    // Stopping a stopped engine succeeds too. sip_engine_stop takes no message buffer, so the
    // failure text is made from the code alone.
    if (engine_started()) {
      const int code = sip_engine_stop();
      if (code != 0) return fail("فشل إيقاف محرك الاتصالات (" + std::to_string(code) + ")");
    }
    return softphone_status_record(engine_started());
  });
}

// Takes no lock, so it does not wait behind a long bridge call and still answers after the lock is
// broken.
Result<Json> status(const cmd::NoArgs&, CommandContext&) {
  return softphone_status_record(engine_started());
}

// The first failed check decides the message. Plain argument checks come before the lock, so a bad
// request neither waits for the engine nor needs it running.
Result<Json> register_line(const cmd::SoftphoneRegisterArgs& a, CommandContext&) {
  const std::string username = trimmed(a.username);
  const std::string host = trimmed(a.host);
  // The password goes on exactly as typed.
  const std::string& password = a.password;
  if (a.line_id < 1) return fail(kBadLine);
  if (username.empty()) return fail("اسم مستخدم SIP مطلوب");
  // Untrimmed, so a password of spaces alone passes this test, while a user name of spaces is
  // refused above.
  if (password.empty()) return fail("كلمة مرور SIP مطلوبة");
  if (host.empty()) return fail("SIP Host مطلوب");
  // Ports 1 and 65535 are accepted, 0 and 65536 refused.
  if (a.port < 1 || a.port > 65535) return fail("SIP Port غير صحيح");
  return with_engine_lock([&]() -> Result<Json> {
    if (!engine_started()) return fail(kEngineStopped);
    // The bridge takes C strings, which end at the first NUL, so each text is checked before its
    // c_str() is handed over.
    if (!fits_c_text(username)) return invalid_text("SIP Username");
    if (!fits_c_text(password)) return invalid_text("SIP Password");
    if (!fits_c_text(host)) return invalid_text("SIP Host");
    Buffer message{};
    const int code = sip_register_line(a.line_id, username.c_str(), password.c_str(), host.c_str(),
                                       a.port, message.data(), message.size());
    if (code != 0) return bridge_failure(message, "فشل تسجيل حساب SIP", code);
    // Built from the line id alone; whether the line is registered is read with
    // registration_status.
    return registration_started_record(a.line_id);
  });
}

Result<Json> registration_status(const cmd::LineArgs& a, CommandContext&) {
  if (a.line_id < 1) return fail(kBadLine);
  return with_engine_lock([&]() -> Result<Json> {
    if (!engine_started()) return fail(kEngineStopped);
    // Zeroed so that a text the bridge leaves untouched reads as empty. The values are used only
    // when the code is 0.
    ShortBuffer status_text{};
    Buffer message{};
    int registered = 0;
    int status_code = 0;
    const int code = sip_registration_status(a.line_id, &registered, &status_code,
                                             status_text.data(), status_text.size(),
                                             message.data(), message.size());
    if (code != 0) return bridge_failure(message, "تعذر قراءة حالة تسجيل SIP", code);
    // Exactly 1 means registered; any other value is reported as not registered.
    return registration_record(
        {a.line_id, registered == 1, status_code, buffer_text(status_text.data())});
  });
}

Result<Json> make_call(const cmd::MakeCallArgs& a, CommandContext&) {
  const std::string destination = trimmed(a.destination);
  if (a.line_id < 1) return fail(kBadLine);
  if (destination.empty()) return fail("رقم أو عنوان SIP مطلوب");
  return with_engine_lock([&]() -> Result<Json> {
    if (!engine_started()) return fail(kEngineStopped);
    if (!fits_c_text(destination)) return invalid_text("رقم الاتصال");
    Buffer message{};
    // Stays -1 unless the bridge stores an id; test_incoming sends the same value for its call
    // without an engine.
    int call_id = -1;
    const int code = sip_make_call(a.line_id, destination.c_str(), &call_id, message.data(),
                                   message.size());
    if (code != 0) return bridge_failure(message, "فشل إجراء المكالمة", code);
    // Carries the trimmed destination, the same text the bridge was given.
    return make_call_record(a.line_id, call_id, destination);
  });
}

// The line commands that answer null: one bridge call under the lock.
template <int (*Bridge)(int64_t, char*, size_t)>
Result<Json> line_call(const cmd::LineArgs& a, bool needs_engine, const char* failure) {
  if (a.line_id < 1) return fail(kBadLine);
  return with_engine_lock([&]() -> Result<Json> {
    // With needs_engine false the call reaches the bridge even when the engine is stopped, and the
    // bridge's code decides the outcome. With true, the command ends here with kEngineStopped.
    if (needs_engine && !engine_started()) return fail(kEngineStopped);
    Buffer message{};
    // The bridge function is a template argument, so one body serves each function of this
    // signature.
    const int code = Bridge(a.line_id, message.data(), message.size());
    if (code != 0) return bridge_failure(message, failure, code);
    return Json(nullptr);
  });
}

Result<Json> unregister_line(const cmd::LineArgs& a, CommandContext&) {
  return line_call<sip_unregister_line>(a, false, "فشل إلغاء تسجيل حساب SIP");
}

Result<Json> answer(const cmd::LineArgs& a, CommandContext&) {
  // Unlike unregister, reject and hangup, answering insists on a started engine.
  return line_call<sip_answer_call>(a, true, "فشل الرد على المكالمة");
}

Result<Json> reject(const cmd::LineArgs& a, CommandContext&) {
  return line_call<sip_reject_call>(a, false, "فشل رفض المكالمة");
}

Result<Json> hangup(const cmd::LineArgs& a, CommandContext&) {
  return line_call<sip_hangup_call>(a, false, "فشل إنهاء المكالمة");
}

Result<Json> call_status(const cmd::LineArgs& a, CommandContext&) {
  if (a.line_id < 1) return fail(kBadLine);
  return with_engine_lock([&]() -> Result<Json> {
    if (!engine_started()) return fail(kEngineStopped);
    CallReading r;
    r.line_id = a.line_id;
    // The bridge writes its flags as int, so they are collected here and turned into the record's
    // bools after success, any nonzero value counting as true.
    int active = 0, connected = 0, media_active = 0;
    ShortBuffer state_text{};
    ShortBuffer last_status_text{};
    Buffer message{};
    const int code = sip_call_status(a.line_id, &r.call_id, &active, &connected, &r.state_code,
                                     state_text.data(), state_text.size(), &r.last_status_code,
                                     last_status_text.data(), last_status_text.size(),
                                     &media_active, &r.duration_seconds, message.data(),
                                     message.size());
    // A partly filled reading is dropped on failure and never reaches the page.
    if (code != 0) return bridge_failure(message, "تعذر قراءة حالة المكالمة", code);
    r.active = active != 0;
    r.connected = connected != 0;
    r.media_active = media_active != 0;
    r.state_text = buffer_text(state_text.data());
    r.last_status_text = buffer_text(last_status_text.data());
    return call_status_record(r);
  });
}

// Makes no bridge call and takes no lock, so it works with the engine stopped. The event has call
// id -1, as no engine call stands behind it.
Result<Json> test_incoming(const cmd::TestIncomingArgs& a, CommandContext& ctx) {
  const std::string caller = trimmed(a.caller_number);
  const std::string line = trimmed(a.line_number);
  if (caller.empty()) return fail("رقم المتصل مطلوب");
  if (line.empty()) return fail("رقم الخط مطلوب");
  try {
    // Calling an empty std::function would throw bad_function_call; throwing here gives the same
    // error path a clearer ending, "no event service". Exceptions from emit that derive from
    // std::exception also become a failed result.
    if (!ctx.app.emit) throw std::runtime_error("no event service");
    ctx.app.emit(kIncomingCallEvent, incoming_call_event(a.line_id, -1, caller, line));
  } catch (const std::exception& e) {
    return fail(std::string("تعذر إرسال حدث المكالمة التجريبية: ") + e.what());
  }
  return Json(nullptr);
}

}  // namespace

void add_softphone_commands(CommandTable& table) {
  table.push_back(cmd::make_row(cmd::softphone_start, start));
  table.push_back(cmd::make_row(cmd::softphone_stop, stop));
  table.push_back(cmd::make_row(cmd::softphone_status, status));
  table.push_back(cmd::make_row(cmd::softphone_register, register_line));
  table.push_back(cmd::make_row(cmd::softphone_unregister, unregister_line));
  table.push_back(cmd::make_row(cmd::softphone_registration_status, registration_status));
  table.push_back(cmd::make_row(cmd::softphone_make_call, make_call));
  table.push_back(cmd::make_row(cmd::softphone_answer, answer));
  table.push_back(cmd::make_row(cmd::softphone_reject, reject));
  table.push_back(cmd::make_row(cmd::softphone_hangup, hangup));
  // Two command names share one handler, so a change to hangup changes both.
  table.push_back(cmd::make_row(cmd::softphone_end_call, hangup));
  table.push_back(cmd::make_row(cmd::softphone_call_status, call_status));
  table.push_back(cmd::make_row(cmd::softphone_test_incoming, test_incoming));
}

}  // namespace zelvora::softphone
