#pragma once
// kqcore share: one meeting's share holders from the command line, with the product
// configuration and data folder given as for kqcore start, against a server given by
// its link ("TCP:127.0.0.1:P;") and application id, which becomes the room's server
// entry of that kind (host and view: the VNC server, files: the file server).
//   host   starts the desktop-share host (over the media connection with --ss2 when the
//          room supports it), keeps it for --seconds, stops it
//   view   views the share of --user for --seconds, then stops
//   files  logs in to the file server, prints the first login result and every file
//          event for --seconds, logs out
// With --fake-components (test builds) the fake component kit answers for the engines
// and its call trace is printed at the end. 0 when the action started (files: when the
// file server accepted the login, waited for up to 15 s).
#include <string>

struct ShareOptions {
  std::string action;  // host, view or files
  const char* config = nullptr;
  const char* doc = nullptr;
  const char* server = nullptr;
  unsigned app = 0;
  unsigned user = 0;
  int seconds = 0;
  bool ss2 = false;
  bool fakeComponents = false;
};

// Reads "share" arguments (argv[2] on); false on a malformed line.
bool ParseShareOptions(int argc, char** argv, ShareOptions* options);
int RunShare(const ShareOptions& options);
