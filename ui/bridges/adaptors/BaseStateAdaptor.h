#pragma once
// The pattern of the state adaptors: an adaptor drives one conference state of the
// process-wide container (fetched by number, made on first use, never owned) and owns
// the notify object it hands that state. On release it takes its notify back from the
// state, only while the state still holds it (a newer adaptor's notify stays), so no
// core callback reaches a freed notify.
//
// Threads: main thread only, like the states.
#include <memory>

#include "clientcommon/meetingcore/ConfStateController.h"
#include "platform/foundation/NSObject.h"

class ConfState;

class BaseStateAdaptorProtocol {
 public:
  // Installs or replaces the delegate (nil empties it) and hands the notify to the state.
  virtual void setUICallback(const Id& delegate) = 0;

 protected:
  ~BaseStateAdaptorProtocol() = default;
};

// A new adaptor of the class given the delegate (initWithUICallback:).
template <class Adaptor>
std::shared_ptr<Adaptor> initWithUICallback(const Id& delegate) {
  auto adaptor = std::make_shared<Adaptor>();
  adaptor->setUICallback(delegate);
  return adaptor;
}

class BaseStateAdaptor : public NSObject {
 protected:
  BaseStateAdaptor() = default;

  // The state of the number from the container's controller; null without a container.
  static ConfState* FetchState(ConfStateType type);

  // Hands the state its notify once per setUICallback; the first call fetches the state.
  template <class State>
  State* HeldState(ConfStateType type) {
    if (!m_pAction) m_pAction = FetchState(type);
    return static_cast<State*>(m_pAction);
  }
  template <class Notify>
  Notify* HeldNotify() const {
    return static_cast<Notify*>(m_pNotify.get());
  }
  // The release step: the state of the number (fetched afresh, so a state that went with
  // its container is never touched) loses `mine` only while it still holds it.
  template <class State, class Notify>
  static void TakeBack(ConfStateType type, Notify* mine) {
    auto* state = static_cast<State*>(FetchState(type));
    if (state && mine && state->GetUICallback() == mine) state->SetUICallback(nullptr);
  }

  ConfState* m_pAction = nullptr;   // not owned: the controller owns every state
  std::shared_ptr<void> m_pNotify;  // owned; its type is the adaptor's notify class
};
