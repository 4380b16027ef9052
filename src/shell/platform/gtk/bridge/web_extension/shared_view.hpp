#pragma once
// Read-only views of the memory the UI process shares raw replies in: the
// page's reply arena, mapped once and kept, and single sealed reply files.
// Each descriptor is checked before it is mapped.

#include <gio/gunixfdlist.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "shell/platform/gtk/bridge/wire/memory_file.hpp"

namespace talmire::shell::gtk::extension {

class SharedView {
 public:
  SharedView() = default;

  // The reply file at `index` of `fds`: it must be sealed against writing,
  // shrinking and growing, and hold exactly `size` bytes.
  static std::optional<SharedView> map_reply_file(GUnixFDList* fds, std::int32_t index,
                                                  std::uint64_t size);
  // The arena at `index` of `fds`: a read-only descriptor of a file sealed
  // against shrinking, growing and new writable mappings.
  static std::optional<SharedView> map_arena(GUnixFDList* fds, std::int32_t index);

  [[nodiscard]] std::span<const std::byte> bytes() const noexcept { return mapping_.bytes(); }
  // `length` bytes at `offset`, or nothing when they do not lie inside.
  [[nodiscard]] std::optional<std::span<const std::byte>> slice(
      std::uint64_t offset, std::uint64_t length) const noexcept;

 private:
  explicit SharedView(wire::Mapping mapping) noexcept : mapping_(std::move(mapping)) {}
  wire::Mapping mapping_;
};

}  // namespace talmire::shell::gtk::extension
