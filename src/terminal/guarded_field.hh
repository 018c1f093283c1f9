// GuardedField<T>: one value behind its own mutex that turns unusable for good once a holder
// fails (an exception leaves the scope while the lock is held). The value may be half-changed at
// that point, so nobody gets to read it again; callers answer their own fixed text instead.
//
// Threads: any thread may lock; a Guard belongs to the thread that took it.
#pragma once

#include <exception>
#include <mutex>
#include <optional>
#include <utility>

namespace zelvora::terminal {

template <class T>
class GuardedField {
 public:
  class Guard {
   public:
    Guard(Guard&& other) noexcept
        : owner_(std::exchange(other.owner_, nullptr)),
          lock_(std::move(other.lock_)),
          exceptions_at_entry_(other.exceptions_at_entry_) {}
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;
    Guard& operator=(Guard&&) = delete;
    ~Guard() {
      if (owner_ != nullptr && std::uncaught_exceptions() > exceptions_at_entry_) {
        owner_->unusable_ = true;
      }
    }

    T& value() { return owner_->value_; }

   private:
    friend class GuardedField;
    explicit Guard(GuardedField& owner)
        : owner_(&owner), lock_(owner.mutex_), exceptions_at_entry_(std::uncaught_exceptions()) {}

    GuardedField* owner_;
    std::unique_lock<std::mutex> lock_;
    int exceptions_at_entry_;
  };

  GuardedField() = default;
  GuardedField(const GuardedField&) = delete;
  GuardedField& operator=(const GuardedField&) = delete;

  // Waits for the lock. Answers nothing (and holds nothing) when the field has become unusable.
  std::optional<Guard> lock() {
    Guard guard(*this);
    if (unusable_) return std::nullopt;
    return std::optional<Guard>(std::move(guard));
  }

 private:
  std::mutex mutex_;
  T value_{};
  bool unusable_ = false;  // written and read only under mutex_
};

}  // namespace zelvora::terminal
