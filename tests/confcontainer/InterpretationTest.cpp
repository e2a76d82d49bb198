// Simultaneous interpretation: the translation engine's tables, and which participants
// the meeting-room action receives for the local listener's language. The container is
// the real one over the fake component kit; reception is read from the media processor.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "clientcommon/meetingcore/CAvDeviceManager.h"
#include "clientcommon/meetingcore/CConfMainAction.h"
#include "clientcommon/meetingcore/CoreLog.h"
#include "clientcommon/meetingcore/TranslateEngine.h"
#include "gantrel/framework/componentfactory.h"
#include "tests/confcontainer/ContainerFixture.h"
#include "tests/support/FakeComponents.h"
#include "tests/support/MainNotifyRecorder.h"
#include "tests/support/TextLogRecorder.h"

namespace {

// Builds one interpreter record: the first language is the one listened to, the second (dst_lan)
// the one spoken. Without speaksDesc the descriptions come from the codes, so Interpreter(7, "zh",
// "en") gives {"zh", "zh-desc"} and {"en", "en-desc"}.
TranslateInfo Interpreter(uint32_t id, const std::string& listens, const std::string& speaks,
                          const std::string& speaksDesc = "") {
  return TranslateInfo{id, {listens, listens + "-desc"}, {speaks, speaksDesc.empty() ? speaks + "-desc" : speaksDesc}};
}

TEST(TranslateEngineTest, AnnouncementsKeepTheFirstRecordAndListEachCodeOnce) {
  TranslateEngine engine;
  // Two interpreters share both codes but describe en differently, which lets the list check below
  // tell whose description was kept.
  engine.SetTranslateMap({Interpreter(7, "zh", "en", "English"), Interpreter(8, "zh", "en", "Anglais")}, false);
  // A second announcement of id 7 with other languages must be dropped: fr and de appear neither
  // in its record nor in the language list. The flag is still taken, so the table counts as
  // completed.
  engine.SetTranslateMap({Interpreter(7, "fr", "de")}, true);
  ASSERT_NE(engine.GetTranslateInfo(7), nullptr);
  EXPECT_EQ(engine.GetTranslateInfo(7)->dst_lan.lan_code, "en");
  EXPECT_EQ(engine.GetTranslateInfo(9), nullptr);
  EXPECT_TRUE(engine.IsCompleted());
  std::vector<std::string> codes;
  for (const TranslateLanguage& language : engine.GetLanguageList()) codes.push_back(language.lan_code);
  std::sort(codes.begin(), codes.end());
  EXPECT_EQ(codes, (std::vector<std::string>{"en", "zh"}));
  // The description is the one of the first interpreter in the table's order.
  const std::string firstEnglish = engine.GetTranslateMap().begin()->second.dst_lan.lan_desc;
  // The winning description is compared with the table's first entry, not with a fixed "English",
  // so the test does not depend on which of 7 and 8 the map puts first.
  for (const TranslateLanguage& language : engine.GetLanguageList()) {
    if (language.lan_code == "en") {
      EXPECT_EQ(language.lan_desc, firstEnglish);
    }
  }
  engine.Clear();
  EXPECT_FALSE(engine.IsCompleted());
  EXPECT_TRUE(engine.GetLanguageList().empty());
}

TEST(TranslateEngineTest, AudioEntriesFollowTheChannelStateAndKeepAnExistingEntry) {
  TranslateEngine engine;
  // User 7 is entered as an interpreter first, because the audio entry's is_translate_user is
  // expected to be 1 for it.
  engine.SetTranslateMap({Interpreter(7, "zh", "en")}, true);
  RoomUserInfo user;
  user.dwUserID = 7;
  user.audioChannel.bID = 3;
  user.audioChannel.bState = 2;
  engine.UpdateTranslateAudio(user);
  // The pause flag and then the channel number are changed so that an overwrite would show: a
  // rebuilt entry would carry channel 9 instead of 3.
  engine.SetTranslateAudioPause(7, 0);
  user.audioChannel.bID = 9;
  engine.UpdateTranslateAudio(user);  // already held: unchanged, pause included
  user.audioChannel.bState = 1;
  engine.UpdateTranslateAudio(user);  // other states change nothing
  TranslateAudioMap entries = engine.GetTranslateAudioMap();
  ASSERT_EQ(entries.count(7), 1u);
  EXPECT_EQ(entries[7].audio_channel, 3);
  EXPECT_EQ(entries[7].pause, 0);
  EXPECT_EQ(entries[7].is_translate_user, 1);
  EXPECT_TRUE(engine.IsHaveTranslateUserAudio());
  // State 0 is the closing state and removes the entry. Since 7 was the sole interpreter with
  // audio, IsHaveTranslateUserAudio turns false with it.
  user.audioChannel.bState = 0;
  engine.UpdateTranslateAudio(user);
  EXPECT_TRUE(engine.GetTranslateAudioMap().empty());
  EXPECT_FALSE(engine.IsHaveTranslateUserAudio());
}

// The audio path copies the table while the main thread changes it.
TEST(TranslateEngineThreads, TheAudioTableIsCopiedUnderTheLock) {
  TranslateEngine engine;
  std::atomic<bool> stop{false};
  std::atomic<size_t> seen{0};
  std::atomic<size_t> copies{0};
  // The reader walks each copy and reads every element, so a copy torn by a concurrent change has
  // a chance to fail here. The sum itself is not checked.
  std::thread reader([&] {
    while (!stop.load()) {
      size_t count = 0;
      for (const auto& entry : engine.GetTranslateAudioMap()) count += entry.second.user_id != 0 ? 1 : 0;
      seen += count;
      ++copies;
    }
  });
  // The writer keeps going until the reader has copied often enough to overlap it (bounded).
  for (uint32_t round = 0; round < 2000 || (copies.load() < 2000 && round < 200000); ++round) {
    // A round adds ids from 1 + round % 7 up to 32 + round % 7, so 38 at the highest. Removing 1
    // to 40 afterwards covers them all and leaves the table empty at the end of every round, which
    // the last check relies on.
    for (uint32_t id = 1; id <= 32; ++id) engine.AddTranslateAudio({id + round % 7, 0, 1, 1});
    for (uint32_t id = 1; id <= 40; ++id) engine.RemoveTranslateAudio(id);
  }
  // The flag has to be set before the join, since the reader's loop has no other way to end.
  stop = true;
  reader.join();
  EXPECT_TRUE(engine.GetTranslateAudioMap().empty());
}

// The local listener, the other participants (all with open audio and a paused entry)
// and who ends up received.
constexpr uint32_t kListener = 1;

// One remote participant. Its ids start at 2 in the cases below, so that none collides with
// kListener.
struct Speaker {
  uint32_t id;
  std::string language;       // its strLanguage
  std::string interpretsInto;  // non-empty: an interpreter speaking this code
};

// One row of the listening rules. The set heard is compared twice, with the starts asked of the
// media processor and with the entries left unpaused, so both must agree.
struct ListeningCase {
  const char* name;
  std::string listens;
  bool listenerInterprets;
  std::vector<Speaker> speakers;
  std::set<uint32_t> heard;
};

class Interpretation : public containertest::ContainerFixture {
 protected:
  // No join runs in these tests, so the parts a join would supply are put in by hand: the media
  // processor, the translation engine and a room with several languages enabled. The trace is
  // cleared last, so that Reception starts from what the test itself causes.
  void SetUp() override {
    ContainerFixture::SetUp();
    meetingcore::SetCoreLog(&log);
    Start();
    container = m_container.get();
    CAvDeviceManager::GetInstance()->CreateAudioComponent();
    void* made = nullptr;
    // The factory is asked for IID_IMultiAVMP, which is what makes the static_cast from void*
    // below valid.
    ASSERT_TRUE(SUCCEEDED(container->GetComponentFactory()->CreateComponent(CLSID_MultiAVMP, IID_IMultiAVMP,
                                                                            nullptr, &made)));
    container->m_pMultiAVMP = static_cast<IMultiAVMP*>(made);
    container->UpdateTranslateInfo(nullptr, false);  // the engine comes with the room's first table
    ASSERT_NE(container->GetTranslateEngine(), nullptr);
    RoomInfo room;
    room.bEnableMultiLanguage = 1;
    container->SetRoomInfo(room);
    action.SetNotify(&notify);
    kit.Trace().Clear();
  }
  // The container is torn down while the recorder is still installed. The global log pointer is
  // reset before the recorder, a member of this fixture, is destroyed.
  void TearDown() override {
    ContainerFixture::TearDown();
    meetingcore::SetCoreLog(nullptr);
  }
  ITranslateEngine& Translate() { return *container->GetTranslateEngine(); }
  // Fills the user table, the interpreter table and the audio table from one case. Each speaker
  // gets an open channel numbered like its own id and an entry with pause 1, so anything heard
  // later must have been resumed by the action.
  void Seat(const ListeningCase& c) {
    container->m_userMgr.SetLocalUserID(kListener);
    RoomUserInfo local;
    local.dwUserID = kListener;
    local.strLanguage = c.listens;
    container->m_userMgr.AddUser(local);
    std::vector<TranslateInfo> interpreters;
    // A listener who interprets is entered as speaking the language it also listens to, so the
    // rule for local interpreters is met together with a matching language.
    if (c.listenerInterprets) interpreters.push_back(Interpreter(kListener, "zh", c.listens));
    for (const Speaker& s : c.speakers) {
      RoomUserInfo user;
      user.dwUserID = s.id;
      user.strLanguage = s.language;
      user.audioChannel.bID = uint8_t(s.id);
      user.audioChannel.bState = 2;
      container->m_userMgr.AddUser(user);
      if (!s.interpretsInto.empty()) interpreters.push_back(Interpreter(s.id, "zh", s.interpretsInto));
    }
    Translate().SetTranslateMap(interpreters, true);
    for (const Speaker& s : c.speakers)
      Translate().AddTranslateAudio({s.id, uint8_t(s.interpretsInto.empty() ? 0 : 1), uint8_t(s.id), 1});
  }
  // Every start ("start <id>") and stop ("stop <id>") of a participant's audio (media
  // type 1) the media processor was asked for since the trace was last cleared.
  std::vector<std::string> Reception() { return testsupport::AudioReceptionOf(kit.Trace()); }
  // Turns steps such as "start 12" into the id 12; the prefix with its space is six characters
  // long. Stops are ignored, and repeated starts of one id collapse in the set.
  std::set<uint32_t> Started() {
    std::set<uint32_t> ids;
    for (const std::string& step : Reception())
      if (step.rfind("start ", 0) == 0) ids.insert(uint32_t(std::stoul(step.substr(6))));
    return ids;
  }
  std::set<uint32_t> Unpaused() {
    std::set<uint32_t> ids;
    for (const auto& [id, entry] : Translate().GetTranslateAudioMap())
      if (!entry.pause) ids.insert(id);
    return ids;
  }

  // Made before the framework starts, so the container creates the fakes.
  testsupport::FakeComponents kit;
  testsupport::TextLogRecorder log;
  CConfDataContainer* container = nullptr;
  // The recorder is declared before the notify built on it, and the action last, so the action is
  // destroyed before the notify it was given.
  testsupport::CallRecord record;
  testsupport::RecordingMainNotify notify{record, "Main"};
  CConfMainAction action;
};

TEST_F(Interpretation, ListenersHearTheirLanguageItsInterpretersOrTheOriginalSound) {
  // An interpreter is matched by the code it speaks, not by its own language. In the first case 7
  // has language fr but interprets into "Fr" and is left out, as is 4 with "FR", while 5
  // interprets into fr and is heard. In the second, 6 is heard although an interpreter, because
  // its code is original_sound itself. In the third, 5 and 6 are excluded as interpreters, even
  // though 5 speaks en, and 2 remains.
  const ListeningCase cases[] = {
      {"a listener of fr hears fr speakers and fr interpreters, exactly and case-sensitively",
       "fr", false,
       {{2, "fr", ""}, {3, "en", ""}, {4, "FR", ""}, {5, "zh", "fr"}, {6, "zh", "en"}, {7, "fr", "Fr"}},
       {2, 5}},
      {"original_sound hears every speaker who is not an interpreter",
       "original_sound", false,
       {{2, "fr", ""}, {3, "en", ""}, {5, "zh", "fr"}, {6, "zh", "original_sound"}},
       {2, 3, 6}},
      {"a local interpreter never hears another interpreter",
       "en", true,
       {{2, "en", ""}, {3, "fr", ""}, {5, "zh", "en"}, {6, "en", "fr"}},
       {2}},
      {"a language nobody speaks hears nobody", "de", false, {{2, "fr", ""}, {5, "zh", "fr"}}, {}},
  };
  for (const ListeningCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one container, so the users, the translation tables and the trace are
    // emptied before each; otherwise speakers of the previous case would be heard again.
    container->m_userMgr.Clear();
    Translate().Clear();
    kit.Trace().Clear();
    Seat(c);
    action.OnUpdateReceiveAudio();
    EXPECT_EQ(Started(), c.heard);
    EXPECT_EQ(Unpaused(), c.heard);
    for (uint32_t id : c.heard) {
      RoomUserInfo user;
      container->m_userMgr.GetUser(id, &user);
      EXPECT_EQ(user.audioChannel.bState, 2);
    }
  }
}

TEST_F(Interpretation, AnEntryAlreadyAtItsWantedFlagChangesNothing) {
  Seat({"", "fr", false, {{2, "fr", ""}, {3, "en", ""}}, {}});
  // Participant 2 matches fr and is already unpaused; 3 does not match and is already paused. Both
  // have the flag the pass wants, so no start or stop may be issued.
  Translate().SetTranslateAudioPause(2, 0);
  action.OnUpdateReceiveAudio();
  EXPECT_TRUE(Reception().empty());
}

TEST_F(Interpretation, AChosenLanguagePausesWhatNoLongerMatches) {
  Seat({"", "fr", false, {{2, "fr", ""}, {3, "en", ""}}, {}});
  action.OnUpdateReceiveAudio();
  // The first pass has started 2. Dropping that from the trace leaves just the steps the change of
  // language causes.
  kit.Trace().Clear();
  action.OnReceiveLanguage(kListener, kListener, "en");
  std::vector<std::string> steps = Reception();
  // The order of the steps follows the table's iteration, which the test does not fix, so they are
  // sorted first.
  std::sort(steps.begin(), steps.end());
  EXPECT_EQ(steps, (std::vector<std::string>{"start 3", "stop 2"}));
  EXPECT_TRUE(record.Has("Main.OnReceiveLanguage(1,1,en)"));
}

TEST_F(Interpretation, AParticipantMissingFromTheTableEndsThePass) {
  Seat({"", "fr", false, {{2, "fr", ""}, {3, "fr", ""}, {4, "fr", ""}, {5, "fr", ""}}, {}});
  Translate().AddTranslateAudio({99, 0, 9, 1});  // not in the table
  // Entries before the missing one are resumed; the ones after keep waiting.
  std::set<uint32_t> before;
  // The expected set is read from the table's own order before the pass, because where 99 falls
  // among the four speakers is not assumed.
  for (const auto& [id, entry] : Translate().GetTranslateAudioMap()) {
    if (id == 99) break;
    before.insert(id);
  }
  action.OnUpdateReceiveAudio();
  EXPECT_EQ(Started(), before);
  EXPECT_EQ(Unpaused(), before);
}

TEST_F(Interpretation, OpeningAudioInAnInterpretedRoomGoesThroughTheLanguageRules) {
  Seat({"", "fr", false, {}, {}});
  Translate().SetTranslateMap({}, true);
  for (const auto& [id, language] : {std::pair<uint32_t, std::string>{2, "fr"}, {3, "en"}}) {
    RoomUserInfo user;
    user.dwUserID = id;
    user.strLanguage = language;
    user.audioChannel.bID = 0;
    container->m_userMgr.AddUser(user);
  }
  // Both channels open, but the listener's language is fr, so just 2 is started. Participant 3
  // still gets an entry, which is why it is counted at the end.
  action.OnUserAudioState(2, 0, 2);
  action.OnUserAudioState(3, 0, 2);
  EXPECT_EQ(Reception(), std::vector<std::string>{"start 2"});
  action.OnHandleTranslateAudio(kListener, 2);  // the local participant: nothing
  action.OnHandleTranslateAudio(3, 1);          // neither 0 nor 2: nothing
  // Closing the channel stops the reception and drops the entry of 2. The entry of 3 stays, since
  // its channel was not closed.
  action.OnUserAudioState(2, 0, 0);
  EXPECT_EQ(Reception(), (std::vector<std::string>{"start 2", "stop 2"}));
  EXPECT_EQ(Translate().GetTranslateAudioMap().count(2), 0u);
  EXPECT_EQ(Translate().GetTranslateAudioMap().count(3), 1u);
}

}  // namespace
