#pragma once
// Makes every allocation of the current thread fail with std::bad_alloc
// while an instance lives: for code that promises to lose nothing, or not
// to allocate at all, when memory runs out. (The test program replaces the
// global operator new to honour it.)

namespace talmire::test_support {

class RefusedAllocations {
 public:
  RefusedAllocations() noexcept;
  RefusedAllocations(const RefusedAllocations&) = delete;
  RefusedAllocations& operator=(const RefusedAllocations&) = delete;
  ~RefusedAllocations();
};

}  // namespace talmire::test_support
