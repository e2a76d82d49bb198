#pragma once
// A page of the gallery: a window of widgets, the rectangles (window pixels, rows from
// the top) where text in the current language shows, named views whose rectangles the
// tests need, and further windows (a menu) shown with it.
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/appkit/NSWindow.h"

struct GalleryPage {
  std::shared_ptr<NSWindow> window;
  std::vector<std::shared_ptr<NSView>> textViews;
  std::vector<std::pair<std::string, std::shared_ptr<NSView>>> namedViews;
  // Named windows beside the page's own; made visible by `shown`.
  std::vector<std::pair<std::string, std::shared_ptr<NSWindow>>> otherWindows;
  // The picture also writes each further window as "<picture>-<name>.png".
  bool pictureOtherWindows = false;
  // Runs once the windows have their backends (live) or before the picture is drawn.
  std::function<void()> shown;
  // Runs on every pump of the live window.
  std::function<void()> tick;
  // What the page's windows name without holding (their controllers).
  std::vector<std::shared_ptr<NSObject>> owners;
  // The picture shows the window's attached sheet over it, where the sheet sits; the
  // sheet's text views are printed as "sheettext X Y W H" (pixels of the picture).
  bool drawSheet = false;
  std::vector<std::shared_ptr<NSView>> sheetTextViews;
};

// One line on the gallery's standard output, flushed: what the live tests read. The
// libraries' debug lines go to the log file instead.
void GalleryReport(const std::string& line);

class BLTreeNodeModel;
class NSDictionary;
// A department of tests/data/home/company.json ("depId", "depName", "subDepartments")
// with its children, at that level.
std::shared_ptr<BLTreeNodeModel> GalleryDepartment(const std::shared_ptr<NSDictionary>& item, int64_t level);
// The standard output and error the gallery started with, for what a person reads.
FILE* GalleryOut();
FILE* GalleryErr();
// Without a display the default frame is centred on a 1280 x 800 screen, as Xvfb's is.
void GalleryScreen();

// The whiteboard objects page's scene file, scale and SVG output (empty: none).
void SetWBObjectsScene(const std::string& scene, double scale, const std::string& svg);
GalleryPage MakeWBObjectsPage();
class WBGraphicsObj;
// A scene file's page size and objects; false when it cannot be read.
bool ReadWBScene(const std::string& path, NSSize* size, std::vector<std::shared_ptr<WBGraphicsObj>>* objects);
// The whiteboard page in its container with the zoom menu beside it: the scene (empty:
// a blank 800 x 1024 page), the events to replay (empty: none) and the export's path.
void SetWBPageOptions(const std::string& scene, const std::string& events, const std::string& exportPath);
GalleryPage MakeWBPagePage();
// The whiteboard's choosers and the shared colour panel.
GalleryPage MakeWBChoosersPage();
// The web page bridge: the page ("meetingDetail" or "createMeeting"), its room, its
// address (empty: the front service's), and WebKitGTK (live) or the headless view.
bool SetWebPageOptions(const std::string& h5, int64_t room, const std::string& url, bool live);
GalleryPage MakeWebPage();
GalleryPage MakeLabelsPage();
GalleryPage MakeTitleBarsPage();
GalleryPage MakeImageButtonsPage();
GalleryPage MakeMenusPage();
GalleryPage MakeButtonsPage();
GalleryPage MakeSwitchPage();
// The desktop-share tab hosting and the media-share tab playing a sound-only share.
GalleryPage MakeShareTabsPage();
// The creator's ballot with result rows after three voters.
GalleryPage MakeBallotPage();
GalleryPage MakeToolbarPage();
GalleryPage MakeWindowPage();
GalleryPage MakeSplitPage();
GalleryPage MakeListsPage();
GalleryPage MakeFormsPage();
// The layout chooser, full and trimmed to a public room's 16 tiles.
GalleryPage MakeLayoutSetPage();
GalleryPage MakeLayoutSetPublicPage();

// What a leaking draw would make grow: tracking areas under the view, event monitors.
size_t GalleryTrackingAreaCount(const NSView& view);
size_t GalleryMonitorCount();
GalleryPage MakeLoadingPage();
GalleryPage MakeAlertsPage();
GalleryPage MakeLoginPage();
// The home window for a "public" or "private" login, with presence supported or not.
GalleryPage MakeHomePage(const std::string& login, bool presence, bool rows);
GalleryPage MakeLoginSettingsPage();
// The three meeting lists side by side, and three stacked call windows on the screen,
// from tests/data/home.
GalleryPage MakeMeetingListsPage();
GalleryPage MakeCallsPage();
// The menu bar on a window, the About window, the exit window (for a chair or a
// participant) and the log-upload window in a state (uploading, ok, failed).
GalleryPage MakeMenuPage();
GalleryPage MakeAboutPage();
GalleryPage MakeExitPage(bool chair);
GalleryPage MakeUploadLogPage(const std::string& state);
// The account pane (both tabs) and the two join panes.
GalleryPage MakeAccountPage();
GalleryPage MakeJoinLoginPage();
GalleryPage MakeJoinHomePage();
// The start-up room window with a progress text, alone and with its password sheet.
GalleryPage MakeStartupRoomPage();
GalleryPage MakeStartupRoomPasswordPage();
// The video tile in each state over a scripted room's recording adaptors.
GalleryPage MakeTilesPage();
// The data area's tab bar (a tab of each kind, the third selected, the clock running)
// over its empty placard.
GalleryPage MakeTabBarPage();
// The data-area toolbars, every tool view full and reduced.
GalleryPage MakeDataToolbarsPage();
// The share window, and the share switcher over five tabs.
GalleryPage MakeSharePage();
// The invitation window's contacts page over a company of tests/data/home.
GalleryPage MakeInvitePage();
// The contacts tab with the groups unfolded, a group's members and the group window.
GalleryPage MakeContactsPage();
// The member panel's documents tree, and the share window on its online tab as the
// further window "share", over the room files of a scripted room.
GalleryPage MakeDocumentsPage();
// A whiteboard tab of five pages in the data area, both menu windows open over it.
GalleryPage MakeBoardPage();
// The mark-tool palette over a document's board tab, with a document tool view of each width.
GalleryPage MakeMarkToolPage();
// The meeting window's three columns as coloured panes, the recording tool item over a
// record button, and the caption window as the further window "caption".
GalleryPage MakePeripheryPage();
// The same with a remote tile decoding the H.264 clip and a local tile previewing a
// virtual camera, both on the real render path.
GalleryPage MakeTilesPageWithClip(const std::string& clip);

// The file tab's page with seven recordings in my files; with hover the first tile shows
// its overlay (headless). AddFileTiles names the first two tiles' views once shown.
void SetFilesPageHover(bool hover);
GalleryPage MakeFilesPage();
void AddFileTiles(GalleryPage& page);
// The own user information window.
GalleryPage MakeMePage();
// A pane of the preferences window by its tab ("audio", "meeting", "general"), the whole window
// for "" (its column at the step given); no window for another tab.
GalleryPage MakePreferencesPage(const std::string& tab);
// The application step the meeting pane shows (1 to 4).
void SetPreferencesStep(int step);
// The start-up window with the interpretation-language sheet.
GalleryPage MakeLanguageSheetPage();
// The remote member settings window on its "audio" or "video" tab, filled from
// scripted replies; no window for another tab.
GalleryPage MakeRemoteSettingsPage(const std::string& tab);
