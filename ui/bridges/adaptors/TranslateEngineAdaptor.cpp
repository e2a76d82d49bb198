#include "ui/bridges/adaptors/TranslateEngineAdaptor.h"

#include <mutex>

#include "clientcommon/meetingcore/CConfDataContainer.h"
#include "clientcommon/meetingcore/TranslateEngine.h"
#include "ui/bridges/adaptors/ConfDataContainerAdaptor.h"
#include "ui/bridges/adaptors/UserMgrAdaptor.h"
#include "ui/bridges/conversions/RoomUserConversions.h"
#include "ui/bridges/conversions/TranslateConversions.h"
#include "ui/foundation/models/RoomUserObjects.h"
#include "ui/foundation/support/UiLog.h"

std::shared_ptr<TranslateEngineAdaptor> TranslateEngineAdaptor::shared() {
  static std::once_flag once;
  static std::shared_ptr<TranslateEngineAdaptor> adaptor;
  CConfDataContainer* container = CConfDataContainer::GetInstance();
  std::call_once(once, [container] {
    adaptor = std::make_shared<TranslateEngineAdaptor>([container] { return container->GetTranslateEngine(); },
                                                       nullptr, container->GetConfMsgProcessor());
  });
  adaptor->m_users = ConfDataContainerAdaptor::getInstance()->userMgr;
  return adaptor;
}

bool TranslateEngineAdaptor::isTranslateEngineeCompleted() {
  ITranslateEngine* engine = translateEngine();
  return engine && engine->IsCompleted();
}

bool TranslateEngineAdaptor::writeTranslateMap(const NSDictionary* map, bool completed) {
  ITranslateEngine* engine = translateEngine();
  if (!engine) return false;
  TranslateInfoMap interpreters;
  NSDictionaryToTranslateMap(map, interpreters);
  std::vector<TranslateInfo> list;
  for (const auto& entry : interpreters) list.push_back(entry.second);
  return engine->SetTranslateMap(list, completed);
}

std::shared_ptr<NSMutableDictionary> TranslateEngineAdaptor::getTranslateMap() {
  ITranslateEngine* engine = translateEngine();
  if (!engine) return nullptr;
  const TranslateInfoMap map = engine->GetTranslateMap();
  auto dictionary = NSMutableDictionary::make();
  TranslateMapToNSDictionary(map, dictionary.get());
  return dictionary;
}

std::shared_ptr<NSMutableArray> TranslateEngineAdaptor::getTranslateLanguageList() {
  auto languages = NSMutableArray::make();
  ITranslateEngine* engine = translateEngine();
  if (!engine) {
    UiLogLine("获得翻译语言表 失败");
    return languages;
  }
  const std::vector<TranslateLanguage> list = engine->GetLanguageList();
  TranslateLanguageListToNSArray(list, languages.get());
  return languages;
}

bool TranslateEngineAdaptor::isTranslateUser(uint64_t userId) {
  ITranslateEngine* engine = translateEngine();
  return engine && engine->IsTranslateUser(uint32_t(userId));
}

std::shared_ptr<TranslateInfoObj> TranslateEngineAdaptor::getTranslateInfoWithUserID(uint64_t userId) {
  ITranslateEngine* engine = translateEngine();
  if (!engine) return nullptr;
  auto object = std::make_shared<TranslateInfoObj>();
  if (const TranslateInfo* info = engine->GetTranslateInfo(uint32_t(userId)))
    TranslateInfoToTranslateInfoObj(*info, object.get());
  return object;
}

std::shared_ptr<NSMutableDictionary> TranslateEngineAdaptor::getTranslateAudioMap() {
  ITranslateEngine* engine = translateEngine();
  if (!engine) return nullptr;
  auto dictionary = NSMutableDictionary::make();
  TranslateAudioMapToNSDictionary(engine->GetTranslateAudioMap(), dictionary.get());
  return dictionary;
}

void TranslateEngineAdaptor::updateAudioWithRoomUserInfo(const RoomUserInfoObj* user) {
  ITranslateEngine* engine = translateEngine();
  RoomUserInfo record;
  if (engine && RoomUserInfoObjToRoomUserInfo(user, record)) engine->UpdateTranslateAudio(record);
}

bool TranslateEngineAdaptor::isHaveTranslateUserAudio() {
  ITranslateEngine* engine = translateEngine();
  return engine && engine->IsHaveTranslateUserAudio();
}

void TranslateEngineAdaptor::addAudio(const TranslateAudioInfoObj* audio) {
  ITranslateEngine* engine = translateEngine();
  TranslateAudioInfo record;
  if (engine && TranslateAudioInfoObjToTranslateAudioInfo(audio, record)) engine->AddTranslateAudio(record);
}

void TranslateEngineAdaptor::removeAudio(uint64_t userId) {
  if (ITranslateEngine* engine = translateEngine()) engine->RemoveTranslateAudio(uint32_t(userId));
}

void TranslateEngineAdaptor::modifyAudioPauseStateWithUserID(uint64_t userId, uint8_t pause) {
  if (ITranslateEngine* engine = translateEngine()) engine->SetTranslateAudioPause(uint32_t(userId), pause);
}

void TranslateEngineAdaptor::writeSetReceiveLanguageWithUserID(uint64_t userId, const std::string& language) {
  if (const std::shared_ptr<UserMgrAdaptor> users = m_users.lock()) {
    auto local = std::make_shared<RoomUserInfoObj>();
    users->getLocalUser(local.get());
    if (local->dwUserID == userId) {
      local->strLanguage = NSMutableString::make(language);
      users->modifyUser(userId, local.get());
    }
  }
  if (m_writer) m_writer->WriteReceiveLanguage(uint32_t(userId), language.c_str());
}
