// The translation adaptor without an engine: questions answer NO or nil, the language
// list is empty with its log line, and the receive language still goes to the room.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "clientcommon/meetingcore/CConfMsgProcessor.h"
#include "clientcommon/meetingcore/TranslateEngine.h"
#include "ui/bridges/adaptors/TranslateEngineAdaptor.h"
#include "ui/bridges/objects/TranslateObjects.h"
#include "ui/foundation/support/UiLog.h"

namespace translateadaptor {

TEST(TranslateAdaptor, WithoutAnEngineQuestionsAnswerNothingAndTheListIsEmptyWithItsLogLine) {
  std::vector<std::string> log;
  // The callback refers to the local `log`, which is why it is taken out again at the end of the
  // test.
  SetUiLogCallback([&log](const std::string& line) { log.push_back(line); });
  // The three null arguments leave the adaptor with no source for an engine, so the calls below
  // have to cope without one.
  TranslateEngineAdaptor adaptor(nullptr, nullptr, nullptr);
  EXPECT_FALSE(adaptor.isTranslateEngineeCompleted());
  EXPECT_FALSE(adaptor.isTranslateUser(7));
  EXPECT_FALSE(adaptor.isHaveTranslateUserAudio());
  EXPECT_FALSE(adaptor.writeTranslateMap(NSMutableDictionary::make().get(), true));
  EXPECT_EQ(adaptor.getTranslateMap(), nullptr);
  EXPECT_EQ(adaptor.getTranslateAudioMap(), nullptr);
  EXPECT_EQ(adaptor.getTranslateInfoWithUserID(7), nullptr);
  auto audio = std::make_shared<TranslateAudioInfoObj>();
  adaptor.addAudio(audio.get());
  adaptor.removeAudio(7);
  adaptor.modifyAudioPauseStateWithUserID(7, 1);
  // Neither the questions nor the three audio changes above may log. This also ties the single
  // line found at the end to the language list call.
  EXPECT_TRUE(log.empty());
  auto languages = adaptor.getTranslateLanguageList();
  ASSERT_NE(languages, nullptr);
  EXPECT_EQ(languages->count(), 0u);
  EXPECT_EQ(log, std::vector<std::string>{"获得翻译语言表 失败"});
  SetUiLogCallback(nullptr);
}

}  // namespace translateadaptor

namespace translateadaptor {

TEST(TranslateAdaptor, TheAudioMapIsTheEnginesConverted) {
  TranslateEngine engine;
  // The engine comes through a function instead of a fixed pointer. It returns the address of the
  // local engine, which is declared first and so outlives the adaptor.
  TranslateEngineAdaptor adaptor([&engine] { return &engine; }, nullptr, nullptr);
  // An engine without audio gives an empty map, unlike the null that the adaptor answers when it
  // has no engine.
  ASSERT_NE(adaptor.getTranslateAudioMap(), nullptr);
  EXPECT_EQ(adaptor.getTranslateAudioMap()->count(), 0u);
  auto audio = std::make_shared<TranslateAudioInfoObj>();
  audio->user_id = 4002;
  audio->is_translate_user = 1;
  audio->audio_channel = 3;
  adaptor.addAudio(audio.get());
  // The pause state is changed after the audio was added, and `pause` was not set on the object
  // above, so the 1 read back below comes from this call.
  adaptor.modifyAudioPauseStateWithUserID(4002, 1);
  auto map = adaptor.getTranslateAudioMap();
  ASSERT_EQ(map->count(), 1u);
  // Entries are keyed by the user id as an NSNumber, so the lookup needs a boxed 4002.
  auto entry = ns_cast<TranslateAudioInfoObj>(map->objectForKey(*NSNumber::numberWithInteger(4002)));
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->user_id, 4002);
  EXPECT_EQ(entry->is_translate_user, 1);
  EXPECT_EQ(entry->audio_channel, 3);
  EXPECT_EQ(entry->pause, 1);
  EXPECT_TRUE(adaptor.isHaveTranslateUserAudio());
  adaptor.removeAudio(4002);
  // The map is fetched again because `map` was converted before the removal.
  EXPECT_EQ(adaptor.getTranslateAudioMap()->count(), 0u);
}

}  // namespace translateadaptor
