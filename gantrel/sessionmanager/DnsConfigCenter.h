#pragma once
// Binds the name resolver's configuration read to the configuration centre. The centre
// is held by whoever owns this binding and must outlive it; any thread may call.
#include "gantrel/framework/iconfigcenter.h"
#include "gantrel/sessionmanager/IDnsConfig.h"

class CDnsConfigCenter final : public IDnsConfig {
 public:
  explicit CDnsConfigCenter(IConfigCenter* center) : m_center(center) {}
  bool GetBool(const char* key, bool* out) override { return m_center && m_center->GetBool(key, out); }

 private:
  IConfigCenter* const m_center;
};
