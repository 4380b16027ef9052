#include "shell/platform/gtk/bridge/page_bridge.hpp"

#include <exception>
#include <utility>
#include <vector>

#include "shell/core/trace.hpp"
#include "shell/core/warning.hpp"
#include "shell/platform/gtk/bridge/extension_location.hpp"
#include "shell/platform/gtk/bridge/host/call_lane.hpp"
#include "shell/platform/gtk/bridge/wire/lane_socket.hpp"
#include "shell/platform/gtk/bridge/wire/wire_format.hpp"
#include "shell/platform/gtk/glib/glib_ptr.hpp"
#include "shell/platform/gtk/glib/signal.hpp"

namespace talmire::shell::gtk {

struct PageBridge::Shared {
  explicit Shared(CallSink s) : sink(std::move(s)) {}
  CallSink sink;  // empty once the bridge is gone
  // The thread of the main loop, which alone talks to the engine.
  GThread* main_thread = g_thread_self();
  // Makes the pages' arenas ahead of their first raw reply; shared with the
  // answers that start it.
  std::shared_ptr<WorkerPool> arena_maker = std::make_shared<WorkerPool>(1, 4, "talmire-arena");
};

namespace {

constexpr const char* kBindingKey = "talmire-page-bridge";

// What the bridge knows about one web view; owned by the view.
struct ViewBinding {
  ~ViewBinding() {
    if (lane) lane->close();
  }

  std::shared_ptr<PageBridge::Shared> shared;
  WebKitWebView* view = nullptr;  // the owner
  // Labels, and the address of the document the view shows, taken when its
  // load commits in this process (a provisional address never counts).
  CallOrigin origin;
  ReplyChannel channel;
  std::vector<gulong> handlers;  // on the view, while the binding is there
  // The page object's lane, once offered: one per page object.
  std::shared_ptr<CallLane> lane;
  bool lane_offered = false;
};

// The page object is gone: so is its lane.
void end_lane(ViewBinding& binding) {
  if (binding.lane) binding.lane->close();
  binding.lane.reset();
  binding.lane_offered = false;
}

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  if (event != WEBKIT_LOAD_COMMITTED) return;
  auto& binding = *static_cast<ViewBinding*>(data);
  // A new document: its calls count afresh; the page object's arena stays.
  binding.channel.new_document();
  const char* uri = webkit_web_view_get_uri(view);
  try {
    binding.origin.committed_uri = uri != nullptr ? uri : "";
  } catch (const std::exception&) {
    binding.origin.committed_uri.clear();  // an address that no rule admits
  }
}

void on_page_changed(WebKitWebView* /*view*/, GParamSpec* /*property*/, gpointer data) {
  // A new page object in the web process (the engine swapped it).
  auto& binding = *static_cast<ViewBinding*>(data);
  binding.channel.renew();
  end_lane(binding);
}

void on_web_process_terminated(WebKitWebView* /*view*/, WebKitWebProcessTerminationReason /*why*/,
                               gpointer data) {
  // Its mappings went with it: so do its arenas and their slots.
  auto& binding = *static_cast<ViewBinding*>(data);
  binding.channel.reset();
  end_lane(binding);
}

// Runs `task` on the main loop's thread: at once when called there.
void run_on_main(GThread* main_thread, UniqueFunction<void()> task) {
  if (g_thread_self() == main_thread) {
    task();
    return;
  }
  using Task = UniqueFunction<void()>;
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        (*static_cast<Task*>(data))();
        return G_SOURCE_REMOVE;
      },
      new Task(std::move(task)), [](gpointer data) { delete static_cast<Task*>(data); });
}

void end_web_process(WebKitWebView* view) {
  // The real extension never sends this: the web process is not ours
  // any more. It ends; the view then explains that the game stopped.
  warn(Warning::bridge_protocol_broken, "its web process is ended");
  webkit_web_view_terminate_web_process(view);
}

CallsOutcome handle_calls(ViewBinding& binding, const char* name, GVariant* params,
                          ReplySender send) {
  return handle_calls_message(
      name, params, binding.origin, binding.channel, binding.shared->sink, std::move(send),
      binding.shared->arena_maker,
      [main_thread = binding.shared->main_thread](UniqueFunction<void()> task) {
        run_on_main(main_thread, std::move(task));
      });
}

// Calls that came by the lane as batch `batch`: answered by it when the
// replies fit a packet and carry no file, else by a user message that
// names the batch. None when the lane has ended: the extension then gives
// up on its batches.
bool on_lane_calls(ViewBinding& binding, std::uint64_t batch, GVariant* calls) {
  if (!binding.shared->sink) return true;  // the bridge is gone: dropped
  auto send = [view = WeakRef<WebKitWebView>(binding.view),
               lane = std::weak_ptr<CallLane>(binding.lane), batch](ReplyParts parts) {
    const auto open = lane.lock();
    if (!open || !open->open()) return;
    if (!parts.fds) {
      const auto sent = open->send(batch, parts.params.get());
      if (sent != wire::LaneSend::no_room) return;
    }
    const auto target = view.get();
    if (!target) return;
    GVariant* wrapped = wire::encode_lane_replies(batch, parts.params.get());
    webkit_web_view_send_message_to_page(
        target.get(),
        parts.fds ? webkit_user_message_new_with_fd_list(wire::kLaneRepliesMessage, wrapped,
                                                         parts.fds.get())
                  : webkit_user_message_new(wire::kLaneRepliesMessage, wrapped),
        nullptr, nullptr, nullptr);
  };
  return handle_calls(binding, wire::kCallsMessage, calls, std::move(send)) ==
         CallsOutcome::handled;
}

// Gives the view's page object its lane, once: its small calls then skip
// the engine's messages. Refused by the system: they keep to them.
void offer_lane(ViewBinding& binding) {
  if (std::exchange(binding.lane_offered, true)) return;
  wire::UniqueFd web_end;
  auto lane =
      CallLane::open([&binding](std::uint64_t batch,
                                GVariant* calls) { return on_lane_calls(binding, batch, calls); },
                     [&binding] {
                       end_lane(binding);
                       end_web_process(binding.view);
                     },
                     web_end);
  if (!lane) return;
  const auto fds = adopt(g_unix_fd_list_new());
  if (g_unix_fd_list_append(fds.get(), web_end.get(), nullptr) < 0) return;
  webkit_web_view_send_message_to_page(
      binding.view, webkit_user_message_new_with_fd_list(wire::kLaneMessage, nullptr, fds.get()),
      nullptr, nullptr, nullptr);
  binding.lane = std::move(lane);
}

gboolean on_user_message(WebKitWebView* view, WebKitUserMessage* message, gpointer data) {
  auto& binding = *static_cast<ViewBinding*>(data);
  // The web process is not trusted: nothing it sends may end this process
  // (a throw is caught by connect_signal's guard: the message is then
  // unhandled, and its sender learns that no reply will come).
  // The bridge is gone: unhandled, which tells the sender that no reply
  // will come. So is a message that is not ours.
  if (!binding.shared->sink) return FALSE;
  const trace::Span span("ui", "calls_message");
  // The message stays alive until it is answered.
  auto send = [held = retain(message)](ReplyParts parts) {
    webkit_user_message_send_reply(
        held.get(), parts.fds ? webkit_user_message_new_with_fd_list(
                                    wire::kRepliesMessage, parts.params.get(), parts.fds.get())
                              : webkit_user_message_new(wire::kRepliesMessage, parts.params.get()));
  };
  switch (handle_calls(binding, webkit_user_message_get_name(message),
                       webkit_user_message_get_parameters(message), std::move(send))) {
    case CallsOutcome::not_calls:
      return FALSE;
    case CallsOutcome::handled:
      offer_lane(binding);
      return TRUE;
    case CallsOutcome::breach:
      end_lane(binding);
      end_web_process(view);
      return TRUE;
  }
  return FALSE;
}

}  // namespace

std::expected<std::unique_ptr<PageBridge>, Error> PageBridge::create(WebKitWebContext* context,
                                                                     CallSink sink) {
  auto dir = web_extension_dir();
  if (!dir) return std::unexpected(dir.error());
  webkit_web_context_set_web_process_extensions_directory(context, dir->c_str());
  // The web process runs sandboxed and sees only the folders given to it.
  webkit_web_context_add_path_to_sandbox(context, dir->c_str(), TRUE);
  auto shared = std::make_shared<Shared>(std::move(sink));
  return std::make_unique<PageBridge>(Key{}, std::move(shared));
}

PageBridge::PageBridge(Key /*key*/, std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}

PageBridge::~PageBridge() { shared_->sink = nullptr; }

void PageBridge::attach(WebKitWebView* view, std::string window_label, std::string webview_label) {
  if (auto* old = static_cast<ViewBinding*>(g_object_get_data(G_OBJECT(view), kBindingKey))) {
    for (const gulong handler : old->handlers) g_signal_handler_disconnect(view, handler);
  }
  auto binding = std::make_unique<ViewBinding>();
  binding->shared = shared_;
  binding->view = view;
  binding->origin = CallOrigin{std::move(window_label), std::move(webview_label), {}};
  if (!webkit_web_view_is_loading(view)) {
    const char* uri = webkit_web_view_get_uri(view);
    binding->origin.committed_uri = uri != nullptr ? uri : "";
  }
  binding->handlers = {
      connect_signal<&on_load_changed>(view, "load-changed", binding.get()),
      connect_signal<&on_page_changed>(view, "notify::page-id", binding.get()),
      connect_signal<&on_web_process_terminated>(view, "web-process-terminated", binding.get()),
      connect_signal<&on_user_message>(view, "user-message-received", binding.get())};
  g_object_set_data_full(G_OBJECT(view), kBindingKey, binding.release(), [](gpointer data) {
    std::unique_ptr<ViewBinding>(static_cast<ViewBinding*>(data));
  });
}

}  // namespace talmire::shell::gtk
