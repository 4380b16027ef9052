/*
 * Builds two complete HTML documents as strings and supplies the fixed wording they show. Both
 * builders copy the shared kHead, which ends with the head element still open, then add the title,
 * close the head and append the body in document order. Fixed texts chosen by failure kind, or
 * made by game_stopped_texts, stay plain until a builder passes them through html_escape. Nothing
 * here keeps state between calls.
 */
#include "shell/page/own_pages.hpp"

namespace talmire::shell {
namespace {

// Nothing is loaded from anywhere; the one script is the button's handler.
constexpr std::string_view kHead = R"(<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta http-equiv="Content-Security-Policy" content="default-src 'none'; style-src 'unsafe-inline'; script-src 'unsafe-inline'">
<meta name="viewport" content="width=device-width">
<style>
html, body { margin: 0; height: 100%; background: #14181f; color: #e8eaed;
  font: 16px/1.5 system-ui, sans-serif; }
body { display: flex; align-items: center; justify-content: center; }
main { max-width: 34em; padding: 2em; }
h1 { font-size: 1.5em; font-weight: 600; margin: 0 0 0.75em; }
p { margin: 0 0 1em; }
.detail { color: #9aa0a6; font-size: 0.9em; overflow-wrap: anywhere; }
button { font: inherit; padding: 0.5em 1.5em; border: 0; border-radius: 6px;
  background: #3b82f6; color: #fff; cursor: pointer; }
button:focus-visible { outline: 2px solid #93c5fd; outline-offset: 2px; }
</style>
)";

}  // namespace

std::string_view failure_name(LoadFailureKind kind) noexcept {
  // With no default label, a compiler that checks enum switches can point out a kind added later
  // without a name. `other`, and a value outside the enumerators, reach the return below.
  switch (kind) {
    case LoadFailureKind::refused:
      return "refused";
    case LoadFailureKind::host_not_found:
      return "host_not_found";
    case LoadFailureKind::no_network:
      return "no_network";
    case LoadFailureKind::timed_out:
      return "timed_out";
    case LoadFailureKind::no_answer:
      return "no_answer";
    case LoadFailureKind::tls:
      return "tls";
    case LoadFailureKind::not_isolated:
      return "not_isolated";
    case LoadFailureKind::other:
      break;
  }
  return "other";
}

std::string_view failure_heading(LoadFailureKind kind) noexcept {
  // Only this kind means that a page did arrive, so the shared heading would be untrue for it.
  if (kind == LoadFailureKind::not_isolated) return "The game server did not isolate the page";
  return "The game server could not be reached";
}

// The views returned here point at string literals, so a caller may keep them without owning a
// copy.
std::string_view plain_reason(LoadFailureKind kind) noexcept {
  switch (kind) {
    case LoadFailureKind::refused:
      return "The server refused the connection. It may be down or restarting.";
    case LoadFailureKind::host_not_found:
      return "The server's name could not be found. Check that you are connected to the internet.";
    case LoadFailureKind::no_network:
      return "There is no network route to the server. Check that you are connected to the "
             "internet.";
    case LoadFailureKind::timed_out:
      return "The server did not answer in time.";
    case LoadFailureKind::no_answer:
      return "The game server did not answer. It took the connection but sent nothing back.";
    case LoadFailureKind::tls:
      return "The server's security certificate was not accepted, so no connection was made.";
    case LoadFailureKind::not_isolated:
      return "The game server sent the page without cross-origin isolation, which this build "
             "needs before it runs a game: the page was not shown.";
    case LoadFailureKind::other:
      break;
  }
  return "The connection failed.";
}

std::string html_escape(std::string_view text) {
  std::string out;
  // A lower bound: output is never shorter than input, and grows with each replaced character.
  out.reserve(text.size());
  // One pass over the input, so the ampersands written here are not escaped again: "A & B" becomes
  // "A &amp; B". Escaping a result a second time would show the reference itself as text. Bytes of
  // multi-byte UTF-8 characters match no case and pass unchanged.
  for (const char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string start_failure_page(std::string_view app_name, std::string_view start_address,
                               const LoadFailure& failure) {
  std::string page(kHead);
  page += "<title>" + html_escape(app_name) + "</title>\n</head>\n<body>\n";
  // The name goes in unescaped, which holds while failure_name returns only fixed words of letters
  // and underscores.
  page += "<main data-failure=\"" + std::string(failure_name(failure.kind)) + "\">\n";
  page += "<h1>" + html_escape(failure_heading(failure.kind)) + "</h1>\n";
  page += "<p>" + html_escape(plain_reason(failure.kind)) + "</p>\n";
  // An empty detail adds no paragraph; the reason above then stands alone.
  if (failure.kind == LoadFailureKind::other && !failure.detail.empty()) {
    page += "<p class=\"detail\">" + html_escape(failure.detail) + "</p>\n";
  }
  page += "<p>" + html_escape(app_name) + " will connect again when you choose Try again.</p>\n";
  // The address travels as an attribute value and the handler reads it back through dataset, after
  // the HTML parser has undone the escaping: "?a=1&b=2" reaches location.assign unchanged. Written
  // into the handler's own text, it would need JavaScript string escaping too, which html_escape
  // does not do.
  page += "<button type=\"button\" id=\"retry\" autofocus data-start=\"" +
          html_escape(start_address) +
          "\" onclick=\"location.assign(this.dataset.start)\">Try again</button>\n";
  page += "</main>\n</body>\n</html>\n";
  return page;
}

GameStoppedTexts game_stopped_texts(std::string_view app_name) {
  // The values fill heading, body, hint and button by position. All four are strings, so a swapped
  // pair would still compile. The name is inserted as given, leaving any escaping to whoever puts
  // the text into markup.
  return {"The game stopped unexpectedly",
          "The part of " + std::string(app_name) +
              " that shows the game ended before the game did. It will not start again by "
              "itself.",
          "Choose Reload to load the game again.", "Reload"};
}

std::string game_stopped_page(std::string_view app_name, std::string_view start_address) {
  const auto texts = game_stopped_texts(app_name);
  std::string page(kHead);
  page += "<title>" + html_escape(app_name) + "</title>\n</head>\n<body>\n<main>\n";
  page += "<h1>" + html_escape(texts.heading) + "</h1>\n";
  // Escaping the finished sentence covers the application name inside it, exactly once.
  page += "<p>" + html_escape(texts.body) + "</p>\n";
  page += "<p>" + html_escape(texts.hint) + "</p>\n";
  page += "<button type=\"button\" id=\"reload\" autofocus data-start=\"" +
          html_escape(start_address) + "\" onclick=\"location.assign(this.dataset.start)\">" +
          html_escape(texts.button) + "</button>\n";
  page += "</main>\n</body>\n</html>\n";
  return page;
}

}  // namespace talmire::shell
