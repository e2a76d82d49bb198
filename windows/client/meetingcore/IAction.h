#pragma once
// The common base of the meeting core's actions, which the user-interface modules reach
// through the meeting application.

namespace meetingcore {

class IAction {
 public:
  virtual ~IAction() = default;
};

}  // namespace meetingcore
