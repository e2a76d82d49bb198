#pragma once
// What the recordings and own-information tests share, over the web data tests'
// signed-in stand-in: the own user (1234, "alice"), the front server's home page and
// share page on https://front.test, recording pages made from a list of entries, the
// alerts' texts (answered with OK), a stub xdg-open first on PATH, and a script of steps
// run inside a modal run (the virtual clock's nested loop returns once the queue is idle,
// so the script keeps it busy while it waits for the stand-in's replies).
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/TempDir.h"
#include "tests/uidata/DataFixture.h"

namespace filestest {

constexpr const char* kShareUrl = "https://front.test/pages/share";
constexpr const char* kMyFiles = "INTERFACE_RECORD_TASK_LIST";
constexpr const char* kSharedFiles = "INTERFACE_RECORD_SHARE_TASK_LIST";

struct Recording {
  int64_t id;
  std::string title, time, path;
};
// A route answering the pages of the list, pageSize entries each, page by the query.
testsupport::FakeHttpServer::Handler RecordingPages(std::vector<Recording> list, int pageSize = 10);
// n recordings, ids from 1, on https://front.test/play/<id>.
std::vector<Recording> Numbered(int n);

// The texts of the alerts shown since the last Clear, each answered with OK.
std::vector<std::string>& AlertTexts();
void InstallAlertRecorder();

// Steps run one after another inside a nested loop: each waits (real time, at most the
// limit) until its condition holds, then acts. Ends when done, or at the limit with the
// step it stopped at.
class ModalScript {
 public:
  struct Step {
    std::string what;
    std::function<bool()> ready;
    std::function<void()> act;
  };
  explicit ModalScript(std::vector<Step> steps, int limitMs = 20000);
  ~ModalScript();
  void start();
  bool finished() const { return m_next >= m_steps.size(); }
  // The step the script stopped at, "" when it finished.
  std::string stoppedAt() const { return finished() ? "" : m_steps[m_next].what; }

 private:
  void tick();
  std::vector<Step> m_steps;
  size_t m_next = 0;
  int m_limitMs;
  long long m_startedMs = 0;
  std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

// A stub xdg-open first on PATH that writes each argument on a line.
class BrowserStub {
 public:
  BrowserStub();
  ~BrowserStub();
  // What the stub was given, waiting a little for the detached processes.
  std::vector<std::string> Opened(size_t expected) const;

 private:
  testsupport::TempDir m_dir;
  std::string m_record, m_oldPath;
};

class HomeFilesTest : public datatest::DataTest {
 protected:
  // The web data suite's, with the pictures in the bundle too.
  static void SetUpTestSuite();
  void SetUp() override;
  void TearDown() override;
  static std::string Token();
  static std::string Text(const std::string& key);
};

}  // namespace filestest
