// A system library opened by name when it is first needed rather than linked into the program,
// and the functions taken from it. It stays open for the life of the process.
#pragma once

#include <dlfcn.h>

#include <string>

namespace zelvora {

class SharedLibrary {
 public:
  explicit SharedLibrary(const char* name) : handle_(dlopen(name, RTLD_NOW | RTLD_LOCAL)) {
    if (!handle_) {
      const char* why = dlerror();
      missing_ = std::string("cannot load ") + name + ": " + (why ? why : "not found");
    }
  }

  // Points `slot` at the library's function `symbol`, or at nothing (remembered as missing).
  template <typename Function>
  void bind(Function*& slot, const char* symbol) {
    slot = handle_ ? reinterpret_cast<Function*>(dlsym(handle_, symbol)) : nullptr;
    if (!slot && missing_.empty()) missing_ = std::string("cannot load ") + symbol;
  }

  // Empty when the library and every function bound so far were found.
  const std::string& missing() const { return missing_; }

 private:
  void* handle_;
  std::string missing_;
};

}  // namespace zelvora
