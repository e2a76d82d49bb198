/*
 * Takes a configuration centre from the container's component factory and forwards reads and
 * writes to it. Init must succeed before the forwarding calls have any effect; Uninit drops the
 * reference and returns them to answering 0, after which Init can take a centre again.
 */
#include "clientcommon/meetingcore/ConfigChannel.h"

#include "clientcommon/meetingcore/CConfDataContainer.h"
#include "clientcommon/meetingcore/CoreLog.h"
#include "gantrel/framework/componentfactory.h"

namespace {

bool MissingKey(const char* key) { return !key || !*key; }

}  // namespace

ConfigChannel::~ConfigChannel() { Uninit(); }

bool ConfigChannel::Init(CConfDataContainer* container) {
  if (!container) return false;
  // A repeated Init keeps the centre it has, so there is a single reference for Uninit to release.
  if (m_center) return true;
  IComponentFactory* factory = container->GetComponentFactory();
  if (!factory) return false;
  IConfigCenter* center = nullptr;
  const HRESULT hr = factory->QueryInterface(IID_IConfigCenter, reinterpret_cast<void**>(&center));
  // Success needs both a good result and a pointer, since the forwarding calls test nothing but
  // m_center.
  if (FAILED(hr) || !center) {
    meetingcore::CoreLog("ConfigChannel::Init failed,hr = %08x.\n", static_cast<uint32_t>(hr));
    return false;
  }
  m_center = center;
  return true;
}

// The centre belongs to the framework: keeping it past the framework's stop would leave
// a reference into a stopped framework, so the container lets it go at Release.
void ConfigChannel::Uninit() {
  // The destructor also comes here, so after an explicit Uninit this test prevents a second
  // Release.
  if (!m_center) return;
  m_center->Release();
  m_center = nullptr;
}

int32_t ConfigChannel::Clear() {
  if (!m_center) return 0;
  meetingcore::CoreLog("ConfigChannel::Clear.\n");
  return m_center->Clear();
}

int32_t ConfigChannel::Set(const char* key, const char* value) {
  // Only a null value is refused; an empty one reaches the centre, unlike an empty key.
  if (!m_center || !value || MissingKey(key)) return 0;
  meetingcore::CoreLog("ConfigChannel::Set %s,%s.\n", key, value);
  return m_center->Set(key, value);
}

int32_t ConfigChannel::Get(const char* key, char* buffer, uint32_t* length) {
  if (!m_center || !buffer || MissingKey(key)) return 0;
  return m_center->Get(key, buffer, length);
}

int32_t ConfigChannel::GetBool(const char* key, bool* out) {
  if (!m_center || !out || MissingKey(key)) return 0;
  return m_center->GetBool(key, out);
}

int32_t ConfigChannel::LocalSet(const char* key, const ConditionPair* conditions, uint32_t count, const char* value) {
  if (!m_center || !value || MissingKey(key)) return 0;
  return m_center->LocalSet(key, conditions, count, value);
}

int32_t ConfigChannel::LocalGet(const char* key, char* buffer, uint32_t* length) {
  if (!m_center || !buffer || MissingKey(key)) return 0;
  return m_center->LocalGet(key, buffer, length);
}

int32_t ConfigChannel::SetPropInquiryInterface(IGetClientProperty* inquiry) {
  if (!m_center || !inquiry) return 0;
  return m_center->SetPropInquiryInterface(inquiry);
}
