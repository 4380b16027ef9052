#include "model_pack/lazy_index.hpp"

#include <exception>
#include <utility>

#include "model_pack/fatal_error.hpp"

namespace talmire::model_pack {

LazyIndex::LazyIndex(std::string_view text, Parser parser)
    : text_(text), parser_(std::move(parser)), result_(std::unexpect, "not parsed") {}

const BlobIndex& LazyIndex::get() const {
  std::call_once(once_, [this] {
    // The once flag must end up set even when parsing throws, so that a
    // failed parse is never repeated.
    try {
      result_ = parser_(text_);
      if (result_) parsed_.store(true, std::memory_order_release);
    } catch (const std::exception& error) {
      result_ = std::unexpected(std::string(error.what()));
    }
  });
  if (!result_) fatal_internal_error("Valid embedded model pack index: " + result_.error());
  return *result_;
}

}  // namespace talmire::model_pack
