#include "gantrel/framework/userdatachecker.h"

#include <cstdio>

namespace {

constexpr const char* kNotAvailable = "N/A";

template <size_t N>
void SetNotAvailable(char (&field)[N]) {
  std::snprintf(field, N, "%s", kNotAvailable);
}

}  // namespace

CUserDataCheckerAgent::CUserDataCheckerAgent(IUnknown* outer, IComponentFactory* factory)
    : CFrameUnknown("UserDataChecker", outer, factory) {}

HRESULT CUserDataCheckerAgent::NonDelegatingQueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  if (WBASELIB::IsEqualGuid(iid, IID_IUserDataCheckerAgent))
    return FrameGetInterface(static_cast<IUserDataCheckerAgent*>(this), out);
  return CFrameUnknown::NonDelegatingQueryInterface(iid, out);
}

int32_t CUserDataCheckerAgent::GetTextPair1(UserDataTextPair* out) {
  if (IUserDataChecker* checker = m_pChecker.load()) return checker->GetTextPair1(out);
  if (out) {
    SetNotAvailable(out->first);
    SetNotAvailable(out->second);
  }
  return 0;
}

int32_t CUserDataCheckerAgent::GetTextPair2(UserDataTextPair* out) {
  if (IUserDataChecker* checker = m_pChecker.load()) return checker->GetTextPair2(out);
  if (out) {
    SetNotAvailable(out->first);
    SetNotAvailable(out->second);
  }
  return 0;
}

int32_t CUserDataCheckerAgent::GetValuePair(UserDataValuePair* out) {
  if (IUserDataChecker* checker = m_pChecker.load()) return checker->GetValuePair(out);
  if (out) *out = UserDataValuePair{0, 0};
  return 0;
}

int32_t CUserDataCheckerAgent::GetTextTriple1(UserDataTextTriple1* out) {
  if (IUserDataChecker* checker = m_pChecker.load()) return checker->GetTextTriple1(out);
  if (out) {
    SetNotAvailable(out->first);
    SetNotAvailable(out->second);
    SetNotAvailable(out->third);
  }
  return 0;
}

int32_t CUserDataCheckerAgent::GetTextTriple2(UserDataTextTriple2* out) {
  if (IUserDataChecker* checker = m_pChecker.load()) return checker->GetTextTriple2(out);
  if (out) {
    SetNotAvailable(out->first);
    SetNotAvailable(out->second);
    SetNotAvailable(out->third);
  }
  return 0;
}

void CUserDataCheckerAgent::SetChecker(IUserDataChecker* checker) { m_pChecker.store(checker); }

bool CUserDataCheckerAgent::HasChecker() { return m_pChecker.load() != nullptr; }
