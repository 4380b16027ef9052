#pragma once
// An exclusive lock on the engine's site-data folder, held for the life of
// the process. Two engines on one folder lose each other's saved data; with a
// session bus a second launch hands over before it gets here, without one
// (or from another session) this lock is what keeps it out.

#include <expected>
#include <string>

#include "shell/core/error.hpp"

namespace talmire::shell::gtk {

class SiteDataLock {
 public:
  // Locks `folder` (which must exist) through a lock file in it. Fails with
  // a message naming `product` when another process holds the lock.
  [[nodiscard]] static std::expected<SiteDataLock, Error> take(const std::string& folder,
                                                               const std::string& product);

  SiteDataLock(SiteDataLock&& other) noexcept;
  SiteDataLock& operator=(SiteDataLock&& other) noexcept;
  SiteDataLock(const SiteDataLock&) = delete;
  SiteDataLock& operator=(const SiteDataLock&) = delete;
  // Closing the file lets the lock go; so does the end of the process, however it ends.
  ~SiteDataLock();

 private:
  explicit SiteDataLock(int fd) noexcept : fd_(fd) {}
  int fd_ = -1;
};

// The lock file's name inside the site-data folder.
inline constexpr const char* kSiteDataLockName = "instance.lock";

}  // namespace talmire::shell::gtk
