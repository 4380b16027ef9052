#include "shell/platform/gtk/loop_tasks.hpp"

#include <glib.h>

#include <atomic>
#include <cstdio>
#include <exception>
#include <mutex>

namespace talmire::shell::gtk {

struct LoopTasks::State {
  std::mutex mutex;  // orders closing against posting
  std::atomic<bool> open{true};
};

namespace {

struct Pending {
  std::shared_ptr<LoopTasks::State> state;
  UniqueFunction<void()> task;
};

}  // namespace

LoopTasks::LoopTasks() : state_(std::make_shared<State>()) {}

LoopTasks::~LoopTasks() { close(); }

bool LoopTasks::post(UniqueFunction<void()> task) {
  const std::lock_guard lock(state_->mutex);
  if (!state_->open.load()) return false;
  auto pending = std::make_unique<Pending>(Pending{state_, std::move(task)});
  GSource* source = g_idle_source_new();
  g_source_set_priority(source, G_PRIORITY_DEFAULT);
  g_source_set_callback(
      source,
      [](gpointer data) noexcept -> gboolean {
        auto* p = static_cast<Pending*>(data);
        // An exception must not cross into GLib, which would end the process.
        try {
          if (p->state->open.load() && p->task) p->task();
        } catch (const std::exception& error) {
          std::fprintf(stderr, "talmire: a loop task failed: %s\n", error.what());
        }
        return G_SOURCE_REMOVE;
      },
      pending.release(),
      [](gpointer data) { std::unique_ptr<Pending>(static_cast<Pending*>(data)); });
  g_source_attach(source, nullptr);
  g_source_unref(source);
  return true;
}

void LoopTasks::close() noexcept {
  const std::lock_guard lock(state_->mutex);
  state_->open.store(false);
}

}  // namespace talmire::shell::gtk
