// Worker threads for the segment pipelines of creation and extraction, and
// the number of them a run uses.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <unordered_set>
#include <vector>

namespace engine {

// Workers an operation uses: set by SetWorkerCount, else the environment
// variable ZORBEX_THREADS, else the number of processors.  1 runs every
// step on the calling thread, in the order a single thread takes them.
unsigned WorkerCount();
// 0 returns to the environment's or the machine's count.
void SetWorkerCount(unsigned count);

// Runs tasks on a fixed set of threads.  With no threads, a task runs at
// once inside Submit.  Destroying the pool drops the tasks not yet started
// and waits for the running ones, so no thread outlives it.
class WorkerPool {
 public:
  explicit WorkerPool(unsigned threads);
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  // Queues a task (which must not throw) and returns its ticket.
  uint64_t Submit(std::function<void()> task);
  // Blocks until the task with the ticket has run.
  void Wait(uint64_t ticket);

 private:
  void Work();

  std::mutex mutex_;
  std::condition_variable work_, done_;
  std::deque<std::pair<uint64_t, std::function<void()>>> queue_;
  std::unordered_set<uint64_t> finished_;
  uint64_t next_ = 0;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

// The bytes a pipeline may hold in its segments in flight: with 32 MiB
// segments, two of them (stored and unpacked form each) at the most, so
// that peak memory stays far below 256 MiB whatever the files.
constexpr uint64_t kPipelineMemoryBudget = uint64_t(128) << 20;

}  // namespace engine
