#pragma once
// The calls of one page that wait for their replies: the page's resolve and
// reject functions, by call id. Kept on the WebKitWebPage; an entry leaves
// when its reply (or the news that none will come) arrives.

#include <jsc/jsc.h>

#include <cstdint>
#include <optional>
#include <unordered_map>

#include "shell/platform/gtk/glib/glib_ptr.hpp"

namespace talmire::shell::gtk::extension {

struct PendingCall {
  GObjectPtr<JSCValue> resolve;
  GObjectPtr<JSCValue> reject;
};

class PendingCalls {
 public:
  std::uint64_t add(PendingCall call) {
    const std::uint64_t id = next_id_++;
    calls_.emplace(id, std::move(call));
    return id;
  }
  std::optional<PendingCall> take(std::uint64_t id) {
    auto found = calls_.find(id);
    if (found == calls_.end()) return std::nullopt;
    PendingCall call = std::move(found->second);
    calls_.erase(found);
    return call;
  }
  // A call taken out waits again under its own id (its reply said again).
  void put_back(std::uint64_t id, PendingCall call) { calls_.emplace(id, std::move(call)); }
  [[nodiscard]] std::size_t size() const noexcept { return calls_.size(); }

 private:
  std::uint64_t next_id_ = 1;
  std::unordered_map<std::uint64_t, PendingCall> calls_;
};

}  // namespace talmire::shell::gtk::extension
