#pragma once
// The access table every page call is checked against: which command names
// may be called, from which calling context (local page, or a remote page
// whose address matches a rule) and from which window / web-view labels.
// Built once from the capabilities and permission definitions, read-only
// afterwards; checks are pure lookups and may run side by side.

#include <cstddef>
#include <expected>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "shell/acl/label_pattern.hpp"
#include "shell/core/error.hpp"
#include "shell/url/page_address.hpp"
#include "shell/url/url_pattern.hpp"

namespace talmire::shell::acl {

// One access-table entry: where a command may be called from.
struct ResolvedEntry {
  struct Local {};
  struct Remote {
    url::UrlPattern rule;
  };
  std::variant<Local, Remote> context;
  std::vector<LabelPattern> windows;
  std::vector<LabelPattern> webviews;
  std::optional<std::size_t> scope;  // index into the scope stores; none here
  std::string capability;            // identifier of the capability that granted it
};

// Where a call came from: one of the application's local pages, or a remote
// page with its full address (nullopt when it could not be parsed: such an
// address matches no rule).
struct CallingContext {
  struct Local {};
  struct Remote {
    std::optional<url::PageAddress> address;
  };
  std::variant<Local, Remote> where;

  static CallingContext local() { return {Local{}}; }
  static CallingContext remote(std::string_view address);
  // Local when the address has the shell's own scheme for local pages.
  static CallingContext from_address(std::string_view address);
};

enum class Refusal {
  denied,           // a deny entry matches the context
  not_in_table,     // the name has no allow entry
  no_entry_matches  // no allow entry matches context and labels
};

using EntryList = std::vector<const ResolvedEntry*>;

class AccessTable {
 public:
  using Part = std::map<std::string, std::vector<ResolvedEntry>, std::less<>>;

  AccessTable(Part allowed, Part denied, bool defines_own_permissions)
      : allowed_(std::move(allowed)),
        denied_(std::move(denied)),
        defines_own_permissions_(defines_own_permissions) {}

  // The admitted entries, or why the call is refused.
  [[nodiscard]] std::expected<EntryList, Refusal> check(std::string_view command,
                                                        std::string_view window_label,
                                                        std::string_view webview_label,
                                                        const CallingContext& context) const;

  // Whether some call from `context` in a view with these labels would be
  // admitted: the page is one the table gives rights to (the game's page).
  [[nodiscard]] bool admits_any(std::string_view window_label, std::string_view webview_label,
                                const CallingContext& context) const;

  [[nodiscard]] const Part& allowed() const noexcept { return allowed_; }
  [[nodiscard]] const Part& denied() const noexcept { return denied_; }
  [[nodiscard]] bool defines_own_permissions() const noexcept { return defines_own_permissions_; }

 private:
  Part allowed_;
  Part denied_;
  bool defines_own_permissions_;
};

// `capabilities`: the JSON array of capability objects written inline in the
// app configuration's security section; `own_permissions`: the parsed
// permission file of the program's own commands ({"permission": [...]}).
// Errors: malformed identifier, unknown permission, bad pattern, bad shape.
[[nodiscard]] std::expected<std::shared_ptr<const AccessTable>, Error> build_access_table(
    const nlohmann::json& capabilities, const nlohmann::json& own_permissions);

}  // namespace talmire::shell::acl
