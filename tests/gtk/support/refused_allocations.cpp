#include "support/refused_allocations.hpp"

#include <cstddef>
#include <cstdlib>
#include <new>

namespace talmire::test_support {
namespace {

thread_local int refusing = 0;

void* allocate(std::size_t size, std::size_t alignment) {
  if (refusing > 0) throw std::bad_alloc();
  if (size == 0) size = 1;
  void* memory = alignment > alignof(std::max_align_t)
                     ? std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment)
                     : std::malloc(size);
  if (memory == nullptr) throw std::bad_alloc();
  return memory;
}

}  // namespace

RefusedAllocations::RefusedAllocations() noexcept { ++refusing; }
RefusedAllocations::~RefusedAllocations() { --refusing; }

}  // namespace talmire::test_support

void* operator new(std::size_t size) { return talmire::test_support::allocate(size, 0); }
void* operator new(std::size_t size, std::align_val_t alignment) {
  return talmire::test_support::allocate(size, static_cast<std::size_t>(alignment));
}
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete(void* memory, std::align_val_t) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t, std::align_val_t) noexcept { std::free(memory); }
