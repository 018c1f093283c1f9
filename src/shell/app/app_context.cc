/*
 * Builds the application context on a thread of its own and hands it back as a Result. The caller
 * and the thread share one ContextJob, which the thread fills with either a context or an error
 * text, and the caller reads it only after joining.
 */
#include "shell/app/app_context.hh"

#include <pthread.h>

#include <cstring>
#include <exception>
#include <optional>
#include <stdexcept>
#include <string>

namespace zelvora::shell {

namespace {

constexpr std::size_t kContextStack = 8 * 1024 * 1024;

struct ContextJob {
  std::optional<AppContext> context;
  std::string error;
};

void* make_context(void* raw) {
  // Fifteen characters, the longest thread name Linux accepts.
  pthread_setname_np(pthread_self(), "gen-app-context");
  auto& job = *static_cast<ContextJob*>(raw);
  try {
    job.context = build_context();
  } catch (const std::exception& e) {
    // An exception leaving a thread's start function would end the process, so its text is carried
    // back in the job.
    job.error = e.what();
  } catch (...) {
    job.error = "unknown failure";
  }
  return nullptr;
}

}  // namespace

AppContext build_context() {
  AppContext context;
  context.capability = config::capability_table();
  context.assets = embedded_assets();
  if (context.assets.empty() || !context.capability.data()) {
    throw std::runtime_error("the embedded page files are missing");
  }
  return context;
}

Result<AppContext> build_context_on_thread() {
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, kContextStack);
  ContextJob job;
  pthread_t thread;
  int error = pthread_create(&thread, &attributes, make_context, &job);
  pthread_attr_destroy(&attributes);
  if (error != 0) {
    return fail(std::string("unable to create thread with 8MiB stack: ") + std::strerror(error));
  }
  // The job lives on this stack frame, so the thread must have finished before it is read or the
  // function returns.
  pthread_join(thread, nullptr);
  if (!job.context) {
    return fail("the generated application context failed during its creation: " + job.error);
  }
  return std::move(*job.context);
}

}  // namespace zelvora::shell
