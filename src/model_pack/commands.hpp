#pragma once
// The program's command handler: `model_pack_index` and `model_pack_read`.

#include <cstddef>
#include <optional>
#include <string_view>

#include "shell/core/ipc_types.hpp"

namespace talmire::model_pack {

// Answers the two pack commands and returns true; returns false at once,
// answering nothing, for any other name.
bool handle_command(shell::Invoke& invoke);

// What a call of the two costs before it runs (shell::CommandCost), from
// the pack alone: 0 for the index (its reply is made once); for a read, the
// recorded unpacked size, or 0 for a digest that is not in the pack and for
// arguments that do not decode (they fail at once). Unknown while the blob
// index is not built (the first read builds it), and for any other name.
std::optional<std::size_t> command_cost(std::string_view name, const shell::Payload& payload);

}  // namespace talmire::model_pack
