/*
 * Picks how many worker threads a run uses and runs WorkerPool. Submit gives each task the next
 * ticket from next_ and queues it under mutex_. Each thread's Work loop takes tasks in queue
 * order, runs them outside the lock, records their tickets in finished_ and wakes done_. Wait
 * sleeps on done_ until its ticket is recorded, then erases it. next_ is advanced without the
 * lock, so Submit belongs on one thread.
 */
#include "engine/workers.h"

#include <atomic>
#include <cstdlib>
#include <string>
#include <system_error>

#include "platform/platform.h"

namespace engine {

namespace {
std::atomic<unsigned> chosenWorkers{0};
}  // namespace

unsigned WorkerCount() {
  // A count set by SetWorkerCount wins; 0 means none was set.
  if (const unsigned chosen = chosenWorkers) return chosen;
  if (const std::optional<std::string> text = platform::EnvironmentValue("ZORBEX_THREADS")) {
    char* end = nullptr;
    const unsigned long value = std::strtoul(text->c_str(), &end, 10);
    // The whole text must be a decimal number of at least 1: "8" gives 8 and "100" gives 64, while
    // "8x", "0" or "" fall through to the processor count.
    if (end != text->c_str() && *end == '\0' && value >= 1) return value > 64 ? 64 : unsigned(value);
  }
  const unsigned processors = std::thread::hardware_concurrency();
  // hardware_concurrency reports 0 when unknown, which gives 1; larger counts are capped at 64.
  return processors == 0 ? 1 : processors > 64 ? 64 : processors;
}

void SetWorkerCount(unsigned count) { chosenWorkers = count; }

WorkerPool::WorkerPool(unsigned threads) {
  threads_.reserve(threads);
  // A thread the system refuses (a process limit) only means fewer
  // workers; with none, every task runs inside Submit.
  for (unsigned i = 0; i < threads; ++i) {
    try {
      threads_.emplace_back([this] { Work(); });
    } catch (const std::system_error&) {
      break;
    }
  }
}

WorkerPool::~WorkerPool() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
    // Queued tasks are dropped here, so their tickets never reach finished_; running tasks finish
    // before the joins return.
    queue_.clear();
  }
  work_.notify_all();
  for (std::thread& thread : threads_) thread.join();
}

uint64_t WorkerPool::Submit(std::function<void()> task) {
  const uint64_t ticket = next_++;
  if (threads_.empty()) {
    task();
    finished_.insert(ticket);
    return ticket;
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    queue_.emplace_back(ticket, std::move(task));
  }
  work_.notify_one();
  return ticket;
}

void WorkerPool::Wait(uint64_t ticket) {
  if (threads_.empty()) {
    finished_.erase(ticket);  // ran inside Submit
    return;
  }
  std::unique_lock<std::mutex> lock(mutex_);
  done_.wait(lock, [&] { return finished_.count(ticket) != 0; });
  finished_.erase(ticket);
}

void WorkerPool::Work() {
  for (;;) {
    std::pair<uint64_t, std::function<void()>> item;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      work_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
      // Only reached when stopping_ is set, since the destructor has emptied the queue.
      if (queue_.empty()) return;  // stopping
      item = std::move(queue_.front());
      queue_.pop_front();
    }
    item.second();
    {
      std::lock_guard<std::mutex> lock(mutex_);
      finished_.insert(item.first);
    }
    done_.notify_all();
  }
}

}  // namespace engine
