// SIP_ENGINE_LOCK: the one mutex around every bridge call of the softphone commands. A command
// that ends abnormally while holding it marks it broken, and every later take fails.
//
// Threads: any command thread; never taken twice by one command.
#pragma once

#include <functional>

#include "lib/json.hh"
#include "lib/result.hh"

namespace zelvora::softphone {

// Runs `body` holding the lock; "تعذر الوصول إلى محرك الاتصالات" when the lock is broken. An
// exception out of `body` breaks the lock and is passed on.
Result<Json> with_engine_lock(const std::function<Result<Json>()>& body);

}  // namespace zelvora::softphone
