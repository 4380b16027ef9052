#pragma once
// A blob index parsed from its text on first use, exactly once.

#include <atomic>
#include <expected>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

#include "model_pack/blob_index.hpp"

namespace talmire::model_pack {

class LazyIndex {
 public:
  using Parser = std::function<std::expected<BlobIndex, std::string>(std::string_view)>;

  // `text` must outlive this object; nothing is parsed yet.
  explicit LazyIndex(std::string_view text, Parser parser = parse_blob_index);

  // The parsed index. The first caller parses while any others wait; later
  // calls take no lock. A text that does not parse is a fatal internal
  // error, for the first caller and every later one: the parse is never
  // retried.
  [[nodiscard]] const BlobIndex& get() const;
  // The parsed index if it is parsed already; never parses, never waits.
  [[nodiscard]] const BlobIndex* if_parsed() const noexcept {
    return parsed_.load(std::memory_order_acquire) ? &*result_ : nullptr;
  }

 private:
  std::string_view text_;
  Parser parser_;
  mutable std::once_flag once_;
  mutable std::expected<BlobIndex, std::string> result_;
  mutable std::atomic<bool> parsed_{false};  // result_ holds the index
};

}  // namespace talmire::model_pack
