#pragma once
// Handles one page call in the shell core: key check, calling context,
// access check, dispatch to a built-in group or the program's command
// handler, and the reply.

#include <memory>
#include <string>

#include "shell/acl/access_table.hpp"
#include "shell/core/ipc_types.hpp"

namespace talmire::shell::ipc {

// Hands a request to end the application to the event loop.
class ExitRequester {
 public:
  virtual ~ExitRequester() = default;
  virtual void request_exit(int code) = 0;
};

class CallDispatcher {
 public:
  CallDispatcher(std::shared_ptr<const acl::AccessTable> table, std::string key,
                 CommandHandler handler, ExitRequester& exit);

  // A call with a wrong key is dropped unanswered (one line on stderr);
  // every other call is answered through `responder`.
  void handle(IncomingCall call, Responder responder);

 private:
  std::shared_ptr<const acl::AccessTable> table_;
  std::string key_;
  CommandHandler handler_;
  ExitRequester* exit_;
};

}  // namespace talmire::shell::ipc
