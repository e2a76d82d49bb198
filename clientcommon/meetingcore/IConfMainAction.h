#pragma once
// The user interface's requests to the meeting room, made through the running
// meeting-room action. Its operations arrive with that action.
//
// Threads: main thread only.
class IConfMainAction {
 public:
  virtual ~IConfMainAction() = default;
};
