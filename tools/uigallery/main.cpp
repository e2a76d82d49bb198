// uigallery --page NAME [--lang CODE] [--switch-lang CODE] [--redraws N] (--png FILE | --live)
// Shows a page of the UI foundation's widgets (labels, titlebars, imagebuttons, menus,
// buttons, switch, toolbar, window, split, lists, loading, alerts, forms, login,
// login-settings, account, join-login, join-home, the start-up room window alone and
// with its password sheet (startup, startup-password), the video tile in each state (tiles; with
// --clip IN.h264 also a remote tile decoding the clip and a local tile previewing a virtual camera,
// on the real render path), the data area's tab bar over its empty placard (tabbar), its toolbars'
// tool views full and reduced (datatoolbars), the share window with the share switcher over five
// tabs (share), the desktop-share tab hosting and the media-share tab playing sound (sharetabs), the invitation window over a company (invite), the contacts tab with its groups and the group window (contacts), the member panel's documents tree with the share window's picker over the same room files (documents), a creator's vote ballot with its results (ballot), the meeting window's three
// columns, recording tool item and caption window (periphery), the layout chooser, full and trimmed
// (layoutset; layoutset-public the trimmed one alone), and the application's menu, about,
// exit [--chair] and uploadlog [--state uploading|ok|failed], a preferences pane
// (preferences --tab audio|meeting|general, the meeting pane at --step N; without --tab
// the preferences window, its column at --step N), the
// interpretation-language sheet (language-sheet), the remote member settings window
// filled from scripted replies (remote-settings [--tab audio|video]), and whiteboard objects read from a JSON scene
// (wbobjects --scene SCENE.json [--scale S] [--svg OUT.svg], the SVG through the gallery's own writer), and the
// whiteboard page in its container (wbpage [--scene FILE] [--events FILE] [--export OUT.png]: events replayed
// in page points with a tool code at a zoom, every add, modify and delete printed), the
// whiteboard's choosers (wbchoosers, with the shared colour panel as a further window)) in the chosen interface language: as a picture of its
// window, or as live windows on $DISPLAY. Prints one "text X Y W H" line per text rectangle and one
// "view NAME X Y W H" line per named view (pixels of the view's window, rows from the
// top). Live, it also prints "window 0xID" once shown, "extra NAME 0xID" for each
// further window, "tooltip TEXT" whenever a tool tip comes up or goes ("tooltip"
// alone), "lang CODE" once the language switched to the --switch-lang code (live, when
// "l" is typed in one of its windows), and what the page reports. --redraws N draws the
// page N more times first and prints "redraws N tracking A B monitors C D" (the counts
// before and after). The libraries' debug lines go to the day's log file under the data
// folder, as the program's do.
#include <cairo.h>

#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>
#include <string>

#include "platform/appkit/Renderer.h"
#include "platform/appkit/X11Backend.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/main_loop.h"
#include "platform/paths.h"
#include "platform/terminal_output.h"
#include "tests/support/TileMediaSources.h"
#include "tools/uigallery/GalleryPage.h"
#include "ui/foundation/strings/KQCommonString.h"
#include "ui/foundation/support/KQNotificationNames.h"
#include "ui/foundation/support/UiServices.h"
#include "ui/foundation/widgets/KQApplication.h"

namespace {

// What the person reads: the standard output and error the gallery started with, kept
// once the libraries' debug lines go to the log file.
FILE* g_out = stdout;
FILE* g_err = stderr;

// As the program does: the libraries print their debug lines (the meeting core's among
// them) to standard output and error, which from here go to the day's log file.
void RouteDebugLinesToLog() {
  std::string path;
  if (!platform::DebugLinesToLogFile("uigallery", &g_out, &g_err, &path))
    std::fprintf(g_err, "uigallery: cannot open the log file %s; debug lines stay on the terminal\n", path.c_str());
}

}  // namespace

FILE* GalleryOut() { return g_out; }
FILE* GalleryErr() { return g_err; }

void GalleryReport(const std::string& line) {
  std::fprintf(g_out, "%s\n", line.c_str());
  std::fflush(g_out);
}

namespace {

class FixedLanguage final : public IAppLanguageStore {
 public:
  std::string appLanCodeString() const override { return code; }
  void setAppLanCodeString(const std::string& c) override { code = c; }
  std::string code = "en";
};

int Usage() {
  std::fprintf(g_err,
               "usage: uigallery --page labels|titlebars|imagebuttons|menus|buttons|switch|toolbar|window|split|lists|loading|alerts|forms|login|login-settings|account|join-login|join-home|startup|startup-password|tiles|tabbar|datatoolbars|share|invite|contacts|documents|sharetabs|ballot|board|marktool|periphery|layoutset|layoutset-public|"
               "menu|about|exit|uploadlog|preferences [--tab audio|meeting|general] [--step N]|language-sheet|remote-settings [--tab audio|video]|home [--login public|private] [--presence yes|no] [--rows]|meeting-lists|calls|files [--hover]|me|wbchoosers|wbobjects [--scene SCENE.json [--scale S] [--svg OUT.svg]]|web [--h5 meetingDetail|createMeeting|register|roomInfo|fileShare] [--room N] [--url URL]|wbpage [--scene SCENE.json] [--events FILE] [--export OUT.png] [--chair] [--state uploading|ok|failed] [--clip IN.h264] [--lang CODE] "
               "[--switch-lang CODE] [--redraws N] (--png FILE | --live)\n");
  return 2;
}

std::string RectText(const NSView& view) {
  auto window = view.window();
  const double height = window ? window->frame().size.height : 0;
  const NSRect r = view.convertRectToView(view.bounds(), nullptr);
  char text[96];
  std::snprintf(text, sizeof text, "%d %d %d %d", int(std::floor(r.minX())), int(std::floor(height - r.maxY())),
                int(std::ceil(r.size.width)), int(std::ceil(r.size.height)));
  return text;
}

void PrintTextRects(const GalleryPage& page) {
  for (const auto& view : page.textViews) std::fprintf(g_out, "text %s\n", RectText(*view).c_str());
}

// Where the attached sheet sits in its parent's picture (rows from the top).
NSPoint SheetOffset(const NSWindow& parent, const NSWindow& sheet) {
  return {sheet.frame().origin.x - parent.frame().origin.x,
          parent.frame().maxY() - sheet.frame().maxY()};
}

// The sheet's text rectangles in the parent's picture.
void PrintSheetTextRects(const GalleryPage& page) {
  auto sheet = page.window->attachedSheet();
  if (!sheet) return;
  const NSPoint at = SheetOffset(*page.window, *sheet);
  for (const auto& view : page.sheetTextViews) {
    const NSRect r = view->convertRectToView(view->bounds(), nullptr);
    std::fprintf(g_out, "sheettext %d %d %d %d\n", int(std::floor(at.x + r.minX())),
                int(std::floor(at.y + sheet->frame().size.height - r.maxY())), int(std::ceil(r.size.width)),
                int(std::ceil(r.size.height)));
  }
}

void PrintNamedViews(const GalleryPage& page) {
  for (const auto& [name, view] : page.namedViews)
    std::fprintf(g_out, "view %s %s\n", name.c_str(), RectText(*view).c_str());
  std::fflush(g_out);
}

// Draws the page's window `times` times (every view's drawRect, on a small surface)
// and reports what a leaking draw would have grown.
void RedrawAndReport(const GalleryPage& page, long times) {
  const auto root = page.window->rootView();
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 8, 8);
  auto draw = [&] {
    cairo_t* cr = cairo_create(surface);
    Renderer::drawView(*root, cr);
    cairo_destroy(cr);
  };
  // Counted after a first draw, which may still place views (their tracking follows).
  draw();
  const size_t areas = GalleryTrackingAreaCount(*root), monitors = GalleryMonitorCount();
  for (long i = 0; i < times; ++i) draw();
  cairo_surface_destroy(surface);
  std::fprintf(g_out, "redraws %ld tracking %zu %zu monitors %zu %zu\n", times, areas, GalleryTrackingAreaCount(*root), monitors,
              GalleryMonitorCount());
}

}  // namespace

int main(int argc, char** argv) {
  std::string pageName, lang = "en", png, events, exportPath, switchLang, state = "uploading", clip, scene, svg, tab,
              login = "public", presence = "no", h5, url;
  long long room = 0;
  int step = 1;
  double scale = 1;
  bool live = false, chair = false, hover = false, rows = false;
  long redraws = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--page" && i + 1 < argc) pageName = argv[++i];
    else if (arg == "--lang" && i + 1 < argc) lang = argv[++i];
    else if (arg == "--switch-lang" && i + 1 < argc) switchLang = argv[++i];
    else if (arg == "--png" && i + 1 < argc) png = argv[++i];
    else if (arg == "--live") live = true;
    else if (arg == "--redraws" && i + 1 < argc) redraws = std::atol(argv[++i]);
    else if (arg == "--chair") chair = true;
    else if (arg == "--hover") hover = true;
    else if (arg == "--rows") rows = true;
    else if (arg == "--state" && i + 1 < argc) state = argv[++i];
    else if (arg == "--clip" && i + 1 < argc) clip = argv[++i];
    else if (arg == "--scene" && i + 1 < argc) scene = argv[++i];
    else if (arg == "--scale" && i + 1 < argc) scale = std::atof(argv[++i]);
    else if (arg == "--svg" && i + 1 < argc) svg = argv[++i];
    else if (arg == "--events" && i + 1 < argc) events = argv[++i];
    else if (arg == "--export" && i + 1 < argc) exportPath = argv[++i];
    else if (arg == "--tab" && i + 1 < argc) tab = argv[++i];
    else if (arg == "--step" && i + 1 < argc) step = std::atoi(argv[++i]);
    else if (arg == "--login" && i + 1 < argc) login = argv[++i];
    else if (arg == "--presence" && i + 1 < argc) presence = argv[++i];
    else if (arg == "--h5" && i + 1 < argc) h5 = argv[++i];
    else if (arg == "--room" && i + 1 < argc) room = std::atoll(argv[++i]);
    else if (arg == "--url" && i + 1 < argc) url = argv[++i];
    else return Usage();
  }
  const std::map<std::string, GalleryPage (*)()> pages = {{"labels", MakeLabelsPage},
                                                          {"wbobjects", MakeWBObjectsPage},
                                                          {"wbchoosers", MakeWBChoosersPage},
                                                          {"wbpage", MakeWBPagePage},
                                                          {"titlebars", MakeTitleBarsPage},
                                                          {"imagebuttons", MakeImageButtonsPage},
                                                          {"menus", MakeMenusPage},
                                                          {"buttons", MakeButtonsPage},
                                                          {"switch", MakeSwitchPage},
                                                          {"toolbar", MakeToolbarPage},
                                                          {"window", MakeWindowPage},
                                                          {"split", MakeSplitPage},
                                                          {"lists", MakeListsPage},
                                                          {"loading", MakeLoadingPage},
                                                          {"alerts", MakeAlertsPage},
                                                          {"forms", MakeFormsPage},
                                                          {"login", MakeLoginPage},
                                                          {"login-settings", MakeLoginSettingsPage},
                                                          {"menu", MakeMenuPage},
                                                          {"about", MakeAboutPage},
                                                          {"account", MakeAccountPage},
                                                          {"join-login", MakeJoinLoginPage},
                                                          {"join-home", MakeJoinHomePage},
                                                          {"startup", MakeStartupRoomPage},
                                                          {"startup-password", MakeStartupRoomPasswordPage},
                                                          {"tiles", MakeTilesPage},
                                                          {"tabbar", MakeTabBarPage},
                                                          {"datatoolbars", MakeDataToolbarsPage},
                                                          {"share", MakeSharePage},
                                                          {"invite", MakeInvitePage},
                                                          {"sharetabs", MakeShareTabsPage},
                                                          {"ballot", MakeBallotPage},
                                                          {"board", MakeBoardPage},
                                                          {"marktool", MakeMarkToolPage},
                                                          {"periphery", MakePeripheryPage},
                                                          {"layoutset", MakeLayoutSetPage},
                                                          {"layoutset-public", MakeLayoutSetPublicPage},
                                                          {"language-sheet", MakeLanguageSheetPage},
                                                          {"web", MakeWebPage},
                                                          {"files", MakeFilesPage},
                                                          {"me", MakeMePage},
                                                          {"meeting-lists", MakeMeetingListsPage},
                                                          {"calls", MakeCallsPage},
                                                          {"contacts", MakeContactsPage},
                                                          {"documents", MakeDocumentsPage}};
  const bool menuWindow = pageName == "exit" || pageName == "uploadlog" || pageName == "preferences" || pageName == "home" ||
                          pageName == "remote-settings";
  auto maker = pages.find(pageName);
  if ((maker == pages.end() && !menuWindow) || png.empty() == !live) return Usage();
  if (state != "uploading" && state != "ok" && state != "failed") return Usage();
  // Without --tab: the whole preferences window, the remote settings' audio tab.
  if (pageName == "remote-settings" && tab.empty()) tab = "audio";
  if (!tab.empty() && tab != "audio" && tab != "meeting" && tab != "general" &&
      !(pageName == "remote-settings" && tab == "video"))
    return Usage();
  if (pageName == "remote-settings" && tab != "audio" && tab != "video") return Usage();
  if (step < 1 || step > 4 || (step != 1 && tab != "meeting" && !tab.empty())) return Usage();
  SetPreferencesStep(step);
  if (login != "public" && login != "private") return Usage();
  if ((presence != "yes" && presence != "no") || (presence == "yes" && pageName != "home")) return Usage();
  if (!clip.empty() && pageName != "tiles") return Usage();
  if (hover && (pageName != "files" || live)) return Usage();
  if (rows && pageName != "home") return Usage();
  SetFilesPageHover(hover);
  const bool wbpage = pageName == "wbpage";
  if ((!wbpage && (pageName == "wbobjects") == scene.empty()) || (!svg.empty() && pageName != "wbobjects")) return Usage();
  if (!wbpage && (!events.empty() || !exportPath.empty())) return Usage();
  if (pageName != "web" && (!h5.empty() || room != 0 || !url.empty())) return Usage();
  if (pageName == "web" && !SetWebPageOptions(h5.empty() ? "meetingDetail" : h5, room, url, live)) return Usage();
  SetWBObjectsScene(scene, scale, svg);
  if (wbpage) SetWBPageOptions(scene, events, exportPath);
  if (!clip.empty() && testsupport::ClipFrames(clip).empty()) {
    std::fprintf(g_err, "uigallery: %s holds no H.264 frame (missing or unreadable)\n", clip.c_str());
    return 1;
  }

  RouteDebugLinesToLog();
  FixedLanguage language;
  language.code = lang;
  UiServices::setLanguageStore(&language);
  KQCommonString::instance().languageChanged();
  auto app = KQApplication::install();

  GalleryPage page = pageName == "exit"        ? MakeExitPage(chair)
                     : pageName == "uploadlog" ? MakeUploadLogPage(state)
                     : pageName == "preferences" ? MakePreferencesPage(tab)
                     : pageName == "remote-settings" ? MakeRemoteSettingsPage(tab)
                     : pageName == "home"        ? MakeHomePage(login, presence == "yes", rows)
                     : !clip.empty()           ? MakeTilesPageWithClip(clip)
                                               : maker->second();
  if (!page.window) return 1;
  if (!live) {
    if (page.shown) page.shown();
    if (pageName == "files") AddFileTiles(page);
    page.window->displayIfNeeded();
    if (redraws > 0) RedrawAndReport(page, redraws);
    // Drawn first: views that lay themselves out while drawing are in place after it.
    if (!(page.drawSheet ? Renderer::writePNGWithSheet(*page.window, png) : Renderer::writePNG(*page.window, png))) {
      std::fprintf(g_err, "uigallery: cannot write %s\n", png.c_str());
      return 1;
    }
    if (page.pictureOtherWindows) {
      const std::string base = png.size() > 4 && png.ends_with(".png") ? png.substr(0, png.size() - 4) : png;
      for (const auto& [name, window] : page.otherWindows) {
        window->displayIfNeeded();
        const std::string other = base + "-" + name + ".png";
        if (Renderer::writePNG(*window, other)) continue;
        std::fprintf(g_err, "uigallery: cannot write %s\n", other.c_str());
        return 1;
      }
    }
    PrintTextRects(page);
    PrintSheetTextRects(page);
    PrintNamedViews(page);
    return 0;
  }

  auto display = X11Display::open();
  if (!display) return 1;
  display->attach(page.window);
  for (const auto& [name, window] : page.otherWindows) display->attach(window);
  page.window->makeKeyAndOrderFront();
  std::fprintf(g_out, "window 0x%lx\n", display->windowId(*page.window));
  for (const auto& [name, window] : page.otherWindows)
    std::fprintf(g_out, "extra %s 0x%lx\n", name.c_str(), display->windowId(*window));
  if (page.shown) page.shown();
  if (pageName == "files") AddFileTiles(page);
  page.window->displayIfNeeded();
  PrintTextRects(page);
  PrintSheetTextRects(page);
  PrintNamedViews(page);
  Id languageKey;
  if (!switchLang.empty()) {
    languageKey = NSEvent::addLocalMonitorForEventsMatchingMask(
        NSEventMaskFromType(NSEventType::kKeyDown), [&language, switchLang](const std::shared_ptr<NSEvent>& event) {
          if (event->charactersIgnoringModifiers() != "l") return event;
          language.code = switchLang;
          KQCommonString::instance().onLanguage(switchLang);
          NSNotificationCenter::defaultCenter().postNotification(kAppLanguageChanged);
          GalleryReport("lang " + switchLang);
          return std::shared_ptr<NSEvent>();
        });
  }
  display->startPumping(10);
  std::string shownTip;
  auto watch = NSTimer::scheduledTimer(10, true, [&](NSTimer&) {
    if (page.tick) page.tick();
    if (page.window->visibleToolTip() == shownTip) return;
    shownTip = page.window->visibleToolTip();
    GalleryReport(shownTip.empty() ? "tooltip" : "tooltip " + shownTip);
  });
  platform::ProcessMainLoop().Run();  // until the process is ended
  return 0;
}
