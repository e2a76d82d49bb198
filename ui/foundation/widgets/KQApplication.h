#pragma once
// The application object of the client: turns the editing shortcuts into actions sent
// along the responder chain (Command with x, c, v, z, a; Command-Shift with Z), since
// no menu carries them. It answers undo: and redo: itself, doing nothing, so those two
// are always consumed.
#include <memory>

#include "platform/appkit/NSApplication.h"

class KQApplication final : public NSApplication {
 public:
  // Makes a KQApplication the process's application object.
  static std::shared_ptr<KQApplication> install();
  void sendEvent(const NSEvent& event) override;
  bool performAction(const std::string& action, const Id& sender) override;
  // The action a key-down event stands for, "" for none.
  static std::string editingAction(const NSEvent& event);
};
