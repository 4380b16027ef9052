// Reads and sets the X server's screen saver for the tests, through the
// MIT-SCREEN-SAVER extension, on the display named by DISPLAY:
//
//   talmire-test-screen-saver timeout SECONDS   the saver comes on after SECONDS idle
//   talmire-test-screen-saver reset             as if the user had just touched a key
//   talmire-test-screen-saver query             prints "state on|off|disabled idle MS"

#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
  const std::string command = argc >= 2 ? argv[1] : "";
  if (!((command == "timeout" && argc == 3) ||
        ((command == "reset" || command == "query") && argc == 2))) {
    std::fputs("usage: talmire-test-screen-saver timeout SECONDS | reset | query\n", stderr);
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fputs("cannot open the display\n", stderr);
    return 1;
  }
  int event_base = 0;
  int error_base = 0;
  if (XScreenSaverQueryExtension(display, &event_base, &error_base) == False) {
    std::fputs("the X server has no screen saver extension\n", stderr);
    return 1;
  }
  if (command == "timeout") {
    XSetScreenSaver(display, std::atoi(argv[2]), 0, DefaultBlanking, DefaultExposures);
  } else if (command == "reset") {
    XForceScreenSaver(display, ScreenSaverReset);
  } else {
    XScreenSaverInfo* info = XScreenSaverAllocInfo();
    if (info == nullptr || XScreenSaverQueryInfo(display, DefaultRootWindow(display), info) == 0) {
      std::fputs("cannot query the screen saver\n", stderr);
      return 1;
    }
    const char* state = info->state == ScreenSaverOn    ? "on"
                        : info->state == ScreenSaverOff ? "off"
                                                        : "disabled";
    std::printf("state %s idle %lu\n", state, info->idle);
    XFree(info);
  }
  XSync(display, False);
  XCloseDisplay(display);
  return 0;
}
