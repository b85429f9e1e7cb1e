// Worker threads for the segment pipelines of creation and extraction, and
// the number of them a run uses.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <unordered_set>
#include <vector>

#include "platform/platform.h"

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

// Small files travel the pipelines in batches: a source puts consecutive
// steps (the opening of a file, its segments) into one item until the item
// holds kBatchBytes or kBatchSteps steps, so that handing an item to a
// worker and back costs once per batch rather than once per small file.  A
// step larger than the bound travels alone.  Where the files are read (in
// creation) there is no hand-over to save with one worker, and each file
// is read when it is asked for, in the order of a single thread: a batch
// then holds one step, or one small file (its opening and its segment).
// The archive (in extraction) is read in batches whatever the worker
// count, so every read is the same at any count.
constexpr uint64_t kBatchBytes = uint64_t(1) << 20;
constexpr size_t kBatchSteps = 128;

// The ordered read-ahead both pipelines share: a source reads items on the
// calling thread and gives each a task for a worker; Next hands the items
// back in the order they were read, each once its task has run.  The source
// reads ahead of the consumer as far as the worker count and the memory
// budget allow; with one worker it reads nothing ahead, so every item is
// read when it is asked for, in the order of a single thread.
//
// A Source has: bool More() (an item is left to read), uint64_t NextCost()
// (the bytes the next item will hold) and std::function<void()>
// Read(Item&, bool first) (fills the item, sets its cost, returns its task or
// an empty function; when memory runs short and first is false it may set
// the item's deferred flag instead, without moving on).  An Item has the
// fields cost, ticket and deferred.
template <typename Item>
class OrderedPipeline {
 public:
  explicit OrderedPipeline(unsigned workers)
      : maxItems_(workers <= 1 ? 1 : 32 * size_t(workers)), pool_(workers <= 1 ? 0 : workers) {
    platform::ReturnLargeBuffersToSystem();
  }

  // The next item; each is handed out once and given back with Release
  // before the next is asked for.
  template <typename Source>
  Item& Next(Source& source) {
    if (items_.empty()) ReadOne(source);
    while (source.More() && items_.size() < maxItems_ && inFlight_ + source.NextCost() <= kPipelineMemoryBudget)
      if (!ReadOne(source)) break;
    if (items_.empty()) throw std::logic_error("pipeline items asked for past their end");
    Item& item = items_.front();
    pool_.Wait(item.ticket);
    return item;
  }
  void Release() {
    inFlight_ -= items_.front().cost;
    items_.pop_front();
  }

 private:
  // False when the source could not read the item for want of memory while
  // others were in flight: it is read again when it is the first.
  template <typename Source>
  bool ReadOne(Source& source) {
    if (!source.More()) return false;
    // Items stay where they are while others are added or taken at the
    // ends, so a task may keep a reference to its own.
    const bool first = items_.empty();
    items_.emplace_back();
    Item& item = items_.back();
    std::function<void()> task = source.Read(item, first);
    if (item.deferred) {
      items_.pop_back();
      return false;
    }
    inFlight_ += item.cost;
    item.ticket = pool_.Submit(task ? std::move(task) : [] {});
    return true;
  }

  const size_t maxItems_;
  uint64_t inFlight_ = 0;
  // Declared before the pool: the pool is destroyed first, so no worker
  // still uses an item.
  std::deque<Item> items_;
  WorkerPool pool_;
};

// The steps of batched items one at a time, in order: an Item has a vector
// `steps` (never empty) besides the fields OrderedPipeline needs.  An item
// is given back to the pipeline when the step after its last is asked for
// (a source with Recycle(Item&) may keep its buffers first).
template <typename Item, typename Source>
class BatchCursor {
 public:
  BatchCursor(Source& source, unsigned workers) : source_(source), pipeline_(workers) {}

  auto& Next() {
    if (item_ == nullptr || index_ == item_->steps.size()) {
      if (item_ != nullptr) {
        if constexpr (requires { source_.Recycle(*item_); }) source_.Recycle(*item_);
        pipeline_.Release();
      }
      item_ = nullptr;
      item_ = &pipeline_.Next(source_);
      index_ = 0;
    }
    return item_->steps[index_++];
  }

 private:
  Source& source_;
  OrderedPipeline<Item> pipeline_;
  Item* item_ = nullptr;
  size_t index_ = 0;
};

}  // namespace engine
