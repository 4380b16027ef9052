#include "shell/platform/gtk/app/loop_tasks.hpp"

#include <glib.h>

#include <deque>
#include <exception>
#include <mutex>
#include <utility>

#include "shell/core/warning.hpp"

namespace talmire::shell::gtk {

// Tasks wait in one queue; one idle source at a time drains it. So a burst
// of posts (workers answering calls) costs the main loop one wake-up and
// one source, not one each.
struct LoopTasks::State {
  std::mutex mutex;
  bool open = true;
  bool scheduled = false;  // a drain source is attached and has not run yet
  std::deque<UniqueFunction<void()>> queue;
};

namespace {

using State = LoopTasks::State;

void run_guarded(UniqueFunction<void()>& task) noexcept {
  // An exception must not cross into GLib, which would end the process.
  try {
    task();
  } catch (const std::exception& error) {
    warn(Warning::loop_task_failed, error.what());
  }
}

gboolean drain(gpointer data) noexcept {
  auto& state = *static_cast<std::shared_ptr<State>*>(data);
  std::deque<UniqueFunction<void()>> batch;
  {
    const std::lock_guard lock(state->mutex);
    state->scheduled = false;
    if (!state->open) return G_SOURCE_REMOVE;
    batch.swap(state->queue);
  }
  // Tasks posted while these run go to a fresh drain, after them.
  while (!batch.empty()) {
    {
      const std::lock_guard lock(state->mutex);
      if (!state->open) break;  // closed by an earlier task: the rest are dropped
    }
    UniqueFunction<void()> task = std::move(batch.front());
    batch.pop_front();
    if (task) run_guarded(task);
  }
  return G_SOURCE_REMOVE;
}

}  // namespace

LoopTasks::LoopTasks() : state_(std::make_shared<State>()) {}

LoopTasks::~LoopTasks() { close(); }

bool LoopTasks::post(UniqueFunction<void()> task) {
  const std::lock_guard lock(state_->mutex);
  if (!state_->open) return false;
  state_->queue.push_back(std::move(task));
  if (state_->scheduled) return true;
  GSource* source = g_idle_source_new();
  g_source_set_priority(source, G_PRIORITY_DEFAULT);
  g_source_set_callback(source, drain, new std::shared_ptr<State>(state_),
                        [](gpointer data) { delete static_cast<std::shared_ptr<State>*>(data); });
  g_source_attach(source, nullptr);
  g_source_unref(source);
  state_->scheduled = true;
  return true;
}

void LoopTasks::close() noexcept {
  std::deque<UniqueFunction<void()>> dropped;
  {
    const std::lock_guard lock(state_->mutex);
    state_->open = false;
    dropped.swap(state_->queue);
  }
  // Outside the lock: a task's captures may post as they go.
}

}  // namespace talmire::shell::gtk
