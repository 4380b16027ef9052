#include "shell/core/worker_pool.hpp"

#include <algorithm>
#include <exception>
#include <new>
#include <system_error>
#include <thread>
#include <utility>

#include "shell/core/thread_name.hpp"
#include "shell/core/warning.hpp"

namespace talmire::shell {

std::size_t WorkerPool::default_threads(std::size_t max_threads) noexcept {
  const std::size_t cores = std::thread::hardware_concurrency();
  return std::clamp<std::size_t>(cores, 1, std::max<std::size_t>(max_threads, 1));
}

WorkerPool::WorkerPool(std::size_t threads, std::size_t queue_limit, const char* name)
    : queue_limit_(queue_limit) {
  for (std::size_t i = 0; i < threads; ++i) {
    try {
      threads_.start([this, name] {
        name_this_thread(name);
        work();
      });
      ++started_;
    } catch (const std::system_error& error) {
      warn(Warning::worker_not_started, error.what());
      break;
    }
  }
}

WorkerPool::~WorkerPool() { close(); }

bool WorkerPool::submit(UniqueFunction<void()>& task) {
  {
    const std::scoped_lock lock(mutex_);
    if (closed_ || started_ == 0 || queue_.size() >= queue_limit_) return false;
    try {
      queue_.push_back(std::move(task));  // untouched when it throws
    } catch (const std::bad_alloc&) {
      return false;
    }
  }
  wake_.notify_one();
  return true;
}

void WorkerPool::close() noexcept {
  std::deque<UniqueFunction<void()>> dropped;
  {
    const std::scoped_lock lock(mutex_);
    closed_ = true;
    dropped.swap(queue_);
  }
  wake_.notify_all();
  dropped.clear();  // outside the lock: a task's captures may take locks of their own
  threads_.join();
}

void WorkerPool::work() noexcept {
  for (;;) {
    UniqueFunction<void()> task;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return closed_ || !queue_.empty(); });
      if (queue_.empty()) return;  // closed
      task = std::move(queue_.front());
      queue_.pop_front();
    }
    // A task's failure is its own: the worker goes on with the next.
    try {
      task();
    } catch (const std::exception& error) {
      warn(Warning::worker_task_failed, error.what());
    } catch (...) {
      warn(Warning::worker_task_failed);
    }
  }
}

}  // namespace talmire::shell
