#include "tests/homefiles/HomeFilesFixture.h"

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>

#include "platform/appkit/NSAlert.h"
#include "platform/appkit/WKFakeWebBackend.h"
#include "platform/foundation/NSUserDefaults.h"

#include "ui/app/cache/KQDataManager.h"
#include "ui/app/front/MeetingFrontManager.h"
#include "ui/app/front/MeetingFrontService.h"
#include "ui/app/models/UserObjects.h"
#include "ui/foundation/strings/KQCommonString.h"

namespace filestest {
namespace {

// Real time from the steady clock, so a script's limit does not depend on the run loop's virtual
// clock.
long long NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

}  // namespace

std::vector<Recording> Numbered(int n) {
  std::vector<Recording> list;
  for (int i = 1; i <= n; ++i)
    list.push_back({i, "Recording " + std::to_string(i), "2027-01-02 10:" + std::to_string(10 + i % 50),
                    "https://front.test/play/" + std::to_string(i)});
  return list;
}

// Page 13 of 130 entries at 10 a page holds indexes 120 to 129. A page past the end has an empty
// rescList but still the full rowCount. Titles, times and paths go into the JSON unescaped, so
// they must hold no quotes or backslashes.
testsupport::FakeHttpServer::Handler RecordingPages(std::vector<Recording> list, int pageSize) {
  return [list, pageSize](const testsupport::HttpRecordedRequest& request) {
    const int page = std::max(1, testsupport::PageOf(request));
    std::string items;
    for (size_t i = size_t(page - 1) * pageSize; i < list.size() && i < size_t(page) * pageSize; ++i) {
      const auto& r = list[i];
      items += (items.empty() ? "" : ",") + std::string("{\"rescId\":") + std::to_string(r.id) +
               ",\"roomId\":3,\"rescTitle\":" + Quoted(r.title) + ",\"startTime\":" + Quoted(r.time) +
               ",\"rescPath\":" + Quoted(r.path) + "}";
    }
    return testsupport::JsonReply("{\"resCode\":1,\"resMessage\":\"ok\",\"result\":{\"page\":" + std::to_string(page) +
                                  ",\"pageSize\":" + std::to_string(pageSize) +
                                  ",\"rowCount\":" + std::to_string(list.size()) + ",\"rescList\":[" + items + "]}}");
  };
}

std::vector<std::string>& AlertTexts() {
  static std::vector<std::string> texts;
  return texts;
}

void InstallAlertRecorder() {
  // The static's initialiser runs once in the process, so calling this from each SetUp installs a
  // single hook.
  static bool installed = NSAlert::setBeginSheetHook(
      [](NSAlert& alert, const std::shared_ptr<NSWindow>&, NSAlert::CompletionHandler done) {
        AlertTexts().push_back(alert.informativeText());
        // The answer is posted, not given at once, so the code that began the sheet returns before
        // its handler runs.
        NSRunLoop::post([done] {
          if (done) done(NSAlert::kAlertFirstButtonReturn);
        });
      });
  (void)installed;
}

ModalScript::ModalScript(std::vector<Step> steps, int limitMs) : m_steps(std::move(steps)), m_limitMs(limitMs) {}
// A tick still in the queue holds its own copy of the flag, finds it false and leaves the
// destroyed script alone.
ModalScript::~ModalScript() { *m_alive = false; }

void ModalScript::start() {
  m_startedMs = NowMs();
  NSRunLoop::post([this, alive = m_alive] {
    if (*alive) tick();
  });
}

void ModalScript::tick() {
  while (!finished() && m_steps[m_next].ready()) {
    // The step is counted as done before it acts, so finished() is already true while the last
    // action runs. Steps whose conditions already hold run in the same tick.
    auto act = m_steps[m_next++].act;
    if (act) act();
  }
  // The time is counted from start() over the whole script, not anew for each step. Posting
  // nothing more lets the queue run dry.
  if (finished() || NowMs() - m_startedMs > m_limitMs) return;
  ::usleep(1000);
  NSRunLoop::post([this, alive = m_alive] {
    if (*alive) tick();
  });
}

BrowserStub::BrowserStub() {
  m_record = m_dir.path() + "/opened";
  const std::string script = m_dir.path() + "/xdg-open";
  // The temporary stream closes at the end of this statement, so the script is complete before it
  // is made executable.
  std::ofstream(script) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '" << m_record << "'; done\n";
  ::chmod(script.c_str(), 0755);
  const char* path = std::getenv("PATH");
  m_oldPath = path ? path : "";
  ::setenv("PATH", (m_dir.path() + ":" + m_oldPath).c_str(), 1);
}

BrowserStub::~BrowserStub() { ::setenv("PATH", m_oldPath.c_str(), 1); }

std::vector<std::string> BrowserStub::Opened(size_t expected) const {
  std::vector<std::string> lines;
  // Waits up to about 3 seconds for the expected lines. With 0 expected it watches for about 0.3
  // seconds, to give an unwanted opening time to show.
  for (int i = 0; i < 300; ++i) {
    lines.clear();
    std::ifstream in(m_record);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    if (expected > 0 && lines.size() >= expected) break;
    if (expected == 0 && i > 30) break;
    ::usleep(10'000);
  }
  return lines;
}

void HomeFilesTest::SetUpTestSuite() {
  DataTest::SetUpTestSuite();
  // Runs after the base suite's set-up because it copies into that suite's bundle.
  testsupport::Shell("cp -r '" CORVA_UI_RESOURCES_DIR "/images' '" + bundle->path() + "/'");
}

void HomeFilesTest::SetUp() {
  DataTest::SetUp();
  InstallAlertRecorder();
  AlertTexts().clear();
  auto me = std::make_shared<TagUserInfoObj>();
  me->userId = datatest::kUser;
  me->userName = NSMutableString::make("alice");
  me->displayName = NSMutableString::make("Alice");
  KQDataManager::shared().setMyUserInfo(me);
  auto urls = NSMutableDictionary::make();
  urls->setObject(NSString::from("https://front.test/"), NSString::from("INTERFACE_HOMEPAGE"));
  NSUserDefaults::standardUserDefaults().setObject(urls, "MeetingFrontURL");
  auto service = MeetingFrontService::instance();
  auto pages = NSMutableDictionary::make();
  auto entry = NSMutableDictionary::make();
  entry->setObject(NSString::from(kShareUrl), NSString::from("url"));
  pages->setObject(entry, NSString::from("fileShare"));
  service->H5AddressDict = pages;
  WKFakeWebBackend::pages().clear();
  WKFakeWebBackend::pages()[kShareUrl].text = "Share test page";
}

void HomeFilesTest::TearDown() {
  NSUserDefaults::standardUserDefaults().removeObjectForKey("MeetingFrontURL");
  // Removed here for the test that sets it, so the extra host is gone even when that test stops at
  // a failed assertion.
  NSUserDefaults::standardUserDefaults().removeObjectForKey("RecordPlaybackHosts");
  WKFakeWebBackend::pages().clear();
  DataTest::TearDown();
}

std::string HomeFilesTest::Token() { return MeetingFrontManager::instance()->getAccountAuthentication(); }

std::string HomeFilesTest::Text(const std::string& key) {
  auto text = KQCommonString::getCommonStringByKey(key);
  // A key without a text comes back as the key itself.
  return text ? text->utf8() : key;
}

}  // namespace filestest
