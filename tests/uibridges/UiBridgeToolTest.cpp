// uibridge in a process of its own.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/FakeHttpServer.h"
#include "tests/support/PulseSoundServer.h"
#include "tests/support/TempDir.h"
#include "tests/support/XvfbServer.h"
#include "ui/bridges/objects/FeatureConfigCondition.h"

TEST(UiBridgeTool, ObjectsPrintsEveryClassWithItsProperties) {
  const std::string out = testsupport::ShellOutput(std::string(UIBRIDGE_PATH) + " objects");
  for (const ValueObjectClass& type : ModelClasses()) {
    const auto object = type.make();
    const std::string head = std::string(type.name) + " {\n";
    const size_t at = out.find(head);
    ASSERT_NE(at, std::string::npos) << type.name;
    EXPECT_NE(out.find(std::string(object->propertyTable().front().name) + " = ", at), std::string::npos);
  }
  EXPECT_NE(out.find("FeatureConfigCondition {\n  property = \"\";\n  value = \"\";\n}"), std::string::npos);
  EXPECT_NE(out.find("  layoutMode = 1;\n"), std::string::npos);
  EXPECT_NE(out.find("  rcView = NSRect: {{0, 0}, {0, 0}};\n"), std::string::npos);
  EXPECT_NE(out.find("  vclMgr = VideoChannelMgrAdaptor(no manager);\n"), std::string::npos);
  EXPECT_EQ(testsupport::Shell(std::string(UIBRIDGE_PATH) + " nothing 2>/dev/null"), 2);
}

namespace {

// Commands written by python3's ElementTree in the forms the core reads: the room's chat
// notice (6612), its layout notice (6613) and a vote started by another participant
// (6700 carrying 6739). The notices carry the fields of the requests they announce; ids
// print as signed 32-bit numbers, so the live user 4,294,967,295 reads -1.
const char kCommandWriter[] = R"PY(
import sys
import xml.etree.ElementTree as ET

def cmd(cid):
    return ET.Element('cmd', id=str(cid))

def val(parent, name, value):
    ET.SubElement(parent, name, val=str(value))

def group(parent, name):
    return ET.SubElement(parent, name)

def write(element, path):
    with open(path, 'w', encoding='utf-8') as out:
        out.write(ET.tostring(element, encoding='unicode'))

chat = cmd(6612)
for name, value in [('SrcUserID', 7), ('DstUserID', 8), ('Color', 65280),
                    ('Text', 'hello <b> & \u4f1a\u8bae \U0001F600')]:
    val(chat, name, value)
ET.SubElement(chat, 'Font', Name='Noto Sans', Width='6', Height='-14', Weight='400', Underline='1',
              StrikeOut='0', CharSet='134', Italic='1')
for name, value in [('SrcUserType', 2), ('SrcLiveUserId', -1), ('SrcLiveUserName', 'Zo\u00eb \u674e'),
                    ('DstUserType', 1), ('DstLiveUserId', 80)]:
    val(chat, name, value)
write(chat, sys.argv[1] + '/chat.xml')

wnd = cmd(6613)
for name, value in [('Mode', 2), ('Full', 1), ('DataActive', 3), ('VideoRelayID', 3), ('FullVideoID', 70),
                    ('FullVideoMediaID', 1), ('ValidFullMode', 1)]:
    val(wnd, name, value)
for user, media, pos in [(70, 1, 0), (71, 0, 1)]:
    video = group(wnd, 'Video')
    val(video, 'UserID', user); val(video, 'MediaID', media); val(video, 'Pos', pos)
v3 = group(wnd, 'V3')
val(v3, 'ScreenID', 0); val(v3, 'LayoutMode', 2)
full = group(v3, 'FullArea')
val(full, 'Style', 3); val(full, 'UserData', 2); val(full, 'ID', 1)
for name, value in [('FullDataType', 6), ('FullDataID', 70), ('FullUserData', 1), ('ValidFullMode', 1)]:
    val(v3, name, value)
for area_id, style, user_data, blocks in [(1, 1, 0, [(0, 55, 3, 0)]), (2, 2, 9, [(0, 70, 6, 1), (1, 71, 6, 0)])]:
    area = group(v3, 'DataArea')
    val(area, 'ID', area_id); val(area, 'ScreenID', 0); val(area, 'Style', style); val(area, 'UserData', user_data)
    for pos, data, kind, extra in blocks:
        item = group(area, 'Item')
        val(item, 'Pos', pos); val(item, 'Data', data); val(item, 'Type', kind); val(item, 'UserData', extra)
write(wnd, sys.argv[1] + '/wndstate.xml')

vote = cmd(6700)
val(vote, 'SrcUserID', 7)
users = group(vote, 'DstUserList')
val(users, 'UserID', 8); val(users, 'UserID', 9)
msg = ET.SubElement(vote, 'msg', id='6739')
for name, value in [('ID', 12345), ('Creator', 7), ('Name', 'Lunch \u5348\u996d'), ('Desc', 'Choose "one"'),
                    ('Dura', 60), ('Remem', 1)]:
    val(msg, name, value)
for kind, content, options in [(1, 'Where?', ['Here', 'There \U0001F35C']), (2, 'When?', ['Noon'])]:
    item = group(msg, 'Item')
    val(item, 'Type', kind); val(item, 'Cont', content)
    for text in options:
        val(group(item, 'Opt'), 'Text', text)
write(vote, sys.argv[1] + '/vote.xml')
)PY";

std::string C14n(const std::string& path) {
  return testsupport::ShellOutput("xmllint --c14n " + path);
}

}  // namespace

// Read by the core's reader, converted to the object and back, written by the core's
// writer: the command comes out as it went in. The notices (6612, 6613) announce the
// requests the writer makes (6512, 6513), so their ids are compared as the requests'.
TEST(UiBridgeTool, RoundTripWritesTheCommandItRead) {
  testsupport::TempDir dir;
  testsupport::WriteFile(dir / "writer.py", kCommandWriter);
  ASSERT_EQ(testsupport::Shell("python3 " + dir / "writer.py" + " " + dir.path()), 0);
  const struct {
    const char* kind;
    const char* noticeId;
    const char* requestId;
    const char* printed;  // a line of the object's description
  } cases[] = {
      {"chat", "6612", "6512", "  user_id = 4294967295;\n"},
      {"wndstate", "6613", "6513", "  layoutMode = 2;\n"},
      {"vote", "6739", "6739", "  name = \"Lunch \xE5\x8D\x88\xE9\xA5\xAD\";\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    const std::string in = dir / (std::string(c.kind) + ".xml");
    const std::string out = testsupport::ShellOutput(std::string(UIBRIDGE_PATH) + " roundtrip " + c.kind + " " + in);
    EXPECT_NE(out.find(c.printed), std::string::npos) << out;
    const size_t at = out.find("command: ");
    ASSERT_NE(at, std::string::npos) << out;
    std::string written = out.substr(at + 9);
    written = written.substr(0, written.find('\n'));
    std::string expected = testsupport::ReadFile(in);
    const std::string from = std::string("id=\"") + c.noticeId + "\"";
    expected.replace(expected.find(from), from.size(), std::string("id=\"") + c.requestId + "\"");
    testsupport::WriteFile(dir / "expected.xml", expected);
    testsupport::WriteFile(dir / "written.xml", written);
    const std::string want = C14n(dir / "expected.xml");
    ASSERT_FALSE(want.empty());
    EXPECT_EQ(C14n(dir / "written.xml"), want);
  }
}

TEST(UiBridgeTool, RoundTripAnswersOneForACommandWithoutTheRecord) {
  testsupport::TempDir dir;
  testsupport::WriteFile(dir / "other.xml", "<cmd id=\"6612\"><Text val=\"no users\"/></cmd>");
  EXPECT_EQ(testsupport::Shell(std::string(UIBRIDGE_PATH) + " roundtrip chat " + dir / "other.xml" + " 2>/dev/null"), 1);
  EXPECT_EQ(testsupport::Shell(std::string(UIBRIDGE_PATH) + " roundtrip chat " + dir / "missing.xml" + " 2>/dev/null"), 2);
  // A kind the tool does not know is a usage error, not a command without the record.
  EXPECT_EQ(testsupport::Shell(std::string(UIBRIDGE_PATH) + " roundtrip chats " + dir / "other.xml" + " 2>/dev/null"), 2);
}

// Every kind finds its record in the command the core reads and prints its object.
TEST(UiBridgeTool, RoundTripPrintsTheObjectOfEveryKind) {
  testsupport::TempDir dir;
  const struct {
    const char* kind;
    const char* command;
    const char* printed;
  } cases[] = {
      {"user",
       "<cmd id=\"6609\"><UserID val=\"7\"/><Info><Sex val=\"1\"/><DisplayName val=\"Li Lei\"/></Info></cmd>",
       "  strNickName = \"Li Lei\";\n"},
      {"room",
       "<cmd id=\"30005\"><Result val=\"0\"/><RoomNodeID val=\"n1\"/><RoomID val=\"812\"/><Server><SrvAddr "
       "val=\"TCP:127.0.0.1:1\"/><SrvName val=\"A\"/></Server></cmd>",
       "  strSrvAddr = \"TCP:127.0.0.1:1\";\n"},
      {"poll",
       "<cmd id=\"6633\"><VideoPolling val=\"3\"><Operation val=\"1\"/><CurrentUserID val=\"70\"/></VideoPolling>"
       "</cmd>",
       "  current_user = 70;\n"},
      {"translate",
       "<cmd id=\"6641\"><Language><UserID val=\"9\"/><SrcCode val=\"zh\"/><DstCode val=\"en\"/></Language></cmd>",
       "    lan_code = \"zh\";\n"},
      {"remoteparam",
       "<cmd id=\"6700\"><SrcUserID val=\"7\"/><DstUserID val=\"8\"/><msg id=\"6720\"><MaxVideoWidth val=\"1920\"/>"
       "<paramitem><CapDevice val=\"Cam\"/></paramitem></msg></cmd>",
       "  nMaxVideoWidth = 1920;\n"},
  };
  for (const auto& c : cases) {
    const std::string path = dir / (std::string(c.kind) + ".xml");
    testsupport::WriteFile(path, c.command);
    const std::string out = testsupport::ShellOutput(std::string(UIBRIDGE_PATH) + " roundtrip " + c.kind + " " + path);
    EXPECT_NE(out.find(c.printed), std::string::npos) << c.kind << ":\n" << out;
  }
}

namespace {

std::string ToolXPath(const std::string& file, const std::string& expr) {
  std::string out = testsupport::ShellOutput("xmllint --xpath 'string(" + expr + ")' '" + file + "' 2>/dev/null");
  if (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

}  // namespace

TEST(UiBridgeTool, ConfigSetReachesTheFileAndTheCoresOwnReading) {
  testsupport::TempDir home;
  testsupport::WriteFile(home / "config.xml",
                         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root>\n<Version>3.16.0.0</Version>\n"
                         "<DefaultServerList><Server>127.0.0.1:1089</Server></DefaultServerList>\n</root>\n");
  const std::string env = "CORVALINK_HOME='" + home.path() + "' ";
  const std::string files = " --config '" + (home / "config.xml") + "' --data '" + (home / "data") + "' ";
  // The secret never reaches the command line: it comes from standard input.
  EXPECT_EQ(testsupport::Shell(env + UIBRIDGE_PATH + " config" + files +
                               "set network Proxy.strPassword=on-the-command-line 2>/dev/null"),
            1);
  EXPECT_EQ(testsupport::ReadFile(home / "data/configData.xml").find("on-the-command-line"), std::string::npos);
  testsupport::WriteFile(home / "secrets", "tool-pw-secret\nlogin-pw-secret\n");
  const std::string set = testsupport::ShellOutput(
      env + UIBRIDGE_PATH + " config" + files +
      "set network Proxy.strUserName=alice Proxy.strPassword=- Proxy.wProxyPort=3128 dwMTU=1400 < '" +
      (home / "secrets") + "'");
  EXPECT_NE(set.find("wProxyPort = 3128;"), std::string::npos) << set;
  EXPECT_NE(set.find("strPassword = <hidden>;"), std::string::npos) << set;
  EXPECT_EQ(set.find("tool-pw-secret"), std::string::npos);

  const std::string data = home / "data/configData.xml";
  EXPECT_EQ(ToolXPath(data, "//Network/ProxyPort"), "3128");
  EXPECT_EQ(ToolXPath(data, "//Network/ProxyUserName"), "alice");
  EXPECT_EQ(ToolXPath(data, "//Network/MTU"), "1400");

  const std::string show = testsupport::ShellOutput(env + CORECLI_PATH + " config show" + files + " 2>/dev/null");
  EXPECT_NE(show.find("\"wProxyPort\":3128"), std::string::npos) << show;
  EXPECT_NE(show.find("\"dwMTU\":1400"), std::string::npos);

  EXPECT_EQ(show.find("tool-pw-secret"), std::string::npos);
  EXPECT_EQ(ToolXPath(data, "//Network/ProxyUserPassword"), "tool-pw-secret");

  // Two secrets take one line each, in the order given.
  EXPECT_EQ(testsupport::Shell("printf 'room-pw\\nuser-pw\\n' | " + env + UIBRIDGE_PATH + " config" + files +
                               "set login bSaveUserPassword=1 strRoomPassword=- strUserPassword=- >/dev/null"),
            0);
  EXPECT_EQ(ToolXPath(data, "//Login/UserPwd"), "user-pw");
  // A secret asked for with nothing on standard input writes nothing.
  EXPECT_EQ(testsupport::Shell(env + UIBRIDGE_PATH + " config" + files +
                               "set login strUserPassword=- </dev/null 2>/dev/null"),
            1);
  EXPECT_EQ(ToolXPath(data, "//Login/UserPwd"), "user-pw");

  const std::string get = testsupport::ShellOutput(env + UIBRIDGE_PATH + " config" + files + "get network");
  EXPECT_NE(get.find("strUserName = \"alice\";"), std::string::npos) << get;
  EXPECT_EQ(testsupport::Shell(env + UIBRIDGE_PATH + " config" + files + "get nosuchgroup 2>/dev/null"), 2);
  EXPECT_EQ(testsupport::Shell(env + UIBRIDGE_PATH + " config" + files + "set network nosuch=1 2>/dev/null"), 1);
  // A number its field cannot hold is refused, not cut to its low bits.
  for (const char* refused : {"network Proxy.wProxyPort=70000", "network dwMTU=-1", "osd DateTime.nPos=4294967296",
                          "caption nSize=99999999999999999999"})
    EXPECT_EQ(testsupport::Shell(env + UIBRIDGE_PATH + " config" + files + "set " + refused + " 2>/dev/null"), 1) << refused;
  EXPECT_EQ(ToolXPath(data, "//Network/ProxyPort"), "3128");
}

TEST(UiBridgeTool, CoreStartsTheContainerPreparesTheCamerasAndRunsTheRecorderClock) {
  testsupport::TempDir home;
  testsupport::WriteFile(home / "config.xml",
                         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root>\n<Version>3.16.0.0</Version>\n"
                         "<ProductID>uibridge-core</ProductID>\n"
                         "<DefaultServerList><Server>127.0.0.1:1089</Server></DefaultServerList>\n</root>\n");
  const std::string env = "CORVALINK_HOME='" + home.path() + "' ";
  const std::string files = " --config '" + (home / "config.xml") + "' --data '" + (home / "data") + "' ";
  const std::string out =
      testsupport::ShellOutput(env + "timeout 60 " + UIBRIDGE_PATH + " core" + files + "--record 2 2>/dev/null");
  for (const char* line : {"initDataContainer YES\n", "app step 0\n", "  strProductID = \"uibridge-core\";\n",
                           "  edition = 1;\n", "stamp after: user 0 room 0 time \n",
                           "camera after 5: 640x480 15 fps 395000 bit/s mode 2 encoder 3\n", "start 1\n",
                           "clock 00:00:01\n", "clock 00:00:02\n", "clock 00:00:00\n", "screen recorders 1\n"})
    EXPECT_NE(out.find(line), std::string::npos) << line << out;
  // The stopped clock reads 00:00:00 after the last tick.
  EXPECT_GT(out.rfind("clock 00:00:00\n"), out.find("clock 00:00:02\n"));
  EXPECT_EQ(testsupport::Shell(env + UIBRIDGE_PATH + " core --config '" + (home / "none/config.xml") +
                               "' --data '" + (home / "data") + "' >/dev/null 2>&1"),
            1);
  EXPECT_EQ(testsupport::Shell(env + UIBRIDGE_PATH + " core --config '" + (home / "other.xml") + "' --data '" +
                               (home / "data") + "' >/dev/null 2>&1"),
            2);
}

namespace {

// The devices and energies every media run prints first.
const char kMediaDevices[] =
    "microphones 2\n  0 Built-in\n  1 USB \xE9\xBA\xA6\xE5\x85\x8B\xE9\xA3\x8E\n"
    "speakers 1\n  0 HDMI\n"
    "capture energy 12 of 0..100\ncapture energy 80 of 0..100\n"
    "source 1 energy 40 of 0..100\nsource 1 energy 0 of 0..100\n";

std::string MediaScript(const std::string& render) {
  return R"({"microphones": ["Built-in", "USB \u9ea6\u514b\u98ce"], "speakers": ["HDMI"],
             "captureEnergies": [12, 80], "sourceEnergies": [40, 0])" +
         (render.empty() ? std::string() : ", \"render\": \"" + render + "\"") + "}";
}

// What uibridge media prints with the script, and "rc <exit code>"; its errors go to
// `errors`.
std::string RunMedia(const std::string& display, const std::string& script,
                     const std::string& errors = "/dev/null") {
  return testsupport::ShellOutput("DISPLAY=" + display + " timeout 60 " + UIBRIDGE_PATH + " media --fake '" + script +
                                  "' 2>'" + errors + "'; echo rc $?");
}

}  // namespace

// The kit's devices and scripted energies through the audio adaptor, then an H.264 clip
// made by ffmpeg played through the real render manager into a window on the test's own
// Xvfb: the render's format event reaches the main thread through the render adaptor,
// and the render reports the clip's size.
TEST(UiBridgeTool, MediaListsDevicesAndEnergiesAndPlaysARenderInAWindow) {
  testsupport::TempDir dir;
  ASSERT_EQ(testsupport::Shell("ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=s=640x360:r=25 -t 1 -c:v libx264 "
                               "-preset veryfast -profile:v baseline -pix_fmt yuv420p -g 25 -f h264 '" +
                               (dir / "clip.h264") + "'"),
            0);
  testsupport::WriteFile(dir / "media.json", MediaScript("clip.h264"));
  testsupport::XvfbServer xvfb("640x480x24");
  ASSERT_FALSE(xvfb.display().empty()) << "no Xvfb";
  const std::string out = RunMedia(xvfb.display(), dir / "media.json");
  EXPECT_EQ(out.rfind(kMediaDevices, 0), 0u) << out;
  // Each event reaches the target on the main thread with the four keys; the state
  // reports the picture's size.
  EXPECT_EQ(out.find(" on the render thread"), std::string::npos) << out;
  for (const char* line : {"window 0x", " 640x360\nrender 1\n",
                           "event 200 wParam 4097 lParam 1 keys nMsgID,wParam,lParam,dwReserved on the main thread\n",
                           "state 640x360 ", "frames 25 events ", "rc 0\n"})
    EXPECT_NE(out.find(line), std::string::npos) << line << out;
  // Without a display the devices are shown and the render is refused.
  const std::string alone = RunMedia("", dir / "media.json", dir / "errors");
  EXPECT_EQ(alone, kMediaDevices + std::string("rc 1\n"));
  EXPECT_NE(testsupport::ReadFile(dir / "errors").find("uibridge media: no X display\n"), std::string::npos);
}

// Each refusal with its exit code: 1 when the clip cannot play (the devices are shown
// first), 2 for a script the tool cannot take.
TEST(UiBridgeTool, MediaRefusesWhatItCannotShow) {
  testsupport::TempDir dir;
  testsupport::WriteFile(dir / "empty.h264", "");
  const struct {
    const char* name;
    std::string script;
    int code;
    bool devicesShown;
  } cases[] = {
      {"no frame in the clip", MediaScript("empty.h264"), 1, true},
      {"missing clip", MediaScript("none.h264"), 1, true},
      {"clip is a directory", MediaScript("."), 1, true},
      {"energies not a list", R"({"captureEnergies": 3})", 2, false},
      {"energy not a number", R"({"sourceEnergies": ["loud"]})", 2, false},
      {"render not a name", R"({"render": 5})", 2, false},
      {"kit's member wrong", R"({"microphones": 1})", 2, false},
      {"not JSON", "{", 2, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::WriteFile(dir / "media.json", c.script);
    const std::string out = RunMedia("", dir / "media.json");
    EXPECT_NE(out.find("rc " + std::to_string(c.code) + "\n"), std::string::npos) << out;
    EXPECT_EQ(out.rfind(kMediaDevices, 0) == 0, c.devicesShown) << out;
  }
  EXPECT_EQ(testsupport::Shell(std::string(UIBRIDGE_PATH) + " media --fake '" + (dir / "none.json") + "' 2>/dev/null"),
            2);
  EXPECT_EQ(testsupport::Shell(std::string(UIBRIDGE_PATH) + " media --fake '" + dir.path() + "' 2>/dev/null"), 2)
      << "a directory for the script";
  EXPECT_EQ(testsupport::Shell(std::string(UIBRIDGE_PATH) + " media 2>/dev/null"), 2);
}

// The default output and input of a pulseaudio of the test's own through uibridge sound:
// pactl reads what was set; a volume below 0.005 mutes and keeps the level; 1.7 and NaN
// are clamped, each with its log line before the levels read (raised by 0.005).
TEST(UiBridgeTool, SoundSetsAndReadsTheSoundServersDefaultDevices) {
  testsupport::PulseSoundServer pulse;
  ASSERT_TRUE(pulse.Running()) << pulse.Log();
  const auto sound = [](const std::string& words) {
    return testsupport::ShellOutput("timeout 30 " + std::string(UIBRIDGE_PATH) + " sound " + words +
                                    " 2>/dev/null; echo rc $?");
  };
  EXPECT_EQ(sound("set 0.4"), "volume 0.40 mute 0\nrc 0\n");
  EXPECT_EQ(pulse.Percent("sink"), 40);
  ASSERT_EQ(testsupport::Shell("pactl set-source-volume " + pulse.Device("source") + " 57%"), 0);
  EXPECT_EQ(sound("get --input"), "volume 0.57 mute 0\nrc 0\n");
  EXPECT_EQ(sound("set 1.7"), "Tentative volume ( 1.70) was out of range; reset to  1.00\nvolume 1.00 mute 0\nrc 0\n");
  EXPECT_EQ(pulse.Percent("sink"), 100);
  EXPECT_EQ(sound("set 0.004"), "volume 1.00 mute 1\nrc 0\n");
  EXPECT_TRUE(pulse.Muted("sink"));
  EXPECT_EQ(pulse.Percent("sink"), 100);
  EXPECT_EQ(sound("set nan"), "Tentative volume (  nan) was out of range; reset to  0.00\nvolume 1.00 mute 1\nrc 0\n");
  EXPECT_TRUE(pulse.Muted("sink"));
  // Muting kept the level set before.
  EXPECT_EQ(sound("mute 0"), "volume 1.00 mute 0\nrc 0\n");
  EXPECT_EQ(sound("mute 1 --input"), "volume 0.57 mute 1\nrc 0\n");
  EXPECT_TRUE(pulse.Muted("source"));
  EXPECT_EQ(sound("louder"), "rc 2\n");
  // A word that is not a level, or a mute other than 0 or 1, changes nothing.
  EXPECT_EQ(sound("set 0.4"), "volume 0.40 mute 0\nrc 0\n");
  for (const char* words : {"set loud", "set 0.5x", "set ''", "mute yes", "mute 2 --input"})
    EXPECT_EQ(sound(words), "rc 2\n") << words;
  EXPECT_EQ(pulse.Percent("sink"), 40);
  EXPECT_FALSE(pulse.Muted("sink"));
  EXPECT_TRUE(pulse.Muted("source"));
}

// uibridge devreport posts the report to the address given, over plain http only because
// the address says so, and names the outcome; without an address nothing is sent.
TEST(UiBridgeTool, DevReportPostsToTheAddressGiven) {
  testsupport::TempDir home;
  testsupport::FakeHttpServer server;
  ASSERT_TRUE(server.Listening());
  const std::string path = "/analysis/v2/clients/devices/";
  server.OnPath(path, {testsupport::HttpScriptedReply{200, {{"Content-Type", "application/json"}}, "{\"code\":0}"}});
  const std::string tool = "HOME='" + home.path() + "' timeout 60 " + std::string(UIBRIDGE_PATH) + " devreport";
  const std::string out = testsupport::ShellOutput(tool + " --url '" + server.Url(path) +
                                                   "' --key k-91 --version 3.2 --partner 77 2>/dev/null; echo rc $?");
  EXPECT_NE(out.find("rc 0\n"), std::string::npos) << out;
  ASSERT_EQ(server.Requests().size(), 1u) << out;
  const std::string body = server.Requests().at(0).body;
  for (const char* field : {"\"appkey\":\"k-91\"", "\"version\":\"3.2\"", "\"bpartnerId\":77",
                            "\"meetingStatus\":\"in\""})
    EXPECT_NE(body.find(field), std::string::npos) << field << " in " << body;
  EXPECT_EQ(testsupport::ShellOutput(tool + " 2>/dev/null; echo rc $?"), "no address\nrc 1\n");
  EXPECT_EQ(server.Requests().size(), 1u);
}
