#pragma once
// Memory files (memfd), their seals and their mappings: the shared memory
// that carries large raw replies to the web process. Both processes use it.

#include <fcntl.h>

#include <cstddef>
#include <expected>
#include <span>

#include "shell/core/error.hpp"
#include "shell/platform/gtk/bridge/wire/unique_fd.hpp"

namespace talmire::shell::gtk::wire {

// The seals a reply file carries before it leaves: nobody can write,
// shrink or grow it any more, nor change its seals.
inline constexpr int kReplyFileSeals = F_SEAL_WRITE | F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_SEAL;
// The seals of a reply arena: nobody can shrink or grow it, nor write to it
// or map it writable except through the mapping its maker holds already.
inline constexpr int kArenaSeals = F_SEAL_FUTURE_WRITE | F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_SEAL;

// A new memory file of `size` bytes that accepts seals.
std::expected<UniqueFd, Error> create_memory_file(const char* name, std::size_t size);

// A second descriptor of the same file, opened read-only: no mapping of it
// can ever be writable.
std::expected<UniqueFd, Error> reopen_read_only(int fd);

// Adds `seals` and checks that the file then carries all of them.
std::expected<void, Error> add_seals(int fd, int seals);
// Whether the file of `fd` carries every one of `seals`.
[[nodiscard]] bool has_seals(int fd, int seals) noexcept;

// A shared mapping, unmapped when it goes.
class Mapping {
 public:
  Mapping() noexcept = default;
  // Maps `size` bytes of `fd` with `protection`; `flags` add to MAP_SHARED.
  static std::expected<Mapping, Error> map(int fd, std::size_t size, int protection, int flags = 0);
  Mapping(Mapping&& other) noexcept;
  Mapping& operator=(Mapping&& other) noexcept;
  Mapping(const Mapping&) = delete;
  Mapping& operator=(const Mapping&) = delete;
  ~Mapping();

  [[nodiscard]] std::span<std::byte> bytes() const noexcept { return {data_, size_}; }
  void reset() noexcept;

 private:
  Mapping(std::byte* data, std::size_t size) noexcept : data_(data), size_(size) {}
  std::byte* data_ = nullptr;
  std::size_t size_ = 0;
};

}  // namespace talmire::shell::gtk::wire
