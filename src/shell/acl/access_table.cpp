#include "shell/acl/access_table.hpp"

#include <algorithm>

#include "shell/url/local_address.hpp"

namespace talmire::shell::acl {
namespace {

bool context_matches(const ResolvedEntry& entry, const CallingContext& context) {
  if (std::holds_alternative<ResolvedEntry::Local>(entry.context)) {
    return std::holds_alternative<CallingContext::Local>(context.where);
  }
  const auto* remote = std::get_if<CallingContext::Remote>(&context.where);
  return remote != nullptr && remote->address &&
         std::get<ResolvedEntry::Remote>(entry.context).rule.matches(*remote->address);
}

bool any_matches(const std::vector<LabelPattern>& patterns, std::string_view label) {
  return std::ranges::any_of(patterns,
                             [&](const LabelPattern& pattern) { return pattern.matches(label); });
}

}  // namespace

CallingContext CallingContext::remote(std::string_view address) {
  auto parsed = url::parse_page_address(address);
  return {Remote{parsed ? std::optional(std::move(*parsed)) : std::nullopt}};
}

CallingContext CallingContext::from_address(std::string_view address) {
  auto parsed = url::parse_page_address(address);
  if (parsed && parsed->scheme == url::kLocalScheme) return local();
  return {Remote{parsed ? std::optional(std::move(*parsed)) : std::nullopt}};
}

std::expected<EntryList, Refusal> AccessTable::check(std::string_view command,
                                                     std::string_view window_label,
                                                     std::string_view webview_label,
                                                     const CallingContext& context) const {
  if (const auto denied = denied_.find(command); denied != denied_.end()) {
    if (std::ranges::any_of(denied->second, [&](const ResolvedEntry& entry) {
          return context_matches(entry, context);
        })) {
      return std::unexpected(Refusal::denied);
    }
  }
  const auto allowed = allowed_.find(command);
  if (allowed == allowed_.end()) return std::unexpected(Refusal::not_in_table);
  EntryList kept;
  for (const ResolvedEntry& entry : allowed->second) {
    if (context_matches(entry, context) &&
        (any_matches(entry.webviews, webview_label) || any_matches(entry.windows, window_label))) {
      kept.push_back(&entry);
    }
  }
  if (kept.empty()) return std::unexpected(Refusal::no_entry_matches);
  return kept;
}

bool AccessTable::admits_any(std::string_view window_label, std::string_view webview_label,
                             const CallingContext& context) const {
  return std::ranges::any_of(allowed_, [&](const auto& command) {
    return check(command.first, window_label, webview_label, context).has_value();
  });
}

}  // namespace talmire::shell::acl
