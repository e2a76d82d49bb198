// The translation engine: interpreters kept at their first record, one entry per
// language in first-seen order, and the interpreters' audio entries.
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <thread>
#include <vector>

#include "windows/client/meetingcore/TranslateEngine.h"

namespace translatetest {
namespace {

using meetingcore::LanguageInfo;
using meetingcore::RoomUserInfo;
using meetingcore::TranslateEngine;
using meetingcore::TranslateInfo;

// The id stands in the record as well as in the key of the map passed to SetTranslateMap; the
// tests keep the two equal.
TranslateInfo Interpreter(uint32_t id, LanguageInfo source, LanguageInfo destination) {
  TranslateInfo info;
  info.dwUserID = id;
  info.srcLanguage = std::move(source);
  info.dstLanguage = std::move(destination);
  return info;
}

// The tests use three audio states: 2 adds an entry, 0 removes it and 1 leaves the entries as they
// are.
RoomUserInfo WithAudio(uint32_t id, uint8_t state, uint8_t audioId = 3) {
  RoomUserInfo user;
  user.dwUserID = id;
  user.audioChannel.bState = state;
  user.audioChannel.bID = audioId;
  return user;
}

TEST(TranslateEngine, ARepeatedUserKeepsTheFirstRecord) {
  TranslateEngine engine;
  // The flag tells whether the list is complete: false leaves the engine waiting for more, and the
  // later call with true completes it.
  EXPECT_TRUE(engine.SetTranslateMap({{7, Interpreter(7, {L"en", L"English"}, {L"fr", L"French"})}}, false));
  EXPECT_FALSE(engine.IsTranslateEngineCompleted());
  // The second record for user 7 is dropped as a whole, its languages included. That is why the
  // language list below has two entries, en and fr, and not four.
  EXPECT_TRUE(engine.SetTranslateMap({{7, Interpreter(7, {L"de", L"German"}, {L"es", L"Spanish"})}}, true));
  EXPECT_TRUE(engine.IsTranslateEngineCompleted());
  ASSERT_NE(engine.GetTranslateInfo(7), nullptr);
  EXPECT_EQ(engine.GetTranslateInfo(7)->srcLanguage.strCode, L"en");
  EXPECT_EQ(engine.GetTranslateInfo(8), nullptr);
  EXPECT_EQ(engine.GetTranslateMap().size(), 1u);
  EXPECT_EQ(engine.GetTranslateLanguageList().size(), 2u);
}

TEST(TranslateEngine, ALanguageIsListedOnceWhereItWasFirstSeen) {
  TranslateEngine engine;
  engine.SetTranslateMap({{1, Interpreter(1, {L"en", L"English"}, {L"fr", L"French"})}}, false);
  // A language is recognised by its code alone: "en" comes back with another description, adds
  // nothing and keeps "English". Only "de" is new, so the list is en, fr, de.
  engine.SetTranslateMap({{2, Interpreter(2, {L"en", L"Anglais"}, {L"de", L"German"})}}, true);
  const std::vector<LanguageInfo>& languages = engine.GetTranslateLanguageList();
  ASSERT_EQ(languages.size(), 3u);
  EXPECT_EQ(languages[0].strCode, L"en");
  EXPECT_EQ(languages[0].strDescription, L"English");
  EXPECT_EQ(languages[1].strCode, L"fr");
  EXPECT_EQ(languages[2].strCode, L"de");
  EXPECT_TRUE(engine.IsTranslateUser(2));
}

TEST(TranslateEngine, AudioStateTwoAddsAPausedEntryOnceAndZeroRemovesIt) {
  TranslateEngine engine;
  engine.SetTranslateMap({{5, Interpreter(5, {L"en", L""}, {L"zh", L""})}}, true);
  // The result is 1 because user 5 is an interpreter; the same update for user 6 below returns 0.
  EXPECT_EQ(engine.UpdateAudioWithRoomUserInfo(WithAudio(5, 2, 3)), 1);
  // This is a copy of the entries, so it has to be fetched again after each change. The count is
  // checked first because operator[] would insert a missing entry.
  auto audio = engine.GetTranslateAudioMap();
  ASSERT_EQ(audio.count(5), 1u);
  EXPECT_EQ(audio[5].pause, 1);
  EXPECT_EQ(audio[5].is_translate_user, 1);
  EXPECT_EQ(audio[5].audio_channel, 3);
  EXPECT_TRUE(engine.IsHaveTranslateUserAudio());

  // Pause is moved away from its starting value 1 so that the next update can be judged: had it
  // rebuilt the entry, pause would be 1 again and the channel 9.
  engine.ModifyAudioPauseState(5, 0);
  engine.UpdateAudioWithRoomUserInfo(WithAudio(5, 2, 9));  // held: unchanged
  audio = engine.GetTranslateAudioMap();
  EXPECT_EQ(audio[5].pause, 0);
  EXPECT_EQ(audio[5].audio_channel, 3);
  engine.UpdateAudioWithRoomUserInfo(WithAudio(5, 1));
  EXPECT_EQ(engine.GetTranslateAudioMap().size(), 1u);
  engine.UpdateAudioWithRoomUserInfo(WithAudio(5, 0));
  EXPECT_TRUE(engine.GetTranslateAudioMap().empty());
  EXPECT_FALSE(engine.IsHaveTranslateUserAudio());

  // A user who is no interpreter still gets an audio entry, but it is marked 0 and
  // IsHaveTranslateUserAudio does not count it.
  EXPECT_EQ(engine.UpdateAudioWithRoomUserInfo(WithAudio(6, 2)), 0);
  EXPECT_EQ(engine.GetTranslateAudioMap().at(6).is_translate_user, 0);
  EXPECT_FALSE(engine.IsHaveTranslateUserAudio());
  // Changing the pause state of an unknown user must not create an entry for it.
  engine.ModifyAudioPauseState(42, 0);
  EXPECT_EQ(engine.GetTranslateAudioMap().count(42), 0u);
}

TEST(TranslateEngine, ReleaseEmptiesEverything) {
  TranslateEngine engine;
  engine.SetTranslateMap({{5, Interpreter(5, {L"en", L""}, {L"zh", L""})}}, true);
  engine.UpdateAudioWithRoomUserInfo(WithAudio(5, 2));
  engine.Release();
  EXPECT_FALSE(engine.IsTranslateEngineCompleted());
  EXPECT_TRUE(engine.GetTranslateMap().empty());
  EXPECT_TRUE(engine.GetTranslateLanguageList().empty());
  EXPECT_TRUE(engine.GetTranslateAudioMap().empty());
  EXPECT_FALSE(engine.IsTranslateUser(5));
  // Languages seen before the release are listed again.
  engine.SetTranslateMap({{6, Interpreter(6, {L"zh", L""}, {L"en", L""})}}, true);
  // Had the codes already seen survived the release, zh and en would be taken for repeats and the
  // list would stay empty.
  EXPECT_EQ(engine.GetTranslateLanguageList().size(), 2u);
}

// The audio path reads the audio entries on its own threads while the pump thread
// adds, pauses and removes them: every access is under the engine's lock.
TEST(TranslateEngineThreads, TheAudioPathCopiesEntriesWhileThePumpThreadChangesThem) {
  TranslateEngine engine;
  engine.SetTranslateMap({{1, Interpreter(1, {L"en", L""}, {L"zh", L""})}}, true);
  std::atomic<bool> done{false};
  std::vector<std::thread> readers;
  for (int r = 0; r < 2; ++r) {
    // The threads use the engine and the flag by reference, so they must be joined before this
    // function returns.
    readers.emplace_back([&] {
      while (!done.load(std::memory_order_acquire)) {
        // The loop walks a copy that lives until the loop ends, so entries removed meanwhile by
        // the other thread do not disturb it.
        for (const auto& [id, entry] : engine.GetTranslateAudioMap()) EXPECT_EQ(id, entry.user_id);
        engine.IsHaveTranslateUserAudio();
      }
    });
  }
  // Ids run from 0 to 7, and only 1 is an interpreter. Every third round also removes the id four
  // places away: round 6 adds 6 and removes 2, which round 2 had added. Adding, pausing and
  // removing thus overlap with the reads.
  for (uint32_t round = 0; round < 2000; ++round) {
    const uint32_t id = round % 8;
    engine.UpdateAudioWithRoomUserInfo(WithAudio(id, 2, uint8_t(round)));
    engine.ModifyAudioPauseState(id, uint8_t(round & 1));
    if (round % 3 == 0) engine.UpdateAudioWithRoomUserInfo(WithAudio((id + 4) % 8, 0));
  }
  // Must come before the joins, since the readers loop until they see the flag.
  done.store(true, std::memory_order_release);
  for (std::thread& reader : readers) reader.join();
  EXPECT_LE(engine.GetTranslateAudioMap().size(), 8u);
}

}  // namespace
}  // namespace translatetest
