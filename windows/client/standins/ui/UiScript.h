#pragma once
// The script of the headless UI stand-ins: the file named by $CORVALINK_UI_SCRIPT, or a
// text a test sets. One directive a line ('#' starts a comment):
//   init-fail              the framework's Init refuses
//   modules TRIGGER COUNT  COUNT other modules for that trigger (0 started, 1 login, 2 meeting)
// and the front frame's steps, run in order on the main loop once it starts:
//   server LINK            the front server's address link
//   join ROOM [PASSWORD]   a meeting by room number; the next step waits for its end
//   notify NAME [VALUE]    a notification with the parameter type its name takes
//   state N                the front frame's module state N, with the meeting
//   wait MS                the next step MS later
//   wait-file PATH         the next step once PATH exists (looked for every 50 ms)
//   leave                  the room logs out (when it runs) and the meeting's start-up is
//                          cancelled (both servers left)
// and, once an inside frame runs the meeting's room (after "state 1"; a step waits
// until then), the room's commands:
//   chat USER TEXT...      a chat to USER (0: everyone)
//   lock 0|1               the room's lock
//   data USER STATE        a user's data state
//   mute USER 0|1          a user's sound to the room muted
//   mute-all               every user muted
//   quit                   module state 2: the program ends
// Read on the main thread.
#include <map>
#include <string>
#include <vector>

namespace uistandins {

inline constexpr char kScriptVariable[] = "CORVALINK_UI_SCRIPT";

struct UiStep {
  std::string verb;
  std::vector<std::string> args;
};

struct UiScript {
  bool initFails = false;
  std::map<int, int> modulesPerTrigger;
  std::vector<UiStep> steps;
};

UiScript ParseUiScript(const std::string& text);
// The test's text when set, else the file's, else an empty script.
UiScript LoadUiScript();
void SetUiScriptForTest(const std::string& text);

}  // namespace uistandins
