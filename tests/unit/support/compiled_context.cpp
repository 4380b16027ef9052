#include "support/compiled_context.hpp"

#include <gtest/gtest.h>

namespace talmire::test_support {

nlohmann::json compiled_config_json() {
  return nlohmann::json::parse(compiled_context_source().config_json);
}

std::expected<shell::AppContext, shell::Error> context_with_config(const nlohmann::json& config) {
  const std::string text = config.dump();
  auto source = compiled_context_source();
  source.config_json = text;
  return shell::context::build_context(source);
}

shell::AppContext compiled_context() {
  auto context = generate_context();
  EXPECT_TRUE(context.has_value()) << (context ? "" : context.error().description);
  return context ? std::move(*context) : shell::AppContext{};
}

}  // namespace talmire::test_support
