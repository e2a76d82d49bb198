#include "ui/foundation/models/RemoteParamObjects.h"

namespace {

std::shared_ptr<NSMutableString> TextCopy(const std::shared_ptr<NSMutableString>& text) {
  return std::make_shared<NSMutableString>(text ? text->utf16() : std::u16string());
}

// A new mutable string per text of the list, in order; other elements are not texts
// and are left out.
void AppendTextCopies(const NSMutableArray* from, NSMutableArray& to) {
  if (!from) return;
  for (const Id& item : from->items())
    if (auto text = ns_cast<NSString>(item)) to.addObject(std::make_shared<NSMutableString>(text->utf16()));
}

// Every property of the table but the texts, which are copied apart.
void CopyNumbers(const ValueObject& from, ValueObject& to) {
  for (const ObjProperty& property : from.propertyTable())
    if (property.kind != PropertyKind::kString) property.set(to, property.get(from));
}

}  // namespace

std::shared_ptr<RemoteAudioParamObj> RemoteAudioParamObj::copy() const {
  auto out = std::make_shared<RemoteAudioParamObj>();
  if (param) {
    CopyNumbers(*param, *out->param);
    out->param->strLastCapDevName = TextCopy(param->strLastCapDevName);
    out->param->strLastPlayDevName = TextCopy(param->strLastPlayDevName);
  }
  AppendTextCopies(lsPlayDevice.get(), *out->lsPlayDevice);
  AppendTextCopies(lsCapDevice.get(), *out->lsCapDevice);
  return out;
}

std::shared_ptr<RemoteVideoParamObj> RemoteVideoParamObj::copy() const {
  auto out = std::make_shared<RemoteVideoParamObj>();
  out->nMaxVideoWidth = nMaxVideoWidth;
  out->nMaxVideoHeight = nMaxVideoHeight;
  out->nMaxQuality = nMaxQuality;
  out->nMaxBitrate = nMaxBitrate;
  out->nMaxFrameRate = nMaxFrameRate;
  out->nIndexCur = nIndexCur;
  out->bEnableQos = bEnableQos;
  out->bEnableSVC = bEnableSVC;
  if (!lsVideoParam) return out;
  for (const Id& entry : lsVideoParam->items()) {
    auto item = ns_cast<RemoteVideoParamItemObj>(entry);
    if (!item) continue;
    auto itemCopy = std::make_shared<RemoteVideoParamItemObj>();
    if (item->param) CopyNumbers(*item->param, *itemCopy->param);
    itemCopy->szCapDevice = TextCopy(item->szCapDevice);
    AppendTextCopies(item->lsInput.get(), *itemCopy->lsInput);
    out->lsVideoParam->addObject(std::move(itemCopy));
  }
  return out;
}

#define P(member) KQ_PROPERTY(RemoteAudioParamObj, member)
KQ_PROPERTIES(RemoteAudioParamObj, P(param), P(lsPlayDevice), P(lsCapDevice))
#undef P

#define P(member) KQ_PROPERTY(RemoteVideoParamItemObj, member)
KQ_PROPERTIES(RemoteVideoParamItemObj, P(param), P(szCapDevice), P(lsInput))
#undef P

#define P(member) KQ_PROPERTY(RemoteVideoParamObj, member)
KQ_PROPERTIES(RemoteVideoParamObj, P(nMaxVideoWidth), P(nMaxVideoHeight), P(nMaxQuality), P(nMaxBitrate),
              P(nMaxFrameRate), P(nIndexCur), P(bEnableQos), P(lsVideoParam), P(bEnableSVC))
#undef P

#define P(member) KQ_PROPERTY(RemoteCameraParamObj, member)
KQ_PROPERTIES(RemoteCameraParamObj, P(nMediaID), P(strName), P(param))
#undef P
