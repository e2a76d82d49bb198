// Wakerly: started by the session at login, it brings the meeting client forward or
// starts it, then quits.
#include "mac/launcher/AppDelegate.h"
#include "ui/foundation/widgets/KQApplication.h"

int main(int argc, char** argv) {
  NSRegisterApplicationClass("KQApplication", [] { return KQApplication::install(); });
  NSRegisterDelegateClass("AppDelegate", [] { return std::make_shared<AppDelegate>(); });
  return NSApplicationMain(argc, argv);
}
