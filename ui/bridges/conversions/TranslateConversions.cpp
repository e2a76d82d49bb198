#include "ui/bridges/conversions/TranslateConversions.h"

#include <algorithm>
#include <vector>

#include "ui/bridges/conversions/ConversionText.h"

bool TranslateLanguageToTranslateLanguageObj(const TranslateLanguage& language, TranslateLanguageObj* object) {
  if (!object) return false;
  TextToProperty(language.lan_code, object->lan_code);
  TextToProperty(language.lan_desc, object->lan_desc);
  return true;
}

bool TranslateLanguageObjToTranslateLanguage(const TranslateLanguageObj* object, TranslateLanguage& language) {
  if (!object) return false;
  PropertyToText(object->lan_code, language.lan_code);
  PropertyToText(object->lan_desc, language.lan_desc);
  return true;
}

bool TranslateInfoToTranslateInfoObj(const TranslateInfo& info, TranslateInfoObj* object) {
  if (!object) return false;
  TranslateLanguageToTranslateLanguageObj(info.dst_lan, object->dst_lan.get());
  TranslateLanguageToTranslateLanguageObj(info.src_lan, object->src_lan.get());
  object->user_id = int32_t(info.user_id);
  return true;
}

bool TranslateInfoObjToTranslateInfo(const TranslateInfoObj* object, TranslateInfo& info) {
  if (!object) return false;
  TranslateLanguageObjToTranslateLanguage(object->src_lan.get(), info.src_lan);
  TranslateLanguageObjToTranslateLanguage(object->dst_lan.get(), info.dst_lan);
  info.user_id = uint32_t(object->user_id);
  return true;
}

bool TranslateAudioInfoObjToTranslateAudioInfo(const TranslateAudioInfoObj* object, TranslateAudioInfo& info) {
  if (!object) return false;
  info.user_id = uint32_t(object->user_id);
  info.is_translate_user = object->is_translate_user;
  info.audio_channel = object->audio_channel;
  info.pause = object->pause;
  return true;
}

bool TranslateMapToNSDictionary(const TranslateInfoMap& map, NSMutableDictionary* dictionary) {
  if (!dictionary) return false;
  for (const auto& [userId, info] : map) {
    auto object = std::make_shared<TranslateInfoObj>();
    TranslateInfoToTranslateInfoObj(info, object.get());
    dictionary->setObject(std::move(object), NSNumber::numberWithInteger(userId));
  }
  return true;
}

bool NSDictionaryToTranslateMap(const NSDictionary* dictionary, TranslateInfoMap& map) {
  if (!dictionary) return false;
  for (const auto& [key, value] : dictionary->entries()) {
    auto number = ns_cast<NSNumber>(key);
    auto object = ns_cast<TranslateInfoObj>(value);
    if (!number || !object) continue;
    const uint32_t userId = uint32_t(int32_t(number->integerValue()));
    if (map.count(userId)) continue;
    TranslateInfo info;
    TranslateInfoObjToTranslateInfo(object.get(), info);
    map.emplace(userId, std::move(info));
  }
  return true;
}

bool TranslateLanguageListToNSArray(const std::vector<TranslateLanguage>& languages, NSMutableArray* array) {
  if (!array) return false;
  // A list converted again must not hold its languages twice.
  array->removeAllObjects();
  for (const TranslateLanguage& language : languages) {
    auto object = std::make_shared<TranslateLanguageObj>();
    TranslateLanguageToTranslateLanguageObj(language, object.get());
    array->addObject(std::move(object));
  }
  return true;
}

bool TranslateAudioMapToNSDictionary(const TranslateAudioMap& map, NSMutableDictionary* dictionary) {
  if (!dictionary) return false;
  std::vector<uint32_t> users;
  for (const auto& entry : map) users.push_back(entry.first);
  std::sort(users.begin(), users.end());  // a stable order for the dictionary's enumeration
  for (uint32_t user : users) {
    const TranslateAudioInfo& info = map.at(user);
    auto object = std::make_shared<TranslateAudioInfoObj>();
    object->user_id = int32_t(info.user_id);
    object->is_translate_user = info.is_translate_user;
    object->audio_channel = info.audio_channel;
    object->pause = info.pause;
    dictionary->setObject(object, NSNumber::numberWithInteger(user));
  }
  return true;
}
