#pragma once
#include <string>

namespace talmire::shell {

// A failure carried as a value: a diagnostic description for reports.
struct Error {
  std::string description;
};

}  // namespace talmire::shell
