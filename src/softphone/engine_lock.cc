/*
 * Runs engine calls one at a time under a process-wide mutex; once one throws, all later calls are
 * refused, as nothing clears the flag.
 */
#include "softphone/engine_lock.hh"

#include <mutex>

namespace zelvora::softphone {
namespace {

struct EngineLock {
  std::mutex mutex;
  bool broken = false;  // guarded by mutex
};

EngineLock& sip_engine_lock() {
  static EngineLock lock;
  return lock;
}

}  // namespace

Result<Json> with_engine_lock(const std::function<Result<Json>()>& body) {
  EngineLock& lock = sip_engine_lock();
  std::lock_guard guard(lock.mutex);
  if (lock.broken) return fail("تعذر الوصول إلى محرك الاتصالات");
  try {
    // A failed Result is an ordinary return and does not break the lock.
    return body();
  } catch (...) {
    lock.broken = true;
    throw;
  }
}

}  // namespace zelvora::softphone
