#include "memory_file_bytes.hpp"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <new>
#include <utility>
#include <vector>

namespace talmire::shell::gtk {
namespace {

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) noexcept : fd_(fd) {}
  FileDescriptor(FileDescriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  FileDescriptor& operator=(FileDescriptor&&) = delete;
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() {
    if (fd_ >= 0) close(fd_);
  }
  [[nodiscard]] int get() const noexcept { return fd_; }

 private:
  int fd_;
};

class Mapping {
 public:
  Mapping(int fd, std::size_t size, int protection, int flags = 0) noexcept : size_(size) {
    if (size == 0) return;
    void* data = mmap(nullptr, size, protection, MAP_SHARED | flags, fd, 0);
    if (data != MAP_FAILED) data_ = static_cast<std::byte*>(data);
  }
  Mapping(Mapping&& other) noexcept
      : data_(std::exchange(other.data_, nullptr)), size_(other.size_) {}
  Mapping& operator=(Mapping&& other) noexcept {
    std::swap(data_, other.data_);
    std::swap(size_, other.size_);
    return *this;
  }
  Mapping(const Mapping&) = delete;
  Mapping& operator=(const Mapping&) = delete;
  ~Mapping() {
    if (data_ != nullptr) munmap(data_, size_);
  }
  [[nodiscard]] bool valid() const noexcept { return size_ == 0 || data_ != nullptr; }
  [[nodiscard]] std::span<std::byte> bytes() const noexcept { return {data_, size_}; }

 private:
  std::byte* data_ = nullptr;
  std::size_t size_;
};

class MemoryFileStorage final : public OwnedBytes::Storage {
 public:
  MemoryFileStorage(FileDescriptor fd, std::size_t size)
      : fd_(std::move(fd)),
        size_(size),
        // The producer writes every byte: populate the pages in one go.
        mapping_(fd_.get(), size, PROT_READ | PROT_WRITE, MAP_POPULATE) {}

  [[nodiscard]] bool valid() const noexcept { return mapping_.valid(); }
  std::span<std::byte> bytes() noexcept override { return mapping_.bytes(); }
  [[nodiscard]] int shared_fd() const noexcept override { return fd_.get(); }

  void finish() noexcept override {
    if (finished_) return;
    // A file can be sealed against writing only once no writable mapping
    // of it remains.
    Mapping read_only(fd_.get(), size_, PROT_READ);
    if (!read_only.valid()) return;
    mapping_ = std::move(read_only);  // the writable mapping goes with read_only
    fcntl(fd_.get(), F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL);
    finished_ = true;
  }

 private:
  FileDescriptor fd_;
  std::size_t size_;
  Mapping mapping_;
  bool finished_ = false;
};

}  // namespace

std::unique_ptr<OwnedBytes::Storage> make_memory_file_storage(std::size_t size) {
  FileDescriptor fd(memfd_create("talmire-reply", MFD_CLOEXEC | MFD_ALLOW_SEALING));
  if (fd.get() < 0 || ftruncate(fd.get(), static_cast<off_t>(size)) != 0) return nullptr;
  try {
    auto storage = std::make_unique<MemoryFileStorage>(std::move(fd), size);
    if (!storage->valid()) return nullptr;
    return storage;
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

OwnedBytes::Allocator reply_bytes_allocator(std::size_t threshold) {
  return [threshold](std::size_t size) -> std::unique_ptr<OwnedBytes::Storage> {
    if (size >= threshold) {
      if (auto storage = make_memory_file_storage(size)) return storage;
    }
    return OwnedBytes::heap_storage(size);
  };
}

}  // namespace talmire::shell::gtk
