#pragma once
// Parameters of the notifications the shell and the UI modules exchange. A receiver
// recognises a parameter by its exact type (dynamic_cast from KQParam) and ignores one
// of another type. The centre works on its own copy (Clone); the poster keeps its own.
#include <cstddef>
#include <new>
#include <string>
#include <tuple>
#include <utility>

typedef struct HWND__* HWND;

namespace meetingcore {
class IMeetingApplication;
}

namespace uiframework {

// Virtual slots in this order: destructor, GetSize, Clone.
class KQParam {
 public:
  virtual ~KQParam() = default;
  // Size of the concrete record in bytes.
  virtual int GetSize() const = 0;
  // A heap copy the caller owns; null when no memory is left.
  virtual KQParam* Clone() const = 0;
};

// One value of each listed type, read by position.
template <typename... T>
class KQVariableParam final : public KQParam {
 public:
  KQVariableParam() = default;
  explicit KQVariableParam(T... values) : m_values(std::move(values)...) {}

  int GetSize() const override { return static_cast<int>(sizeof(KQVariableParam)); }
  KQParam* Clone() const override { return new (std::nothrow) KQVariableParam(*this); }

  template <size_t I>
  const auto& Get() const {
    return std::get<I>(m_values);
  }
  template <size_t I>
  auto& Get() {
    return std::get<I>(m_values);
  }

 private:
  std::tuple<T...> m_values;
};

// The kind of diagnosis a module asks the shell to show; its values are the modules'.
enum DiagnosisType : int {};

// The parameters the shell makes or reads.
using DongleEventParam = KQVariableParam<void*, int, int>;  // dongle manager, event, wParam
using TextParam = KQVariableParam<std::wstring>;            // online-service text
using BoolParam = KQVariableParam<bool>;                    // report log result
using IntParam = KQVariableParam<int>;                      // network test code, device change mask
using MeetingParam = KQVariableParam<meetingcore::IMeetingApplication*>;
using GroupMeetingParam = KQVariableParam<bool, meetingcore::IMeetingApplication*>;  // entered, meeting
using AVDeviceCompletedParam = KQVariableParam<meetingcore::IMeetingApplication*>;  // the meeting whose devices are ready
using TaskElapsedParam = KQVariableParam<std::string>;
using ProductLogParam = KQVariableParam<meetingcore::IMeetingApplication*, bool, std::string>;
using ShowDiagnosisParam = KQVariableParam<HWND, bool, DiagnosisType, long>;  // parent, show, type, value

}  // namespace uiframework
