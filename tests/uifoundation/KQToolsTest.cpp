// The application tools: the update prompt's buttons and the addresses it hands to the
// browser (a stub xdg-open first on PATH records what reaches it), the required-text
// tip, Base64 against coreutils, and the contact sort against the zh_CN locale's sort.
#include <gtest/gtest.h>
#include <locale.h>
#include <unicode/unistr.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <algorithm>
#include <optional>
#include <random>
#include <set>
#include <tuple>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/appkit/NSAlert.h"
#include "platform/appkit/NSApplication.h"
#include "platform/appkit/NSTextField.h"
#include "platform/appkit/Renderer.h"
#include "platform/appkit/TextSystem.h"
#include "platform/foundation/NSRunLoop.h"
#include "tests/support/CommonHanzi.h"
#include "tests/support/TempDir.h"
#include "tests/support/UiFakes.h"
#include "ui/foundation/models/UpdateVersionModel.h"
#include "ui/foundation/strings/KQCommonString.h"
#include "ui/foundation/support/BLDataSingleton.h"
#include "ui/foundation/support/KQTools.h"
#include "ui/foundation/support/UiLog.h"

namespace {

// Dereferences the looked-up string, so the key must be in the loaded table; while no table is
// loaded the look-up yields null and this cannot be used.
std::string ToolsKeyText(const char* key) { return KQCommonString::getCommonStringByKey(key)->utf8(); }

// Runs a shell command of the test's own, returning its standard output.
std::string ToolsShell(const std::string& command, int* status = nullptr) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return out;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  // pclose waits for the command to end, so its effects, such as a chmod, are in place when this
  // returns.
  const int rc = pclose(pipe);
  if (status) *status = rc;
  return out;
}

// Nothing is special to the shell inside single quotes except the quote itself, so an embedded one
// closes the string, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
std::string ShellQuote(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// Pumps the main queue until done() holds, for at most `ms` of real time.
bool PumpUntil(const std::function<bool()>& done, int ms = 5000) {
  for (int waited = 0; waited < ms; ++waited) {
    // Work posted to the main queue runs on this thread, so the loop has to be pumped before the
    // condition is looked at.
    NSRunLoop::runUntilIdle();
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // One more look, for a condition that another thread or process met during the last sleep.
  return done();
}

// A fresh application object for tests that end with terminate:, restored afterwards.
using testsupport::FreshApplication;

// Everything but the flag and the address is fixed, since those two are what the tests vary. The
// flag is stored as the number 1 or 0.
std::shared_ptr<UpdateVersionModel> UpdateReply(bool optional, const std::string& url) {
  auto reply = BLModel::make<UpdateVersionModel>();
  reply->optionalUpdate = optional ? 1 : 0;
  reply->title->setString("New version");
  reply->version->setString("3.17.0");
  reply->desc->setString("Fixes");
  reply->updateUrl->setString(url);
  return reply;
}

TEST(KQToolsUpdatePrompt, WithoutNetworkOnlyTheNetworkAlertShowsAndTheHandlerIsNotCalled) {
  testsupport::FakeFrontServices front;
  front.network = false;
  FreshApplication app;
  auto parent = NSWindow::make(NSMakeRect(0, 0, 500, 300), NSWindowStyleMaskTitled);
  parent->makeKeyAndOrderFront();
  bool called = false;
  // An optional update with an address this long would otherwise offer both buttons, so the
  // missing network is what keeps the prompt away.
  KQTools::showUpdateAppAlert(*UpdateReply(true, "https://example.com/x"), parent, [&](long) { called = true; });
  auto netAlert = KQTools::shared().disconnectNetAlertObject();
  ASSERT_TRUE(netAlert);
  EXPECT_EQ(parent->attachedSheet(), netAlert->window());
  EXPECT_EQ(netAlert->informativeText(), ToolsKeyText("NetworkDisconnect"));
  // The handler flag is read after this click, so the test covers dismissing the network alert as
  // well as showing it.
  netAlert->buttons()[0]->performClick();
  EXPECT_FALSE(called);
  parent->orderOut();
}

// The alert window's wrapping text field (its informative text).
std::shared_ptr<NSTextField> InformativeField(NSWindow& window) {
  // The field is recognised by its word wrapping, not by its position or text. The first match
  // wins, and null comes back when no field wraps, which callers must check.
  for (const auto& view : window.contentView()->subviews())
    if (auto field = std::dynamic_pointer_cast<NSTextField>(view))
      if (field->lineBreakMode() == NSLineBreakMode::kByWordWrapping) return field;
  return nullptr;
}

// The text lines drawn in the field, counted in the window's picture: with the fixed
// metrics each line is one bar, so the runs of dark rows at the text's first column.
int DrawnLines(NSWindow& window, const NSTextField& field) {
  // The caller owns the returned surface; the destroy call at the end releases it once the last
  // row has been read.
  cairo_surface_t* picture = Renderer::renderWindow(window);
  // Cairo may still hold pending drawing, so the surface is flushed before its pixels are read
  // directly.
  cairo_surface_flush(picture);
  const NSRect f = field.frame();
  const int height = cairo_image_surface_get_height(picture), stride = cairo_image_surface_get_stride(picture);
  // One point inside the text's left edge, where the first glyph of a line leaves its mark. Points
  // are used as pixels here, so the picture must be drawn at scale one.
  const int x = int(f.origin.x + NSTextField::kHorizontalInset + 1);
  int lines = 0;
  bool inLine = false;
  // View coordinates run up from the bottom while picture rows run down from the top, so the
  // field's upper edge comes first. In a picture 100 high, a field from y 20 to 60 covers rows 40
  // to 79.
  for (int y = height - int(f.maxY()); y < height - int(f.origin.y); ++y) {
    // The stride is in bytes, so the row is found by byte offset first and only then read as
    // 32-bit pixels.
    const auto* row = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(picture) + y * stride);
    const bool dark = (row[x] & 0xFF) < 0x40;
    // Counts the step from light to dark, not the dark rows: light, dark, dark, light, dark makes
    // two lines.
    if (dark && !inLine) ++lines;
    inLine = dark;
  }
  cairo_surface_destroy(picture);
  return lines;
}

// The expected count, from the text system's own wrapping instead of the picture. The width loses
// the inset on both sides, because the text wraps inside the insets and not at the frame.
int WrappedLines(const NSTextField& field) {
  const double width = field.frame().size.width - 2 * NSTextField::kHorizontalInset;
  const NSSize size = TextSystem::current().sizeOfWrappedText(field.string(), *field.font(), width);
  // One line is 1.25 times the point size high, so at 12 points a line takes 15 and a height of 75
  // means five lines. Rounding absorbs floating-point error that truncation would turn into a lost
  // line.
  return int(std::lround(size.height / (field.font()->pointSize() * 1.25)));
}

TEST(KQToolsAlerts, TheNetworkAlertAndTheUpdatePromptShowTheirWholeInformativeText) {
  FreshApplication app;
  auto parent = NSWindow::make(NSMakeRect(0, 0, 600, 400), NSWindowStyleMaskTitled);
  parent->makeKeyAndOrderFront();
  {
    // The inner block ends these offline services before the second set is constructed below.
    testsupport::FakeFrontServices front;
    front.network = false;
    ASSERT_TRUE(KQTools::disconnectNetAlert(false));
    auto netAlert = KQTools::shared().disconnectNetAlertObject();
    ASSERT_TRUE(netAlert);
    auto field = InformativeField(*netAlert->window());
    ASSERT_TRUE(field);
    EXPECT_EQ(DrawnLines(*netAlert->window(), *field), WrappedLines(*field));
    netAlert->buttons()[0]->performClick();
  }
  testsupport::FakeFrontServices front;
  auto reply = UpdateReply(true, "https://example.com/x");
  std::string notes;
  // Twelve sentences make 687 characters, enough to wrap well past the lines a short message
  // needs.
  for (int i = 1; i <= 12; ++i) notes += "Change number " + std::to_string(i) + " makes the client better in one more way. ";
  reply->desc->setString(notes);
  // No handler is given, so the click on the later button also shows that the prompt works without
  // one.
  KQTools::showUpdateAppAlert(*reply, parent, nullptr);
  auto sheet = parent->attachedSheet();
  ASSERT_TRUE(sheet);
  auto field = InformativeField(*sheet);
  ASSERT_TRUE(field);
  const int lines = WrappedLines(*field);
  // Keeps the comparison below meaningful: were the text short, a field that cut off long text
  // would still pass it.
  EXPECT_GT(lines, 5);
  EXPECT_EQ(DrawnLines(*sheet, *field), lines);
  EXPECT_GT(sheet->frame().size.height, NSAlert::kHeight);  // grown to hold them
  // Later: the sheet completes and lets its alert go.
  for (const auto& view : sheet->contentView()->subviews())
    if (auto button = std::dynamic_pointer_cast<NSButton>(view); button && button->title() == ToolsKeyText("updateMsg_UpdateLater"))
      button->performClick();
  EXPECT_FALSE(parent->attachedSheet());
  parent->orderOut();
}

// Puts a recording xdg-open ahead of the real one and collects the log. PATH and the log callback
// belong to the whole process, so TearDown has to undo both for the tests that follow.
class KQToolsBrowser : public ::testing::Test {
 protected:
  void SetUp() override {
    // Copied into a string at once, because the setenv call below may invalidate the pointer
    // getenv returned.
    m_oldPath = getenv("PATH") ? getenv("PATH") : "";
    const std::string stub = m_dir / "xdg-open";
    // Each run of the stub appends its argument count and then one line per argument, so an
    // address split by a shell would show up as a count above one. The temporary stream closes at
    // the end of the statement, before chmod touches the file.
    std::ofstream(stub) << "#!/bin/sh\n{ printf 'argc=%s\\n' \"$#\"; for a; do printf 'arg=%s\\n' \"$a\"; done; } >> "
                        << ShellQuote(m_dir / "calls") << "\n";
    ToolsShell("chmod +x " + ShellQuote(stub));
    // The old PATH stays behind the stub's folder, so the ordinary commands the tests run are
    // still found.
    setenv("PATH", (m_dir.path() + ":" + m_oldPath).c_str(), 1);
    SetUiLogCallback([this](const std::string& line) { m_log.push_back(line); });
  }
  void TearDown() override {
    setenv("PATH", m_oldPath.c_str(), 1);
    // The callback captures the fixture, so it must be gone before the fixture is destroyed.
    SetUiLogCallback(nullptr);
  }
  // Before the stub has run there is no file, and the result is an empty string.
  std::string Calls() {
    std::ifstream in(m_dir / "calls");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  // Shows the prompt for the address and presses its download button.
  void Download(const std::string& url, std::vector<std::string>* events) {
    auto parent = NSWindow::make(NSMakeRect(0, 0, 500, 300), NSWindowStyleMaskTitled);
    parent->makeKeyAndOrderFront();
    // A mandatory update with an address longer than ten characters has the download button alone,
    // so the first button found below is the right one.
    KQTools::showUpdateAppAlert(*UpdateReply(false, url), parent,
                                [events](long r) { events->push_back("handler " + std::to_string(r)); });
    auto sheet = parent->attachedSheet();
    // A failed assertion leaves this helper but not the calling test; the caller then notices
    // through its empty event list.
    ASSERT_TRUE(sheet);
    for (const auto& view : sheet->contentView()->subviews())
      if (auto button = std::dynamic_pointer_cast<NSButton>(view)) {
        button->performClick();
        break;
      }
    // Lets work queued by the click run while the parent window is still on screen.
    NSRunLoop::runUntilIdle();
    parent->orderOut();
  }

  testsupport::TempDir m_dir;
  std::string m_oldPath;
  std::vector<std::string> m_log;
};

TEST_F(KQToolsBrowser, OnlyAbsoluteHttpsAddressesReachXdgOpenAsOneArgument) {
  // The rows cover a wrong scheme, a missing host, a space inside the host and shell syntax both
  // with and without spaces. All are longer than ten characters, so the prompt still offers its
  // download button and the refusal has to come from the click.
  const char* const refused[] = {
      "http://example.com/client.pkg",
      "file:///etc/passwd/client",
      "javascript:alert(document.cookie)",
      "https://example.com/x; rm -rf ~",
      "https://example.com/x;rm${IFS}-rf${IFS}~",
      "https:///no-host/at/all",
      "HTTPS://exa mple.com/client",
  };
  testsupport::FakeFrontServices front;
  for (const char* url : refused) {
    SCOPED_TRACE(url);
    // A new application for each address, so the terminated flag checked below speaks for this
    // address alone.
    FreshApplication app;
    std::vector<std::string> events;
    m_log.clear();
    Download(url, &events);
    // The handler hears of the button press even when the address is refused; what a refusal holds
    // back is the browser and the quitting.
    EXPECT_EQ(events, std::vector<std::string>{"handler 1000"});
    EXPECT_FALSE(NSApplication::shared()->isTerminated());
    // One line says the address was refused; no line carries the address itself.
    size_t refusals = 0;
    for (const std::string& line : m_log) {
      // The comparison adds one for a line containing the word and zero for any other.
      refusals += line.find("refused") != std::string::npos;
      EXPECT_EQ(line.find(url), std::string::npos) << line;
    }
    EXPECT_EQ(refusals, 1u);
  }
  // A shell would end the command at the ampersand, so receiving this address whole shows that it
  // was not put through one.
  const std::string good = "https://downloads.example.com/client/Corvalink-3.17.0.pkg?channel=stable&x=1";
  FreshApplication app;
  std::vector<std::string> events;
  Download(good, &events);
  // The stub is a separate process, so its output is waited for. The wait looks for the argument
  // line because the count is written before it.
  ASSERT_TRUE(PumpUntil([&] { return Calls().find("arg=") != std::string::npos; }));
  // The stub appends to one file during the whole test, so this exact match also shows that none
  // of the refused addresses got through earlier.
  EXPECT_EQ(Calls(), "argc=1\narg=" + good + "\n");
  EXPECT_EQ(events, std::vector<std::string>{"handler 1000"});
  EXPECT_TRUE(NSApplication::shared()->isTerminated());
}

TEST_F(KQToolsBrowser, UpdatePromptButtonsFollowTheOptionalFlagAndTheAddressLength) {
  struct Case {
    bool optional;
    size_t urlLength;
    std::vector<std::string> buttons;
  };
  // The limit lies between ten and eleven characters: an address of ten gets no download button.
  // Without one, a mandatory update is left with OK and an optional one with the later button.
  const Case cases[] = {
      {false, 10, {"Common_String_Ok"}},
      {false, 11, {"updateMsg_DownloadClientFromWeb"}},
      {true, 10, {"updateMsg_UpdateLater"}},
      {true, 11, {"updateMsg_DownloadClientFromWeb", "updateMsg_UpdateLater"}},
  };
  testsupport::FakeFrontServices front;
  for (const auto& c : cases) {
    FreshApplication app;
    SCOPED_TRACE(testing::Message() << "optional " << c.optional << ", length " << c.urlLength);
    // The prefix is nine characters long, so a length of 10 adds one b and a length of 11 adds
    // two.
    const std::string url = std::string("https://a") + std::string(c.urlLength - 9, 'b');
    auto reply = UpdateReply(c.optional, url);
    auto parent = NSWindow::make(NSMakeRect(0, 0, 500, 300), NSWindowStyleMaskTitled);
    parent->makeKeyAndOrderFront();
    std::vector<long> responses;
    // No parent is passed, yet the sheet is expected on the window that was just made key.
    KQTools::showUpdateAppAlert(*reply, nullptr, [&](long r) { responses.push_back(r); });
    auto sheet = parent->attachedSheet();
    ASSERT_TRUE(sheet);
    std::vector<std::string> titles;
    std::vector<std::shared_ptr<NSButton>> buttons;
    for (const auto& view : sheet->contentView()->subviews())
      if (auto button = std::dynamic_pointer_cast<NSButton>(view)) buttons.push_back(button);
    for (const auto& b : buttons) titles.push_back(b->title());
    std::vector<std::string> expected;
    for (const auto& key : c.buttons) expected.push_back(ToolsKeyText(key.c_str()));
    EXPECT_EQ(titles, expected);
    // The last button: only the download button opens the address and quits.
    const bool download = c.buttons.back() == "updateMsg_DownloadClientFromWeb";
    buttons.back()->performClick();
    // Responses count up from the first button's value, 1000, so the last of two buttons answers
    // 1001.
    EXPECT_EQ(responses, std::vector<long>{NSAlert::kAlertFirstButtonReturn + long(buttons.size()) - 1});
    NSRunLoop::runUntilIdle();
    EXPECT_EQ(NSApplication::shared()->isTerminated(), download);
    parent->orderOut();
  }
}

// With no language folder there is no string table: the prompt shows the keys and says
// why in the log.
TEST_F(KQToolsBrowser, WithoutAStringTableThePromptShowsItsKeys) {
  testsupport::TempDir noResources;
  const char* old = std::getenv("CORVA_UI_RESOURCES");
  // Keeps a copy, as changing the variable may invalidate the pointer. Whether it was set at all
  // is remembered too, so that an unset variable is unset again afterwards.
  const std::string kept = old ? old : "";
  setenv("CORVA_UI_RESOURCES", noResources.path().c_str(), 1);
  // Selecting the language again makes the strings reload from the empty folder; changing the
  // variable alone would leave the loaded table in use.
  KQCommonString::instance().onLanguage("en");
  ASSERT_FALSE(KQCommonString::getCommonStringByKey("Common_String_Ok"));
  testsupport::FakeFrontServices front;
  FreshApplication app;
  auto parent = NSWindow::make(NSMakeRect(0, 0, 500, 300), NSWindowStyleMaskTitled);
  parent->makeKeyAndOrderFront();
  KQTools::showUpdateAppAlert(*UpdateReply(true, "https://example.com/client"), parent, nullptr);
  if (old) setenv("CORVA_UI_RESOURCES", kept.c_str(), 1);
  else unsetenv("CORVA_UI_RESOURCES");
  // The prompt already has its texts, so the real table is brought back here, before the
  // assertions below can leave the test early.
  KQCommonString::instance().onLanguage("en");
  auto sheet = parent->attachedSheet();
  ASSERT_TRUE(sheet);
  std::vector<std::string> titles;
  std::vector<std::shared_ptr<NSButton>> buttons;
  for (const auto& view : sheet->contentView()->subviews())
    if (auto button = std::dynamic_pointer_cast<NSButton>(view)) buttons.push_back(button);
  for (const auto& b : buttons) titles.push_back(b->title());
  // Compared with the bare keys, because ToolsKeyText would by now return text from the restored
  // table. The extra parentheses stop the macro from splitting the braced list at its comma.
  EXPECT_EQ(titles, (std::vector<std::string>{"updateMsg_DownloadClientFromWeb", "updateMsg_UpdateLater"}));
  EXPECT_TRUE(std::any_of(m_log.begin(), m_log.end(), [](const std::string& line) {
    return line.find("updateMsg_UpdateLater") != std::string::npos;
  }));
  // "Later" ends the sheet, which holds its alert until then.
  ASSERT_FALSE(buttons.empty());
  // The assertion above guards this call, since back() on an empty vector is undefined.
  buttons.back()->performClick();
  NSRunLoop::runUntilIdle();
  EXPECT_FALSE(NSApplication::shared()->isTerminated());
  parent->orderOut();
}

TEST(KQToolsUrlCheck, AcceptsOnlyAbsoluteHttpsWithAHost) {
  // The scheme matches in either case, and user info, a port, a query and a fragment are allowed.
  // A port without a host is not enough, and a leading space is refused, not trimmed.
  const std::pair<const char*, bool> cases[] = {
      {"https://a.example/x", true},     {"HTTPS://a.example", true},       {"https://user@a.example:443/", true},
      {"https://", false},               {"https://:443/x", false},         {"http://a.example", false},
      {"https:a.example/x", false},      {"ftp://a.example", false},        {"https://a.example/\nx", false},
      {"https://a.example/ x", false},   {"https://a.example/`id`", false}, {" https://a.example", false},
      {"https://a.example/\"q\"", false}, {"", false},
      // What a shell would act on, even without spaces.
      {"https://a.example/x;rm${IFS}-rf", false}, {"https://a.example/$(id)", false},
      {"https://a.example/'q'", false},   {"https://a.example/a*b", false},  {"https://a.example/[0]", false},
      {"https://a.example/x\\y", false},  {"https://a.example/x|y", false},
      {"https://a.example/f?a=1&b=%20#frag", true}, {"https://a.example/~u/x+y,z", true},
  };
  for (const auto& [url, ok] : cases) EXPECT_EQ(KQTools::isOpenableUpdateUrl(url), ok) << url;
}

TEST(KQToolsTips, InvalidTextShowsTheNameDirectlyFollowedByTheTip) {
  NSApplication::shared()->windowBecameKey(nullptr);
  BLDataSingleton::shared().allAlert().clear();
  // Null, empty and the literal text "(null)" all count as invalid. A null or empty name adds
  // nothing, which leaves the tip alone as the message.
  struct Case {
    Id text;
    Id name;
    bool invalid;
    std::string message;
  };
  const std::string tip = ToolsKeyText("errStrTips");
  const Case cases[] = {
      {NSString::from(""), NSString::from("Room number"), true, "Room number" + tip},
      {nullptr, nullptr, true, tip},
      {NSString::from("(null)"), NSString::from(""), true, tip},
      {NSString::from("1234"), NSString::from("Room number"), false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    // Emptied for each case, so the size checked below counts this case's alert and not an earlier
    // one.
    BLDataSingleton::shared().allAlert().clear();
    EXPECT_EQ(KQTools::invalidStringTips(c.text, c.name), c.invalid);
    auto& all = BLDataSingleton::shared().allAlert();
    ASSERT_EQ(all.size(), c.invalid ? 1u : 0u);
    if (!c.invalid) continue;
    EXPECT_EQ(all[0]->informativeText(), c.message);
    all[0]->buttons()[0]->performClick();
  }
}

TEST(KQToolsBase64, MatchesCoreutilsAndRefusesWhatIsNotBase64OrUtf8) {
  // Lengths zero to four cover every padding: a gives YQ==, ab gives YWI= and abc gives YWJj. The
  // two symbols of the alphabet occur as well, since ~~~ becomes fn5+ and ÿþ becomes w7/Dvg==.
  const char* const corpus[] = {"", "a", "ab", "abc", "abcd", "hello, world", "会议室 3", "😀 emoji",
                                "line\nbreak\tand tab", "~~~?? ?>>>", "ÿþ"};
  for (const char* text : corpus) {
    SCOPED_TRACE(text);
    // printf with %s adds no newline and leaves percent signs and backslashes alone; -w0 stops
    // base64 from breaking long output into lines.
    const std::string expected = ToolsShell("printf '%s' " + ShellQuote(text) + " | base64 -w0");
    const auto encoded = KQTools::base64EncodeString(*NSString::from(text));
    EXPECT_EQ(encoded->utf8(), expected);
    // Decodes the output of coreutils instead of the encoder's, so matching mistakes in the two
    // directions cannot cancel out.
    const auto decoded = KQTools::base64DecodeString(*NSString::from(expected));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->utf8(), text);
  }
  // coreutils refuses these too.
  for (const char* bad : {"!!!!", "YWJ", "Y", "YW=j", "YWJj=", "Y===", "YWJj YWJj"}) {
    SCOPED_TRACE(bad);
    // Refusal is null, which stays distinct from the empty string that empty input decodes to.
    EXPECT_EQ(KQTools::base64DecodeString(*NSString::from(bad)), nullptr);
    int status = 0;
    // A pipeline reports the status of its last command, so this is base64's verdict and not
    // printf's.
    ToolsShell("printf '%s' " + ShellQuote(bad) + " | base64 -d >/dev/null 2>&1", &status);
    EXPECT_NE(status, 0);
  }
  // Base64, but its bytes are not UTF-8.
  for (const char* notText : {"/w==", "wCg=", "7aCA"}) EXPECT_EQ(KQTools::base64DecodeString(*NSString::from(notText)), nullptr) << notText;
}

// The sort keys are fixed at construction, so an expected order follows from a table row alone.
class TestContact final : public KQSortableContact {
 public:
  TestContact(std::string name, int64_t sort, int64_t state) : m_name(std::move(name)), m_sort(sort), m_status(state) {}
  int64_t contactSortID() const override { return m_sort; }
  int64_t contactStatus() const override { return m_status; }
  std::string contactNickname() const override { return m_name; }

 private:
  std::string m_name;
  int64_t m_sort;
  int64_t m_status;
};

std::vector<std::string> SortedNames(const KQContactList& contacts, bool* nilResult = nullptr) {
  // The outer optional says whether the callback has run and the inner one holds what it passed,
  // so a nil result is not mistaken for no result yet.
  std::optional<std::optional<KQContactList>> result;
  // The callback writes to a local by reference, which is why the helper waits for it before going
  // on.
  KQTools::sortContacts(contacts, [&](std::optional<KQContactList> sorted) { result = std::move(sorted); });
  EXPECT_TRUE(PumpUntil([&] { return result.has_value(); }));
  std::vector<std::string> names;
  if (nilResult) *nilResult = result && !*result;
  if (result && *result)
    for (const auto& c : **result) names.push_back(c->contactNickname());
  return names;
}

TEST(KQToolsContactSort, RankedThenOnlineInMeetingOfflineAndOtherStatuses) {
  struct Case {
    const char* name;
    std::vector<std::tuple<const char*, int64_t, int64_t>> contacts;  // nickname, sortID, status
    std::vector<std::string> order;
  };
  // In the first row 7 and 3 lead by falling sortID, then come status 2, status 1 and the unknown
  // 5. In the second, b stays ahead of a because equal sortIDs keep their input order, and neither
  // name nor status counts among ranked contacts.
  const Case cases[] = {
      {"the example, the unknown status kept last",
       {{"three", 3, 0}, {"meeting", 0, 1}, {"seven", 7, 0}, {"online", 0, 2}, {"five", 0, 5}},
       {"seven", "three", "online", "meeting", "five"}},
      {"pinyin inside each group, ranked ones stable by sortID",
       {{"张三", 0, 0}, {"李四", 0, 0}, {"王五", 0, 2}, {"阿明", 0, 2}, {"b", 1, 0}, {"a", 1, 2}, {"赵六", 0, 9}, {"安", 0, 9}},
       {"b", "a", "阿明", "王五", "李四", "张三", "安", "赵六"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    KQContactList contacts;
    for (const auto& [name, sort, state] : c.contacts) contacts.push_back(std::make_shared<TestContact>(name, sort, state));
    EXPECT_EQ(SortedNames(contacts), c.order);
  }
  bool nil = false;
  bool ranNow = false;
  // The flag is read straight after the call with no pumping in between, so a callback delivered
  // later would fail the test.
  KQTools::sortContacts({}, [&](std::optional<KQContactList> sorted) { ranNow = !sorted; });
  EXPECT_TRUE(ranNow);  // at once, on the caller's thread, with nil
  SortedNames({}, &nil);
  EXPECT_TRUE(nil);
}

// Names travel one to a line, so none may contain a newline. The inner block closes the file, and
// so flushes it, before sort reads it.
std::vector<std::string> LocaleSorted(const std::vector<std::string>& lines) {
  testsupport::TempDir dir;
  {
    std::ofstream out(dir / "names");
    for (const auto& line : lines) out << line << "\n";
  }
  // The locale is set for the sort command alone; the test process keeps its own.
  std::istringstream sorted(ToolsShell("LC_ALL=zh_CN.UTF-8 sort " + ShellQuote(dir / "names")));
  std::vector<std::string> result;
  for (std::string line; std::getline(sorted, line);) result.push_back(line);
  return result;
}

// Equal sortIDs and statuses put every name into one group, which leaves the name as the sole sort
// key.
std::vector<std::string> PinyinSorted(const std::vector<std::string>& names) {
  KQContactList contacts;
  for (const auto& name : names) contacts.push_back(std::make_shared<TestContact>(name, 0, 0));
  return SortedNames(contacts);
}

// The longest run of characters that both orders put in the same order (a longest
// increasing subsequence of the locale's positions, taken in the pinyin order).
std::vector<std::string> CommonlyOrdered(const std::vector<std::string>& pinyin, const std::vector<std::string>& locale) {
  std::map<std::string, size_t> where;
  for (size_t i = 0; i < locale.size(); ++i) where[locale[i]] = i;
  std::vector<size_t> tails;                 // index into pinyin of the tail of each length
  std::vector<long> previous(pinyin.size(), -1);
  // With the locale order a b c d and the pinyin order a c b d, the positions are 0 2 1 3. The
  // tails grow to a, then a c; b replaces c as the smaller end of a run of two, and d extends it
  // to a b d.
  for (size_t i = 0; i < pinyin.size(); ++i) {
    // at() throws for a name the locale's list lacks, so both lists must hold the same strings.
    const size_t key = where.at(pinyin[i]);
    // Positions rise along the tails, which is what allows the binary search. Its result is the
    // length of the run this character can extend.
    auto it = std::lower_bound(tails.begin(), tails.end(), key,
                               [&](size_t tail, size_t k) { return where.at(pinyin[tail]) < k; });
    if (it != tails.begin()) previous[i] = static_cast<long>(*(it - 1));
    if (it == tails.end())
      tails.push_back(i);
    else
      *it = i;
  }
  std::vector<std::string> kept;
  // Follows the links back from the end of the longest run, so the characters come out last first.
  // The caller draws from them at random and does not depend on their order.
  for (long i = tails.empty() ? -1 : static_cast<long>(tails.back()); i >= 0; i = previous[static_cast<size_t>(i)])
    kept.push_back(pinyin[static_cast<size_t>(i)]);
  return kept;
}

// The locale and ICU read some polyphones differently (长: chang or zhang) and order
// the characters of one syllable differently; on the characters both place alike,
// 2,000 names of one to three characters sort exactly as the locale sorts them.
TEST(KQToolsContactSort, PinyinOrderEqualsTheZhCnLocalesSort) {
  // The same look-up sort(1) makes: present in the archive or under LOCPATH.
  locale_t zh = newlocale(LC_ALL_MASK, "zh_CN.UTF-8", locale_t{});
  // Without the locale, sort would fall back to comparing bytes and the comparison would mean
  // nothing, so the test is skipped and not failed.
  if (!zh) GTEST_SKIP() << "locale zh_CN.UTF-8 missing: scripts/install-deps.sh generates it";
  freelocale(zh);
  const auto level1 = testsupport::Gb2312Level1Characters();
  ASSERT_EQ(level1.size(), 3755u);
  const auto alphabet = CommonlyOrdered(PinyinSorted(level1), LocaleSorted(level1));
  // Most of them (2,561 with ICU 72): an order that is not by pinyin keeps a few hundred.
  EXPECT_GT(alphabet.size(), level1.size() * 6 / 10);
  RecordProperty("alphabet", static_cast<int>(alphabet.size()));
  // The fixed seed makes the same alphabet yield the same names on every run, so a failure can be
  // repeated.
  std::mt19937 random(140);
  std::set<std::string> unique;
  // The set drops repeated names, so the loop runs until 2,000 different ones exist, however many
  // draws that takes.
  while (unique.size() < 2000) {
    std::string name;
    const size_t characters = 1 + random() % 3;
    for (size_t i = 0; i < characters; ++i) name += alphabet[random() % alphabet.size()];
    unique.insert(name);
  }
  std::vector<std::string> names(unique.begin(), unique.end());
  // The set hands its names over in byte order; shuffling keeps the sorter from getting input that
  // is already ordered.
  std::shuffle(names.begin(), names.end(), random);
  const auto expected = LocaleSorted(names);
  const auto got = PinyinSorted(names);
  ASSERT_EQ(got.size(), expected.size());
  size_t differences = 0;
  for (size_t i = 0; i < got.size(); ++i)
    if (got[i] != expected[i] && differences++ < 5) ADD_FAILURE() << i << ": " << got[i] << " vs " << expected[i];
  EXPECT_EQ(differences, 0u);
}

}  // namespace
