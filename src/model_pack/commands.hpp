#pragma once
// The program's command handler: `model_pack_index` and `model_pack_read`.

#include "shell/core/ipc_types.hpp"

namespace talmire::model_pack {

// Answers the two pack commands and returns true; returns false at once,
// answering nothing, for any other name.
bool handle_command(shell::Invoke& invoke);

}  // namespace talmire::model_pack
