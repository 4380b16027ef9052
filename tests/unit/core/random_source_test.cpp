// The system's random source as the program sees it: requests it receives,
// and what happens when it cannot be read. This file stands in for the C
// library's getentropy within the unit-test program: calls go through to the
// real one unless a test sets a failure.
#include <dlfcn.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstddef>
#include <vector>

#include "lib/generated_context.hpp"
#include "shell/core/random_bytes.hpp"
#include "shell/ipc/invoke_key.hpp"

namespace {

std::atomic<int> g_failure{0};  // an errno value to fail with; 0 passes through
std::atomic<std::size_t> g_largest_request{0};

}  // namespace

// The C library declares it without an exception specification.
extern "C" int getentropy(void* buffer, std::size_t length) {
  if (const int failure = g_failure.load(); failure != 0) {
    errno = failure;
    return -1;
  }
  std::size_t largest = g_largest_request.load();
  while (length > largest && !g_largest_request.compare_exchange_weak(largest, length)) {
  }
  using Real = int (*)(void*, std::size_t);
  // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast): dlsym's result
  static const auto real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "getentropy"));
  if (real == nullptr) {
    errno = ENOSYS;
    return -1;
  }
  return real(buffer, length);
}

namespace talmire::shell {
namespace {

class FailingRandomSource {
 public:
  explicit FailingRandomSource(int error) { g_failure = error; }
  FailingRandomSource(const FailingRandomSource&) = delete;
  FailingRandomSource& operator=(const FailingRandomSource&) = delete;
  ~FailingRandomSource() { g_failure = 0; }
};

// A buffer larger than one request is filled in requests of at most 256
// bytes, to its last byte.
TEST(RandomSource, FillsInRequestsOfAtMost256Bytes) {
  g_largest_request = 0;
  std::vector<std::byte> first(3 * 256 + 1);
  std::vector<std::byte> second(first.size());
  ASSERT_TRUE(fill_random(first).has_value());
  ASSERT_TRUE(fill_random(second).has_value());
  EXPECT_EQ(g_largest_request.load(), 256U);
  const auto tail = [](const std::vector<std::byte>& bytes) {
    return std::vector<std::byte>(bytes.end() - 16, bytes.end());
  };
  EXPECT_NE(tail(first), tail(second));
  EXPECT_NE(tail(first), std::vector<std::byte>(16));
}

TEST(RandomSource, AnUnreadableSourceFailsTheKeyAndTheContext) {
  const FailingRandomSource failing(EIO);
  std::vector<std::byte> bytes(16);
  const auto filled = fill_random(bytes);
  ASSERT_FALSE(filled.has_value());
  EXPECT_NE(filled.error().description.find("random source"), std::string::npos);

  EXPECT_FALSE(ipc::generate_invoke_key().has_value());
  // Context creation fails like any other failure of it, naming the cause.
  const auto context = generate_context();
  ASSERT_FALSE(context.has_value());
  EXPECT_NE(context.error().description.find("invoke key: cannot read the system's random source"),
            std::string::npos)
      << context.error().description;
}

}  // namespace
}  // namespace talmire::shell
