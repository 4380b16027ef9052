// A bare WebKitGTK window loading one address: the start-up baseline the
// client is measured against. Same window size, same default network
// session, the same trusted certificate for the game host; nothing else.
//
//   talmire-bare-webview URL

#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <cstdio>
#include <string>
#include <string_view>

#include "talmire/build_settings.hpp"

namespace {

struct Launch {
  std::string url;
};

std::string host_without_port(std::string_view host) {
  return std::string(host.substr(0, host.find(':')));
}

void trust_dev_certificate(WebKitNetworkSession* session) {
  const auto pem = talmire::build_settings::kDevTrustedCertPem;
  if (pem.empty()) return;
  GError* error = nullptr;
  GTlsCertificate* cert =
      g_tls_certificate_new_from_pem(pem.data(), static_cast<gssize>(pem.size()), &error);
  if (cert == nullptr) {
    std::fprintf(stderr, "bad certificate: %s\n", error->message);
    g_error_free(error);
    return;
  }
  const std::string host = host_without_port(talmire::build_settings::kGameHost);
  webkit_network_session_allow_tls_certificate_for_host(session, cert, host.c_str());
  g_object_unref(cert);
}

void on_activate(GtkApplication* app, gpointer data) {
  const auto* launch = static_cast<const Launch*>(data);
  GtkWidget* window = gtk_application_window_new(app);
  gtk_window_set_title(GTK_WINDOW(window), "bare");
  gtk_window_set_default_size(GTK_WINDOW(window), 1440, 960);
  GtkWidget* view = webkit_web_view_new();
  trust_dev_certificate(webkit_web_view_get_network_session(WEBKIT_WEB_VIEW(view)));
  gtk_window_set_child(GTK_WINDOW(window), view);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), launch->url.c_str());
  gtk_window_present(GTK_WINDOW(window));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s URL\n", argv[0]);
    return 2;
  }
  Launch launch{argv[1]};
  GtkApplication* app = gtk_application_new(nullptr, G_APPLICATION_NON_UNIQUE);
  g_signal_connect(app, "activate", G_CALLBACK(on_activate), &launch);
  const int status = g_application_run(G_APPLICATION(app), 0, nullptr);
  g_object_unref(app);
  return status;
}
