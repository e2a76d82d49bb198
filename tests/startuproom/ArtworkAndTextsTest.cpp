// Every image name and text key the start-up room window, the meeting window and its
// toolbar load by name resolves: the pictures in the main bundle's artwork, the keys in
// both the English and the Simplified Chinese tables.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/appkit/NSImage.h"
#include "platform/foundation/NSBundle.h"

namespace {

// Builds the names of a button's four pictures: "img-toolbar-share" gives
// "img-toolbar-share-normal", then the same with "-hot", "-press" and "-disable".
std::vector<std::string> FourStates(const std::string& stem, const char* sep = "-") {
  std::vector<std::string> names;
  for (const char* state : {"normal", "hot", "press", "disable"}) names.push_back(stem + sep + state);
  return names;
}

TEST(MeetingArtwork, EveryNamedPictureIsFound) {
  // These names fit none of the patterns below, so they are written out. Their mix of hyphens and
  // underscores, and "pressed" beside "press", is part of the name looked up: tidying one here
  // would test a different picture.
  std::vector<std::string> names = {"img-selectroom-titlebar", "img-toolbar-chat-notice", "img-toolbar-exit-normal",
                                    "img_toolbar_record_normal", "img-toolbar_record_hot", "img-toolbar_record_pressed", "img-video-fullscreen",
                                    "img-toolbar_record_disable"};
  for (const char* stem : {"applyspeak", "applyspeaking", "speaking", "applymain", "applymaining", "maining", "share",
                           "chat", "wndlayout", "translate", "invite", "record2"})
    for (const auto& name : FourStates(std::string("img-toolbar-") + stem)) names.push_back(name);
  // For these stems the bare name is the normal picture, so "tb_more" goes with "tb_more_hot",
  // "tb_more_press" and "tb_more_disable".
  for (const char* stem : {"tb_cam_closed", "tb_cam_applying", "tb_cam_open", "tb_more"}) {
    names.push_back(stem);
    for (const char* state : {"_hot", "_press", "_disable"}) names.push_back(std::string(stem) + state);
  }
  for (const char* what : {"pause", "continue", "stop"})
    for (const char* state : {"_normal", "_hot"}) names.push_back(std::string("img-record_") + what + state);
  // EXPECT rather than ASSERT, so that one run lists all the missing pictures by name.
  for (const auto& name : names) EXPECT_TRUE(NSImage::imageNamed(name)) << name;
}

TEST(MeetingTexts, EveryKeyIsInBothTables) {
  const std::vector<std::string> keys = {
      "MainTitle", "Common_String_Ok", "startupMeetingRoomWnd_Title_Reconnect", "startupMeetingRoomWnd_lab_State",
      "startupMeetingRoomWnd_lab_Explain", "startupMeetingRoomWnd_lab_RoomPsd", "startupMeetingRoomWnd_lab_Msg",
      "startupMeetingRoomWnd_lab_PsdTooLong", "startupMeetingRoomWnd_btn_Cancel", "startupMeetingRoomWnd_btn_Ok",
      "mainframeWnd_ChatWnd_Title", "mainframeWnd_btn_Apply", "mainframeWnd_btn_Cancel", "mainframeWnd_btn_IKnow",
      "mainframeWnd_btn_Ok", "mainframeWnd_lab_Psd", "mainframeWnd_lab_PsdMsg", "mainframeWnd_toolbarItem_Chat",
      "mainframeWnd_toolbarItem_WndLayout", "mainmenu_MenuItem_DesktopShare", "mainmenu_MenuItem_Record",
      "mainmenu_MenuItem_Share", "mainmenu_MenuItem_StartCloudRecord", "mainmenu_MenuItem_WhiteBoard",
      "mainmenu_MenuItem_document", "mainmenu_MenuItem_pictures", "record_Pause", "record_Restore", "record_Stop",
      "MainToolExit", "MainToolMore", "NotHaveOperationRightsTips", "SimultaneousInterpretation", "invite",
      "CloudRecordComplete"};
  const std::string resources = NSBundle::mainBundle()->resourcePath();
  for (const char* language : {"en", "zh-Hans"}) {
    // Opens the language's own folder as a bundle, such as zh-Hans.lproj, so that the lookup
    // doesn't depend on the language the test machine runs in.
    auto table = NSBundle::bundleWithPath(resources + "/" + language + ".lproj");
    ASSERT_TRUE(table) << language;
    for (const auto& key : keys) {
      auto text = table->localizedString(key, "", "KQCommonString");
      // A lookup that finds nothing gives back the key itself, so a text equal to its key counts
      // as missing. A new entry must therefore differ from its key, if only in case: "Invite"
      // passes for the key "invite", while "invite" would fail.
      EXPECT_TRUE(text && text->utf8() != key && !text->utf8().empty()) << language << " " << key;
    }
  }
}

}  // namespace
