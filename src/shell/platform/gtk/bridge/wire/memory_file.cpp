#include "shell/platform/gtk/bridge/wire/memory_file.hpp"

#include <fcntl.h>
#include <sys/mman.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <utility>

namespace talmire::shell::gtk::wire {
namespace {

Error system_error(const char* what) {
  return Error{std::string(what) + ": " + std::strerror(errno)};
}

}  // namespace

std::expected<UniqueFd, Error> create_memory_file(const char* name, std::size_t size) {
  UniqueFd fd(memfd_create(name, MFD_CLOEXEC | MFD_ALLOW_SEALING));
  if (!fd.valid()) return std::unexpected(system_error("memfd_create"));
  if (ftruncate(fd.get(), static_cast<off_t>(size)) != 0) {
    return std::unexpected(system_error("ftruncate"));
  }
  return fd;
}

std::expected<UniqueFd, Error> reopen_read_only(int fd) {
  const std::string path = "/proc/self/fd/" + std::to_string(fd);
  UniqueFd reader(open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!reader.valid()) return std::unexpected(system_error("reopening a memory file read-only"));
  return reader;
}

std::expected<void, Error> add_seals(int fd, int seals) {
  if (fcntl(fd, F_ADD_SEALS, seals) != 0) return std::unexpected(system_error("F_ADD_SEALS"));
  const int now = fcntl(fd, F_GET_SEALS);
  if (now < 0) return std::unexpected(system_error("F_GET_SEALS"));
  if ((now & seals) != seals) return std::unexpected(Error{"memory file seals did not hold"});
  return {};
}

bool has_seals(int fd, int seals) noexcept {
  const int present = fcntl(fd, F_GET_SEALS);
  return present >= 0 && (present & seals) == seals;
}

std::expected<Mapping, Error> Mapping::map(int fd, std::size_t size, int protection, int flags) {
  if (size == 0) return Mapping();
  void* data = mmap(nullptr, size, protection, MAP_SHARED | flags, fd, 0);
  if (data == MAP_FAILED) return std::unexpected(system_error("mmap"));
  return Mapping(static_cast<std::byte*>(data), size);
}

Mapping::Mapping(Mapping&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}

Mapping& Mapping::operator=(Mapping&& other) noexcept {
  if (this != &other) {
    reset();
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
  }
  return *this;
}

Mapping::~Mapping() { reset(); }

void Mapping::reset() noexcept {
  if (data_ != nullptr) munmap(data_, size_);
  data_ = nullptr;
  size_ = 0;
}

}  // namespace talmire::shell::gtk::wire
