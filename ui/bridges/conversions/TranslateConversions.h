#pragma once
// Interpreters, their languages and interpreter audio between the core's translation
// engine records and the interface's objects. Every function answers false, and does
// nothing, for a nil object, dictionary or array. Main thread only.
#include "clientcommon/meetingcore/TranslateEngine.h"
#include "ui/bridges/objects/TranslateObjects.h"

bool TranslateLanguageToTranslateLanguageObj(const TranslateLanguage& language, TranslateLanguageObj* object);
bool TranslateLanguageObjToTranslateLanguage(const TranslateLanguageObj* object, TranslateLanguage& language);
// A nil language object of the object is left unfilled.
bool TranslateInfoToTranslateInfoObj(const TranslateInfo& info, TranslateInfoObj* object);
bool TranslateInfoObjToTranslateInfo(const TranslateInfoObj* object, TranslateInfo& info);
bool TranslateAudioInfoObjToTranslateAudioInfo(const TranslateAudioInfoObj* object, TranslateAudioInfo& info);
// Keys are the unsigned user ids; the dictionary is not emptied, a key present takes the
// new object.
bool TranslateMapToNSDictionary(const TranslateInfoMap& map, NSMutableDictionary* dictionary);
// A user id the map holds keeps its entry; the map is not emptied.
bool NSDictionaryToTranslateMap(const NSDictionary* dictionary, TranslateInfoMap& map);
// Keys are the unsigned user ids, values TranslateAudioInfoObj; the dictionary is not emptied.
bool TranslateAudioMapToNSDictionary(const TranslateAudioMap& map, NSMutableDictionary* dictionary);
// Replaces the array's content by one object per language, in order.
bool TranslateLanguageListToNSArray(const std::vector<TranslateLanguage>& languages, NSMutableArray* array);
