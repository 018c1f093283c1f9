// A fixed set of threads that run page calls, so no call ever runs on the window's main loop
// (a terminal test may hold its caller for ten seconds).
//
// Threads: submit() may be called from any thread. Jobs run on the pool's threads in submission
// order of pick-up, several at a time; a job must not throw (run() catches nothing). The
// destructor runs the jobs still queued, then joins.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace zelvora::shell {

class WorkerPool {
 public:
  explicit WorkerPool(unsigned threads);
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  void submit(std::function<void()> job);

 private:
  void run();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> jobs_;
  bool stopping_ = false;
  std::vector<std::jthread> threads_;
};

}  // namespace zelvora::shell
