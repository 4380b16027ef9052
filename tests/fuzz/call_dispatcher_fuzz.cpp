// Feeds arbitrary page calls through the shell's call handling: access
// check over the program's permission data, payload parsing and argument
// decoding. Input layout: NAME \0 PAGE-ADDRESS \0 PAYLOAD (missing parts are
// empty). Traps when a call is admitted that the rule must refuse, or when
// a call is not answered exactly once.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "program_table.hpp"
#include "shell/acl/access_table.hpp"
#include "shell/ipc/call_args.hpp"
#include "shell/ipc/call_dispatcher.hpp"
#include "shell/url/url_pattern.hpp"

namespace {

using namespace talmire::shell;

using talmire::test_support::kHost;
using talmire::test_support::kKey;

struct NoExit : ipc::ExitRequester {
  void request_exit(int) override {}
};

// What the rule admits, decided independently of the pattern machinery.
bool may_be_admitted(std::string_view name, std::string_view address) {
  if (name != "model_pack_index" && name != "model_pack_read" && name != "plugin:app|exit") {
    return false;
  }
  const auto parsed = url::parse_page_address(address);
  return parsed && parsed->scheme == "https" && parsed->host == kHost && parsed->port.empty() &&
         parsed->path == "/play/";
}

std::string_view next_part(std::string_view& rest) {
  const std::size_t end = rest.find('\0');
  const std::string_view part = rest.substr(0, end);
  rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
  return part;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  const std::string_view name = next_part(rest);
  const std::string_view address = next_part(rest);
  const std::string_view payload = rest;

  // The address rule compiler and label patterns take any text.
  (void)url::UrlPattern::compile(address);
  if (auto label = acl::LabelPattern::compile(name)) (void)label->matches(payload);

  const auto context = acl::CallingContext::from_address(address);
  const auto admitted =
      talmire::test_support::program_table()->check(name, "main", "main", context);
  if (admitted && !may_be_admitted(name, address)) __builtin_trap();

  NoExit exit;
  int handler_calls = 0;
  const auto table = talmire::test_support::program_table();
  ipc::CallDispatcher dispatcher(
      table, std::string(kKey),
      [&](Invoke& invoke) {
        ++handler_calls;
        auto digest = ipc::take_string_arg(invoke.payload, "model_pack_read", "digest");
        if (digest) {
          invoke.responder.json("null");
        } else {
          invoke.responder.error(std::move(digest.error()));
        }
        return invoke.name == "model_pack_read";
      },
      exit);
  IncomingCall call{std::string(name),    std::string(payload), std::string(kKey), "main", "main",
                    std::string(address), std::string(address)};
  int replies = 0;
  dispatcher.handle(std::move(call), Responder([&](Reply) { ++replies; }));
  if (replies != 1) __builtin_trap();
  if (handler_calls > 0 && !admitted) __builtin_trap();
  return 0;
}
