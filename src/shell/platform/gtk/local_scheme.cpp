#include "shell/platform/gtk/local_scheme.hpp"

#include <exception>
#include <memory>
#include <string>

#include "shell/platform/gtk/glib_ptr.hpp"

namespace talmire::shell::gtk {
namespace {

void finish_not_found(WebKitURISchemeRequest* request) {
  auto body = adopt(g_memory_input_stream_new());
  auto response = adopt(webkit_uri_scheme_response_new(body.get(), 0));
  webkit_uri_scheme_response_set_status(response.get(), 404, "Not Found");
  webkit_uri_scheme_response_set_content_type(response.get(), "text/plain");
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

void finish_found(WebKitURISchemeRequest* request, const LocalResponse& found) {
  auto bytes = GBytesPtr(g_bytes_new(found.body.data(), found.body.size()));
  auto body = adopt(g_memory_input_stream_new_from_bytes(bytes.get()));
  auto response =
      adopt(webkit_uri_scheme_response_new(body.get(), static_cast<gint64>(found.body.size())));
  webkit_uri_scheme_response_set_status(response.get(), 200, "OK");
  webkit_uri_scheme_response_set_content_type(response.get(), found.mime_type.c_str());
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

// The path of a request for our host, decoded and without its leading "/";
// nullopt for any other host or an address that does not parse.
std::optional<std::string> local_path(const char* uri) {
  if (uri == nullptr) return std::nullopt;
  auto parsed = GUriPtr(g_uri_parse(uri, G_URI_FLAGS_NONE, nullptr));
  if (!parsed) return std::nullopt;
  const char* host = g_uri_get_host(parsed.get());
  if (host == nullptr || std::string_view(host) != kLocalHost) return std::nullopt;
  std::string path = g_uri_get_path(parsed.get());
  if (!path.empty() && path.front() == '/') path.erase(0, 1);
  return path;
}

void answer(WebKitURISchemeRequest* request, const LocalLookup& lookup) {
  const auto path = local_path(webkit_uri_scheme_request_get_uri(request));
  if (!path) {
    finish_not_found(request);
    return;
  }
  if (auto found = lookup(*path)) {
    finish_found(request, *found);
  } else {
    finish_not_found(request);
  }
}

void on_request(WebKitURISchemeRequest* request, gpointer data) noexcept {
  // Pages choose these addresses: nothing in them may end the process.
  try {
    answer(request, *static_cast<const LocalLookup*>(data));
  } catch (const std::exception&) {
    GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_FAILED, "local page failed");
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
  }
}

}  // namespace

void register_local_scheme(WebKitWebContext* context, LocalLookup lookup) {
  auto owned = std::make_unique<LocalLookup>(std::move(lookup));
  webkit_web_context_register_uri_scheme(
      context, std::string(kLocalScheme).c_str(), on_request, owned.release(),
      [](gpointer p) { std::unique_ptr<LocalLookup>(static_cast<LocalLookup*>(p)); });
}

}  // namespace talmire::shell::gtk
