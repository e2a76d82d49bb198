#pragma once
// CUserDataCheckerAgent ("UserDataChecker"): the framework's user-data checker service,
// aggregated into the framework object.
//
// Threads: any thread. The checker pointer is atomic, so a getter sees either the old or
// the new checker; keeping a checker alive while it may still be called is its owner's job.
#include <atomic>

#include "gantrel/framework/iuserdatachecker.h"

class CUserDataCheckerAgent final : public FRAMEWORKSDK::CFrameUnknown, public IUserDataCheckerAgent {
 public:
  CUserDataCheckerAgent(IUnknown* outer, IComponentFactory* factory);

  FRAME_DECLARE_IUNKNOWN()

  HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) override;

  int32_t GetTextPair1(UserDataTextPair* out) override;
  int32_t GetTextPair2(UserDataTextPair* out) override;
  int32_t GetValuePair(UserDataValuePair* out) override;
  int32_t GetTextTriple1(UserDataTextTriple1* out) override;
  int32_t GetTextTriple2(UserDataTextTriple2* out) override;
  void SetChecker(IUserDataChecker* checker) override;
  bool HasChecker() override;

 private:
  std::atomic<IUserDataChecker*> m_pChecker{nullptr};
};
