#pragma once
// Simultaneous interpretation as the interface sees it: a language, one interpreter with
// the languages it listens to and speaks, and the interpreter audio a listener uses.
// Created per query and owned by the caller. Main thread only.
#include <cstdint>
#include <memory>

#include "ui/foundation/models/ValueObject.h"

class TranslateLanguageObj final : public ValueObject {
 public:
  KQ_VALUE_OBJECT(TranslateLanguageObj)
  std::shared_ptr<NSMutableString> lan_code = NSMutableString::make();
  std::shared_ptr<NSMutableString> lan_desc = NSMutableString::make();
};

class TranslateInfoObj final : public ValueObject {
 public:
  KQ_VALUE_OBJECT(TranslateInfoObj)
  std::shared_ptr<TranslateLanguageObj> src_lan = std::make_shared<TranslateLanguageObj>();
  std::shared_ptr<TranslateLanguageObj> dst_lan = std::make_shared<TranslateLanguageObj>();
  int32_t user_id = 0;
};

class TranslateAudioInfoObj final : public ValueObject {
 public:
  KQ_VALUE_OBJECT(TranslateAudioInfoObj)
  int32_t user_id = 0;
  uint8_t is_translate_user = 0;
  uint8_t audio_channel = 0;
  uint8_t pause = 0;
};
