#pragma once
// The fallback for a large raw reply that finds no room in its arena: a
// memory file of its own, sealed before it leaves.

#include <cstddef>
#include <expected>
#include <memory>

#include "shell/core/error.hpp"
#include "shell/core/owned_bytes.hpp"
#include "shell/platform/gtk/bridge/host/reply_channel.hpp"
#include "shell/platform/gtk/bridge/wire/unique_fd.hpp"

namespace talmire::shell::gtk {

// Storage in a new memory file of exactly `size` bytes, mapped writable
// for its producer; empty when the system refuses. `size` is taken from
// `budget` already (if any): dropped before it was sealed to leave, the
// file gives it back.
OwnedBytes make_reply_file(std::size_t size, std::shared_ptr<FileBudget> budget = nullptr);

// If `bytes` live in a reply file: drops the producer's mapping, seals the
// file against writing, shrinking and growing, and gives its descriptor.
// Nothing when `bytes` are not a reply file; an error when sealing failed
// (the bytes stay readable through view(), to go inline instead).
std::expected<wire::UniqueFd, Error> seal_reply_file(OwnedBytes& bytes);

// Whether `bytes` live in a reply file.
bool is_reply_file(const OwnedBytes& bytes) noexcept;

}  // namespace talmire::shell::gtk
