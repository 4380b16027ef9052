#include "shell/platform/gtk/app/site_data_lock.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace talmire::shell::gtk {
namespace {

std::string system_error(const char* what, const std::string& path, int error) {
  return std::string(what) + " " + path + ": " + std::strerror(error);
}

}  // namespace

std::expected<SiteDataLock, Error> SiteDataLock::take(const std::string& folder,
                                                      const std::string& product) {
  const std::string path = folder + "/" + kSiteDataLockName;
  // Close-on-exec: a child holding the descriptor would hold the lock too.
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return std::unexpected(Error{system_error("cannot open the lock file", path, errno)});
  SiteDataLock lock(fd);
  int result = ::flock(fd, LOCK_EX | LOCK_NB);
  while (result != 0 && errno == EINTR) result = ::flock(fd, LOCK_EX | LOCK_NB);
  if (result != 0) {
    if (errno == EWOULDBLOCK) {
      return std::unexpected(Error{product + " is already running: its site data in " + folder +
                                   " is in use by another instance"});
    }
    return std::unexpected(Error{system_error("cannot lock", path, errno)});
  }
  return lock;
}

SiteDataLock::SiteDataLock(SiteDataLock&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

SiteDataLock& SiteDataLock::operator=(SiteDataLock&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

SiteDataLock::~SiteDataLock() {
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace talmire::shell::gtk
