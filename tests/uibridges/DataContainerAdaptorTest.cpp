// The data-container adaptor over the real container on a temporary data folder: the
// start from the bundle's config.xml, the application step, the six camera sets that
// initVideoParam prepares (read back from configData.xml with xmllint), rooms, group
// rooms and room files, and the login cache; no password or token reaches a log.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "clientcommon/meetingcore/CConfDataContainer.h"
#include "clientcommon/meetingcore/ConfConfig.h"
#include "clientcommon/meetingcore/ConfStateController.h"
#include "clientcommon/meetingcore/CoreLog.h"
#include "clientcommon/meetingcore/IConfEventCallback.h"
#include "clientcommon/meetingcore/TranslateEngine.h"
#include "tests/confcontainer/ContainerFixture.h"
#include "tests/support/TempDir.h"
#include "tests/support/TextLogRecorder.h"
#include "tests/support/UiFakes.h"
#include "ui/bridges/adaptors/ConfDataContainerAdaptor.h"
#include "ui/bridges/adaptors/TranslateEngineAdaptor.h"
#include "ui/bridges/adaptors/UserMgrAdaptor.h"
#include "ui/foundation/models/ChatFileRightsObjects.h"
#include "ui/foundation/models/RoomUserObjects.h"
#include "ui/foundation/support/UiLog.h"

namespace datacontainer {

using testsupport::ShellOutput;

// The tests compare the stamp's user and room in the configuration file with these two ids.
constexpr uint32_t kLocal = 4001;
constexpr uint32_t kRoom = 801;
// The three secrets occur nowhere else in the test data, so finding one in a log or a description
// means that it leaked.
const char* const kUserPassword = "uPw-5521-secret";
const char* const kProxyPassword = "pxPw-8810-secret";
const char* const kToken = "tok-3307-secret";

// The string() call gives the text of the first matching node, or nothing if there is none. As
// errors are discarded, a missing node, a missing file and a failed xmllint all read as "". The
// expression and the path stand between single quotes in the shell command, so neither may hold
// one; XPaths writes its literals with double quotes for that reason.
std::string XPath(const std::string& file, const std::string& expr) {
  std::string out = ShellOutput("xmllint --xpath 'string(" + expr + ")' '" + file + "' 2>/dev/null");
  // One newline ends xmllint's output and isn't part of the value.
  if (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

// Several values read in one xmllint run, in order: each run costs a process start, which
// a loaded machine or a sanitizer makes slow. The values hold no '|'.
std::vector<std::string> XPaths(const std::string& file, const std::vector<std::string>& exprs) {
  // The empty first argument lets each step begin with a comma. For A and B the expression is
  // concat("",A,"|",B,"|"), and the output "a|b|" splits into a and b.
  std::string concat = "concat(\"\"";
  for (const std::string& expr : exprs) concat += "," + expr + ",\"|\"";
  const std::string all = XPath(file, concat + ")");
  std::vector<std::string> values;
  size_t start = 0;
  // Each bar closes one value, so an empty node still takes its place as "" and the later values
  // keep their positions.
  for (size_t bar = all.find('|'); bar != std::string::npos; bar = all.find('|', start)) {
    values.push_back(all.substr(start, bar - start));
    start = bar + 1;
  }
  // If xmllint printed nothing there are no bars. Padding to the number of expressions lets
  // callers index the result without a check and fail on a comparison instead of reading past the
  // end.
  values.resize(exprs.size());
  return values;
}

// The fixture wraps the real container in an adaptor but doesn't start it: a test calls
// StartThroughAdaptor, or changes the folder or the environment first to see the start fail. Both
// logs are recorded from before the adaptor exists, so a test can search everything written.
class DataContainerAdaptor : public containertest::ContainerFixture {
 protected:
  void SetUp() override {
    // The base comes first because m_home and m_container are used further down.
    ContainerFixture::SetUp();
    meetingcore::SetCoreLog(&coreLog);
    // The callback captures this, so TearDown has to remove it before the fixture is destroyed.
    SetUiLogCallback([this](const std::string& line) { uiLog.push_back(line); });
    const char* resources = std::getenv("CORVA_UI_RESOURCES");
    // The text is copied because the pointer from getenv may no longer hold once setenv runs. The
    // flag beside it keeps an unset variable apart from one set to an empty text.
    if (resources) m_savedResources = resources;
    m_hadResources = resources != nullptr;
    // The home folder, holding config.xml, is the application bundle.
    setenv("CORVA_UI_RESOURCES", m_home.path().c_str(), 1);
    // The adaptor receives a plain pointer and doesn't own the container, so it must be gone
    // before the container is.
    adaptor = std::make_shared<ConfDataContainerAdaptor>(m_container.get());
    adaptor->str_localDirPath = DataFolder();
  }
  void TearDown() override {
    // The adaptor goes first, while the container it points to is still alive.
    adaptor.reset();
    if (m_hadResources) setenv("CORVA_UI_RESOURCES", m_savedResources.c_str(), 1);
    else unsetenv("CORVA_UI_RESOURCES");
    SetUiLogCallback(nullptr);
    ContainerFixture::TearDown();
    // The recorder stays installed until the base has finished, so lines the container writes
    // during its teardown still have somewhere to go.
    meetingcore::SetCoreLog(nullptr);
  }
  // A failed ASSERT leaves this helper only, not the calling test.
  void StartThroughAdaptor() { ASSERT_TRUE(adaptor->initDataContainer()); }
  // NO, no handle set, no framework and nothing installed in the services.
  void ExpectNoStart() {
    EXPECT_FALSE(adaptor->initDataContainer());
    EXPECT_EQ(adaptor->config, nullptr);
    EXPECT_EQ(adaptor->userMgr, nullptr);
    EXPECT_EQ(m_container->GetComponentFactory(), nullptr);
    EXPECT_EQ(UiServices::meetingDataStore(), nullptr);
  }
  // The configuration is fetched on every call and not stored, so the helper stays right after a
  // release and a new start.
  IConfConfig* Config() { return m_container->GetConfConfig(); }
  std::string ConfigData() {
    std::string path;
    Config()->GetConfigDataFilePath(&path);
    return path;
  }
  // All core lines come first and then all UI lines, so the text is good for searching but not for
  // judging the order of events.
  std::string Logs() {
    std::string all;
    for (const std::string& line : coreLog.Lines()) all += line + "\n";
    for (const std::string& line : uiLog) all += line + "\n";
    return all;
  }

  testsupport::TextLogRecorder coreLog;
  std::vector<std::string> uiLog;
  std::shared_ptr<ConfDataContainerAdaptor> adaptor;

 private:
  std::string m_savedResources;
  bool m_hadResources = false;
};

TEST_F(DataContainerAdaptor, StartsFromTheBundlesConfigXmlAndInstallsItselfInTheServices) {
  StartThroughAdaptor();
  ASSERT_NE(adaptor->config, nullptr);
  ASSERT_NE(adaptor->userMgr, nullptr);
  // The adaptor's handle must wrap the container's own user manager, not one made for the UI.
  EXPECT_EQ(adaptor->userMgr->userMgr(), m_container->GetUserManager());
  EXPECT_EQ(UiServices::languageStore(), adaptor.get());
  EXPECT_EQ(UiServices::meetingDataStore(), adaptor.get());
  // The language set through the service is read back on the adaptor, so both names reach one
  // object.
  UiServices::languageStore()->setAppLanCodeString("zh-Hans");
  EXPECT_EQ(adaptor->str_appLanCodeString(), "zh-Hans");
  auto client = std::make_shared<ClientConfigObj>();
  ASSERT_TRUE(adaptor->config->ReadClientConfig(client.get()));
  // This value comes from the config.xml in the home folder, which shows that the bundle file was
  // read.
  EXPECT_EQ(client->strProductID->utf8(), "corvalink-test");
  // The fixture's pointer is dropped on purpose: the services must answer null afterwards, so they
  // may not keep the adaptor alive or hold on to its address.
  adaptor.reset();
  EXPECT_EQ(UiServices::languageStore(), nullptr);
  EXPECT_EQ(UiServices::meetingDataStore(), nullptr);
}

TEST_F(DataContainerAdaptor, WithoutABundleConfigXmlNothingStarts) {
  testsupport::TempDir empty;
  // SetUp has already pointed the variable at the home folder. Changing it now works because the
  // adaptor looks it up when it starts, not when it is made. TearDown restores the value saved
  // before both changes.
  setenv("CORVA_UI_RESOURCES", empty.path().c_str(), 1);
  ExpectNoStart();
}

// The core refuses a data folder whose name is not UTF-8: the adaptor answers the core.
TEST_F(DataContainerAdaptor, ACoreThatDoesNotStartAnswersNo) {
  // The byte 0xff occurs in no valid UTF-8 text. The bundle's config.xml is still in place, so the
  // refusal comes from the folder name alone.
  adaptor->str_localDirPath = DataFolder() + "/bad-\xff";
  ExpectNoStart();
}

// A second start without a release starts nothing: NO, the first start's handles kept,
// and the running configuration not read again from the bundle.
TEST_F(DataContainerAdaptor, ASecondStartWithoutAReleaseChangesNothing) {
  StartThroughAdaptor();
  const auto config = adaptor->config;
  const auto users = adaptor->userMgr;
  ClientConfig client;
  m_container->GetClientConfig(&client);
  // The change is made in the running configuration. If the second start read the bundle again,
  // the product id would return to the file's value.
  client.strProductID = "changed-while-running";
  Config()->SetClientConfig(client);
  EXPECT_FALSE(adaptor->initDataContainer());
  // These compare pointers, so handles rebuilt with equal contents would fail too.
  EXPECT_EQ(adaptor->config, config);
  EXPECT_EQ(adaptor->userMgr, users);
  EXPECT_EQ(UiServices::meetingDataStore(), adaptor.get());
  m_container->GetClientConfig(&client);
  EXPECT_EQ(client.strProductID, "changed-while-running");
}

// A translation adaptor made before a new start of the container keeps no dangling
// handle on the participant table that start replaced.
TEST_F(DataContainerAdaptor, ATranslationAdaptorOutlivesTheUserTableOfAFormerStart) {
  StartThroughAdaptor();
  TranslateEngineAdaptor translate(nullptr, adaptor->userMgr, nullptr);
  // The weak pointer watches the first handle without keeping it alive, as a shared one here would
  // make the expiry check below meaningless.
  std::weak_ptr<UserMgrAdaptor> first = adaptor->userMgr;
  adaptor->releaseDataContainer();
  StartThroughAdaptor();
  ASSERT_NE(adaptor->userMgr, nullptr);
  // The translation adaptor still exists at this point, so an expired handle shows that it doesn't
  // own the user manager adaptor it was given.
  EXPECT_TRUE(first.expired());
  const uint64_t local = adaptor->userMgr->getLocalUserID();
  // The former table is gone, so this write must neither crash nor land in the new one. The local
  // user of the new start is read back to check the second part.
  translate.writeSetReceiveLanguageWithUserID(local, "en");
  auto user = std::make_shared<RoomUserInfoObj>();
  adaptor->userMgr->getLocalUser(user.get());
  EXPECT_NE(user->strLanguage->utf8(), "en");
}

// The container deletes its translation engine when it is released (and swaps it on
// group-room moves): a translation adaptor held across that reads the current engine,
// never the one that went.
TEST_F(DataContainerAdaptor, ATranslationAdaptorHeldAcrossAReleaseUsesTheCurrentEngine) {
  StartThroughAdaptor();
  // Builds a table with one interpreter, from en to fr. The user id is the only difference between
  // the two engines' tables, so it tells which one answered.
  const auto interpreting = [](uint32_t userId) {
    auto table = std::make_shared<TranslateTable>();
    TranslateLanguageInfo channel;
    channel.strSrcCode = "en";
    channel.strDstCode = "fr";
    table->emplace(userId, channel);
    return table;
  };
  m_container->UpdateTranslateInfo(interpreting(4002), true);
  // The getter captures this plain pointer. The fixture keeps the container until TearDown, which
  // outlasts the adaptor declared in the test.
  CConfDataContainer* container = m_container.get();
  // The adaptor gets a function and not an engine pointer, so each query finds the engine the
  // container has at that moment.
  TranslateEngineAdaptor translate([container] { return container->GetTranslateEngine(); }, adaptor->userMgr,
                                   nullptr);
  ASSERT_NE(translate.translateEngine(), nullptr);
  EXPECT_TRUE(translate.isTranslateUser(4002));
  adaptor->releaseDataContainer();
  ASSERT_EQ(m_container->GetTranslateEngine(), nullptr);
  EXPECT_EQ(translate.translateEngine(), nullptr);
  EXPECT_FALSE(translate.isTranslateUser(4002));
  EXPECT_FALSE(translate.isTranslateEngineeCompleted());
  // Without an engine the map is null but the language list is an empty list, so callers must
  // check the first and may count the second directly.
  EXPECT_EQ(translate.getTranslateMap(), nullptr);
  EXPECT_EQ(translate.getTranslateLanguageList()->count(), 0u);
  // The next start's engine is the one answered.
  StartThroughAdaptor();
  m_container->UpdateTranslateInfo(interpreting(4003), true);
  // User 4002 was known only to the released engine; a true here would mean that its table had
  // survived.
  EXPECT_FALSE(translate.isTranslateUser(4002));
  EXPECT_TRUE(translate.isTranslateUser(4003));
}

TEST_F(DataContainerAdaptor, TheAppStepFollowsTheConferenceState) {
  StartThroughAdaptor();
  // States 2, 3, 5 and 6 map to steps 1 to 4 in that order, and the other listed states give 0.
  // The step isn't a running count: state 4 lies between two working states and still answers 0.
  const struct {
    int state;
    int64_t step;
  } cases[] = {{0, 0}, {2, 1}, {3, 2}, {4, 0}, {5, 3}, {6, 4}, {8, 0}, {9, 0}};
  for (const auto& c : cases) {
    m_container->GetConfStateController()->SetCurState(ConfStateType(c.state));
    EXPECT_EQ(adaptor->getAppStep(), c.step) << "state " << c.state;
  }
  // The container is left in the idle state before the fixture takes it down.
  m_container->GetConfStateController()->SetCurState(CONF_STATE_NONE);
}

// What one initVideoParam case sets up, and the camera set it must leave in all six.
struct VideoCase {
  const char* name;
  // A case names only what differs from these defaults, and designated initializers have to follow
  // the order of declaration. By default the stamp doesn't match, so the sets are prepared anew.
  bool stampMatches = false;
  bool serverSetting = false;
  int32_t serverWidth = 0, serverHeight = 0, serverKbps = 0;
  uint32_t maxWidth = 1280, maxHeight = 720, maxKbps = 512, maxFrameRate = 15;
  bool dualDisplay = false;
  uint32_t videoBroadcasters = 2;
  bool portrait = false;
  bool svc = false;
  // With svc on, zeros here mean that the server names no size or rate, and the room's limits
  // apply.
  uint32_t svcWidth = 0, svcHeight = 0, svcFrameRate = 0;
  // Expected in every one of the six sets.
  int width, height, frameRate, bitrate, mode, encoder;
};

// Adds a started container with a local user and a room, the two things the stored stamp is
// compared with. A case then runs Prepare, initVideoParam and ExpectSets, in that order.
class InitVideoParam : public DataContainerAdaptor {
 protected:
  void SetUp() override {
    DataContainerAdaptor::SetUp();
    StartThroughAdaptor();
    RoomUserInfo local;
    local.dwUserID = kLocal;
    local.strNickName = "alice";
    m_container->GetUserManager()->SetLocalUserID(kLocal);
    m_container->GetUserManager()->AddUser(local);
    RoomInfo room;
    room.dwRoomID = kRoom;
    m_container->SetRoomInfo(room);
  }
  // Six stored sets that no rule below produces.
  void SeedSets() {
    // Every case starts from these values again, since the sets stay in the file from one case to
    // the next. An expected 111000, mode 3 or encoder 9 therefore means that the field was left
    // alone.
    for (uint8_t id = 0; id < 6; ++id) {
      VideoParam seed;
      seed.nWidth = 352;
      seed.nHeigth = 288;
      seed.nFrameRate = 7;
      seed.nBitrate = 111000;
      seed.nEncoderMode = 3;
      seed.nEncoderID = 9;
      Config()->WriteVideoParam(seed, id);
    }
  }
  void Prepare(const VideoCase& c) {
    SeedSets();
    // The running configuration is read first and changed in part, so fields not named here keep
    // their values from config.xml.
    ClientConfig client;
    Config()->GetClientConfig(&client);
    client.config.dwVideoWidth = c.maxWidth;
    client.config.dwVideoHeight = c.maxHeight;
    // The limits and the server's bit rate are in kbit/s, while the stored sets hold bit/s: 400
    // here is 400000 there.
    client.config.dwVideoBitrate = c.maxKbps;
    client.config.dwVideoFrameRate = c.maxFrameRate;
    client.config.bEnableDualDisp = c.dualDisplay ? 1 : 0;
    client.config.dwVideoBrdCount = c.videoBroadcasters;
    client.bCameraVerticalMode = c.portrait ? 1 : 0;
    Config()->SetClientConfig(client);
    RoomAVSetting server;
    server.bUseSetting = c.serverSetting ? 1 : 0;
    // The codec shows up as encoder 4 in the sets made from the server's settings; the defaults
    // use 3.
    server.nVideoCodec = 4;
    server.nVideoQuality = 55;
    server.nVideoWidth = c.serverWidth;
    server.nVideoHeight = c.serverHeight;
    server.nVideoBitrate = c.serverKbps;
    m_container->SetRoomAVSetting(server);
    UserLastConfigInfo stamp;
    // Only the user decides whether the stamp matches, as the room is the current one in both
    // cases. User 17 is not the local user, so the sets count as prepared for somebody else.
    stamp.UserID = c.stampMatches ? kLocal : 17;
    stamp.RoomID = kRoom;
    stamp.LastTime = "2026-12-01 09:30:00";
    Config()->WriteUserLastConfigInfo(stamp);
    // The fake outlives the single case, so all four fields are written each time and no SVC value
    // stays behind from the case before.
    front.svcServer = c.svc;
    front.svcMaxWidth = c.svcWidth;
    front.svcMaxHeight = c.svcHeight;
    front.svcMaxFrameRate = c.svcFrameRate;
  }
  // The six sets, and with `stamp` the stamp too, from one reading of the file.
  void ExpectSets(const VideoCase& c, bool stamp = false) {
    // One set is compared as a single text, such as "640 480 15 395000 2 3", so a failure shows
    // all six values together.
    const std::string expected = std::to_string(c.width) + " " + std::to_string(c.height) + " " +
                                 std::to_string(c.frameRate) + " " + std::to_string(c.bitrate) + " " +
                                 std::to_string(c.mode) + " " + std::to_string(c.encoder);
    std::vector<std::string> exprs;
    for (int id = 0; id < 6; ++id) {
      const std::string set = "//Video" + std::to_string(id) + "/";
      // Width, height, frame rate, bit rate, encoder mode and encoder of one set.
      exprs.push_back("concat(" + set + "VideoWidth,\" \"," + set + "VideoHeight,\" \"," + set + "FrameRate,\" \"," +
                      set + "Bitrate,\" \"," + set + "EncoderMode,\" \"," + set + "VideoEncoder)");
    }
    // The stamp's three expressions follow the six sets, which is why they are read at positions 6
    // to 8 below.
    if (stamp) {
      exprs.push_back("//UserLastConfigInfo/UserID");
      exprs.push_back("//UserLastConfigInfo/RoomID");
      exprs.push_back("//UserLastConfigInfo/LastTime");
    }
    const std::vector<std::string> values = XPaths(ConfigData(), exprs);
    for (int id = 0; id < 6; ++id) EXPECT_EQ(values[id], expected) << "//Video" << id << "/";
    if (stamp) {
      // The stamp names the user and the room; its time stays.
      EXPECT_EQ(values[6], std::to_string(kLocal));
      EXPECT_EQ(values[7], std::to_string(kRoom));
      EXPECT_EQ(values[8], "2026-12-01 09:30:00");
    }
  }
  testsupport::FakeFrontServices front;
};

TEST_F(InitVideoParam, PreparesTheSixCameraSetsByTheStampTheServerAndTheLimits) {
  std::vector<VideoCase> cases;
  // The lambda's parameter type lets each case be written as a bare braced list with designated
  // initializers.
  auto add = [&cases](VideoCase c) { cases.push_back(c); };
  // The stamp matches: the stored sets stay.
  add({.name = "stamp matches", .stampMatches = true, .serverSetting = true, .serverWidth = 1280, .serverHeight = 720,
       .serverKbps = 400, .width = 352, .height = 288, .frameRate = 7, .bitrate = 111000, .mode = 3, .encoder = 9});
  // The server's settings, capped by the room's limits; the row's frame rate.
  add({.name = "server 1280x720 capped at 640x480", .serverSetting = true, .serverWidth = 1280, .serverHeight = 720,
       .serverKbps = 400, .maxWidth = 640, .maxHeight = 480, .width = 640, .height = 480, .frameRate = 10,
       .bitrate = 400000, .mode = 1, .encoder = 4});
  // This case and the next lie on either side of the change of mode: 127 gives mode 2 and 128
  // gives mode 1. The room's limit is 128, so neither rate is capped.
  add({.name = "server 127 kbit/s gives mode 2", .serverSetting = true, .serverWidth = 640, .serverHeight = 480,
       .serverKbps = 127, .maxKbps = 128, .width = 640, .height = 480, .frameRate = 10, .bitrate = 127000, .mode = 2,
       .encoder = 4});
  add({.name = "server 128 kbit/s gives mode 1", .serverSetting = true, .serverWidth = 640, .serverHeight = 480,
       .serverKbps = 128, .maxKbps = 128, .width = 640, .height = 480, .frameRate = 10, .bitrate = 128000, .mode = 1,
       .encoder = 4});
  // The smaller of 900 and 300 is taken, and 300 kbit/s is stored as 300000.
  add({.name = "server bit rate capped by the room", .serverSetting = true, .serverWidth = 640, .serverHeight = 480,
       .serverKbps = 900, .maxKbps = 300, .width = 640, .height = 480, .frameRate = 10, .bitrate = 300000, .mode = 1,
       .encoder = 4});
  // Both rates are far above the usual ones, so the limit doesn't help: 3,000,000 kbit/s is
  // 3,000,000,000 bit/s, more than a signed 32-bit number holds. The stored value stops at
  // 2147483647 instead of wrapping to a negative one.
  add({.name = "a bit rate past 32 bits is capped", .serverSetting = true, .serverWidth = 640, .serverHeight = 480,
       .serverKbps = 3000000, .maxKbps = 4000000, .width = 640, .height = 480, .frameRate = 10,
       .bitrate = 2147483647, .mode = 1, .encoder = 4});
  // With the server's settings the frame rate comes from the row: 15 in row 1, against 10 in the
  // cases above without dual display.
  add({.name = "server, row 1 by dual display", .serverSetting = true, .serverWidth = 640, .serverHeight = 480,
       .serverKbps = 400, .dualDisplay = true, .width = 640, .height = 480, .frameRate = 15, .bitrate = 400000,
       .mode = 1, .encoder = 4});
  // Without the server's settings: the defaults, the size capped by the row and limits.
  add({.name = "defaults, row 1 by dual display", .dualDisplay = true, .width = 640, .height = 480, .frameRate = 15,
       .bitrate = 395000, .mode = 2, .encoder = 3});
  // Two broadcasters, the default of the table, stay in row 0; the third one moves the choice to
  // row 1 without dual display.
  add({.name = "defaults, row 1 by three broadcasters", .videoBroadcasters = 3, .width = 640, .height = 480,
       .frameRate = 15, .bitrate = 395000, .mode = 2, .encoder = 3});
  // Row 0 gave 10 frames with the server's settings and the defaults keep 15, so without those
  // settings the frame rate isn't the row's.
  add({.name = "defaults, row 0", .width = 640, .height = 480, .frameRate = 15, .bitrate = 395000, .mode = 2,
       .encoder = 3});
  // 320 wide snaps to the smallest default size.
  add({.name = "defaults capped at 320 wide", .maxWidth = 320, .maxHeight = 240, .width = 352, .height = 288,
       .frameRate = 15, .bitrate = 395000, .mode = 2, .encoder = 3});
  // The size is chosen as for landscape and then turned: 640x480 becomes 480x640, with the rates
  // unchanged.
  add({.name = "portrait", .portrait = true, .width = 480, .height = 640, .frameRate = 15, .bitrate = 395000,
       .mode = 2, .encoder = 3});
  // An SVC server re-caps the sets, the stamp matching or not.
  add({.name = "svc 0 takes the limits", .stampMatches = true, .svc = true, .width = 1280, .height = 720,
       .frameRate = 15, .bitrate = 111000, .mode = 3, .encoder = 9});
  // 960x540 at 12 frames is below 1280x720 at 15 in each value, so the server's numbers are taken
  // as they are.
  add({.name = "svc inside the limits", .stampMatches = true, .svc = true, .svcWidth = 960, .svcHeight = 540,
       .svcFrameRate = 12, .width = 960, .height = 540, .frameRate = 12, .bitrate = 111000, .mode = 3, .encoder = 9});
  // Each value is cut by itself: 1920 to 1280, 1080 to 720 and 30 to 15. Bit rate, mode and
  // encoder stay as seeded, so this step touches only the size and the frame rate.
  add({.name = "svc above the limits", .stampMatches = true, .svc = true, .svcWidth = 1920, .svcHeight = 1080,
       .svcFrameRate = 30, .width = 1280, .height = 720, .frameRate = 15, .bitrate = 111000, .mode = 3,
       .encoder = 9});
  for (const VideoCase& c : cases) {
    SCOPED_TRACE(c.name);
    // All cases share one container, and each initVideoParam leaves a matching stamp behind.
    // Prepare must write the stamp again, or the next case would find its sets already prepared.
    Prepare(c);
    adaptor->initVideoParam();
    ExpectSets(c, /*stamp=*/true);
  }
}

TEST_F(InitVideoParam, ASecondCallInTheSameRoomForTheSameUserLeavesTheSets) {
  VideoCase first{.name = "defaults", .width = 640, .height = 480, .frameRate = 15, .bitrate = 395000, .mode = 2,
                  .encoder = 3};
  Prepare(first);
  // The stamp named user 17 until now. This call prepares the sets and stamps them with the local
  // user and the room, which is what makes the second call leave them.
  adaptor->initVideoParam();
  ExpectSets(first);
  // Sets changed since are what a second call must keep.
  VideoParam changed;
  // Only size and frame rate are set to new values. The bit rate, mode and encoder expected below
  // equal those of the first call, so these three fields are what tell a kept set from one
  // prepared again.
  changed.nWidth = 320;
  changed.nHeigth = 240;
  changed.nFrameRate = 5;
  for (uint8_t id = 0; id < 6; ++id) Config()->WriteVideoParam(changed, id);
  adaptor->initVideoParam();
  ExpectSets({.name = "kept", .width = 320, .height = 240, .frameRate = 5, .bitrate = 395000, .mode = 2,
              .encoder = 3});
}

TEST_F(DataContainerAdaptor, RoomsGroupRoomsAndRoomFiles) {
  StartThroughAdaptor();
  // An element that is no room does not convert; the others are kept in order.
  auto rooms = NSMutableArray::make();
  auto blue = std::make_shared<RoomInfoObj>();
  blue->dwRoomID = 11;
  blue->strRoomName->setString("Blue");
  rooms->addObject(blue);
  // The array can hold any object, so a string stands in the middle: it must be skipped without
  // stopping the loop, or the green room behind it would be lost.
  rooms->addObject(NSString::from("not a room"));
  auto green = std::make_shared<RoomInfoObj>();
  green->dwRoomID = 12;
  rooms->addObject(green);
  adaptor->addRoomListInfo(rooms.get());
  EXPECT_EQ(m_container->GetRoomListCount(), 2u);

  // Group rooms: an empty deletion list changes nothing; the found record is copied out.
  auto group = std::make_shared<GroupRoomInfoObj>();
  group->dwRoomID = 31;
  group->dwMaxUserCount = 9;
  group->strTheme->setString("Breakout");
  // The temporary array lives until the end of this statement, so its pointer is good for the
  // length of the call only.
  adaptor->addGroupRoom(NSArray::with({group}).get());
  // An empty list must not be read as "delete all"; room 31 is looked up right after it.
  adaptor->delGroupRoom(NSArray::with({}).get());
  auto found = std::make_shared<GroupRoomInfoObj>();
  EXPECT_TRUE(adaptor->getGroupRoomInfo(31, found.get()));
  EXPECT_EQ(found->dwRoomID, 31u);
  EXPECT_EQ(found->dwMaxUserCount, 9u);
  EXPECT_EQ(found->strTheme->utf8(), "Breakout");
  auto missing = std::make_shared<GroupRoomInfoObj>();
  EXPECT_FALSE(adaptor->getGroupRoomInfo(32, missing.get()));
  // A lookup that finds nothing answers false and leaves the caller's object as it was made.
  EXPECT_EQ(missing->dwRoomID, 0u);
  // Deletion takes room ids boxed as numbers, while addGroupRoom takes the room objects.
  adaptor->delGroupRoom(NSArray::with({NSNumber::numberWithInteger(31)}).get());
  EXPECT_FALSE(adaptor->getGroupRoomInfo(31, found.get()));

  // The root folder: none of type 4, then the first of two.
  EXPECT_EQ(adaptor->rootGuid(), nullptr);
  auto file = [](uint8_t last, uint16_t type) {
    // The braces zero the whole record, so the files differ only in the type and in the last GUID
    // byte, which tells their texts apart.
    WFILELISTITEM item{};
    item.guidFile.Data4[7] = last;
    item.wFileType = type;
    return item;
  };
  m_container->AddRoomFile(file(1, 1));
  // A file is present now, but of type 1, so there is still no root and the answer stays null
  // instead of an empty text.
  EXPECT_EQ(adaptor->rootGuid(), nullptr);
  m_container->AddRoomFile(file(2, 4));
  m_container->AddRoomFile(file(3, 4));
  auto files = NSMutableArray::make();
  adaptor->getRooFilemList(files.get());
  ASSERT_EQ(files->count(), 3u);
  auto root = adaptor->rootGuid();
  ASSERT_NE(root, nullptr);
  // The list keeps the order of adding: position 0 holds type 1, and positions 1 and 2 hold type
  // 4. The root is the first match, so a later folder of type 4 doesn't take its place.
  EXPECT_EQ(root->utf8(), ns_cast<FileListItemObj>(files->objectAtIndex(1))->guidFile->utf8());
  EXPECT_NE(root->utf8(), ns_cast<FileListItemObj>(files->objectAtIndex(2))->guidFile->utf8());
}

TEST_F(DataContainerAdaptor, TheLoginCacheRoundTripsAndIsSavedInBothSections) {
  StartThroughAdaptor();
  auto login = std::make_shared<LoginParamObj>();
  login->strLastUserName->setString("alice");
  login->strUserPassword->setString(kUserPassword);
  login->token->setString(kToken);
  login->strLoginAddrLink->setString("TCP:127.0.0.1:1089;");
  login->nUserLoginType = 2;
  login->dwLoginRoomID = 801;
  adaptor->setLoginParamToCache(login.get());
  auto network = std::make_shared<NetworkParamObj>();
  network->bUserProxy = 1;
  network->Proxy->nProxyType = 2;
  network->Proxy->strProxyIP->setString("127.0.0.9");
  network->Proxy->wProxyPort = 3128;
  network->Proxy->strUserName->setString("proxy-user");
  network->Proxy->strPassword->setString(kProxyPassword);
  network->dwMTU = 1400;
  adaptor->setLoginNetworkParamToCache(network.get());

  auto loginBack = std::make_shared<LoginParamObj>();
  adaptor->getLoginParamFromCache(loginBack.get());
  EXPECT_EQ(loginBack->strLastUserName->utf8(), "alice");
  // The cache gives back the real password, not a masked one; hiding it is the task of
  // description() and of the logs.
  EXPECT_EQ(loginBack->strUserPassword->utf8(), kUserPassword);
  EXPECT_EQ(loginBack->nUserLoginType, 2);
  EXPECT_EQ(loginBack->dwLoginRoomID, 801u);
  auto networkBack = std::make_shared<NetworkParamObj>();
  adaptor->getNetworkParamFromCache(networkBack.get());
  EXPECT_EQ(networkBack->Proxy->strProxyIP->utf8(), "127.0.0.9");
  EXPECT_EQ(networkBack->Proxy->wProxyPort, 3128);
  EXPECT_EQ(networkBack->Proxy->strPassword->utf8(), kProxyPassword);
  EXPECT_EQ(networkBack->dwMTU, 1400u);

  // One call writes both the login and the network cache, so both setters have to run before it.
  adaptor->saveLoginInfoCacheToConfigOnLoginAction();
  const std::string file = ConfigData();
  EXPECT_EQ(XPath(file, "//Login/LastUserName"), "alice");
  EXPECT_EQ(XPath(file, "//Network/ProxyAddr"), "127.0.0.9");
  EXPECT_EQ(XPath(file, "//Network/MTU"), "1400");
  // The descriptions that may reach a log hide the secrets.
  for (const std::string& text : {login->description(), network->description()}) {
    EXPECT_EQ(text.find(kUserPassword), std::string::npos);
    EXPECT_EQ(text.find(kProxyPassword), std::string::npos);
    EXPECT_EQ(text.find(kToken), std::string::npos);
  }
  // The logs are collected last, so they cover the caching, the reading back and the saving.
  const std::string logs = Logs();
  // With no lines at all the search below would pass without proving anything.
  EXPECT_FALSE(logs.empty());
  for (const char* secret : {kUserPassword, kProxyPassword, kToken})
    EXPECT_EQ(logs.find(secret), std::string::npos) << secret;
}

TEST_F(DataContainerAdaptor, AJoinsLoginParametersComeFromTheStoredOnesWithTheJoinsFields) {
  StartThroughAdaptor();
  auto stored = std::make_shared<LoginParamObj>();
  stored->strLastUserName->setString("bob");
  stored->strRoomPassword->setString("old");
  // The parameters go to the stored configuration and not to the login cache, since that is where
  // the join starts from.
  ASSERT_TRUE(adaptor->config->WriteLoginParam(stored.get()));
  JoinLoginFields fields;
  // The room password is left out of the join's fields. The result must hold "" and not "old", so
  // an unset field still replaces the stored one and no password of a former room is reused.
  fields.nJoinType = 1;
  // The service hands out a more general type, hence the cast. It gives null for any other object,
  // and the ASSERT stops the test before the fields are read.
  auto login = std::dynamic_pointer_cast<LoginParamObj>(UiServices::meetingDataStore()->loginParamForJoin(fields));
  ASSERT_NE(login, nullptr);
  EXPECT_EQ(login->strLastUserName->utf8(), "bob");
  EXPECT_EQ(login->strRoomPassword->utf8(), "");
  EXPECT_EQ(login->nUserLoginType, 1);
  EXPECT_EQ(login->nJoinType, 1);
  auto room = std::make_shared<RoomInfoObj>();
  room->dwRoomID = 77;
  // The room is set through the service and read from the container, which shows that the adaptor
  // passes it on to the core.
  UiServices::meetingDataStore()->setCurrentRoomInfo(room);
  RoomInfo current;
  m_container->GetRoomInfo(&current);
  EXPECT_EQ(current.dwRoomID, 77u);
}

}  // namespace datacontainer
