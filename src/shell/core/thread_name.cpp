#include "shell/core/thread_name.hpp"

#include <pthread.h>

#include <cstdio>

namespace talmire::shell {

void name_this_thread(const char* name) noexcept {
  char kept[16];
  std::snprintf(kept, sizeof kept, "%s", name);
#if defined(__APPLE__)
  static_cast<void>(pthread_setname_np(kept));
#else
  static_cast<void>(pthread_setname_np(pthread_self(), kept));
#endif
}

std::string this_thread_name() {
  char name[16] = {};
  if (pthread_getname_np(pthread_self(), name, sizeof name) != 0) return {};
  return name;
}

}  // namespace talmire::shell
