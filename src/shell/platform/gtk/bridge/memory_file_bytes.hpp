#pragma once
// Byte storage for raw replies. Large ones live in a sealed memory file, so
// the web process maps the very pages the producer wrote instead of receiving
// the bytes inside the message; small ones live on the heap and go inline.

#include <cstddef>
#include <memory>

#include "shell/core/owned_bytes.hpp"

namespace talmire::shell::gtk {

// Replies of at least this many bytes travel in a memory file.
inline constexpr std::size_t kSharedReplyThreshold = std::size_t{64} * 1024;

// A memory file of exactly `size` bytes, mapped writable until finish(),
// which maps it read-only and seals it against writing and resizing.
// nullptr when the system refuses.
std::unique_ptr<OwnedBytes::Storage> make_memory_file_storage(std::size_t size);

// Heap storage below `threshold` bytes, a memory file from there on (heap
// again if the memory file cannot be made).
OwnedBytes::Allocator reply_bytes_allocator(std::size_t threshold);

}  // namespace talmire::shell::gtk
