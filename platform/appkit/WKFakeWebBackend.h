#pragma once
// The web view's scriptable backend for tests and headless runs: a load runs its
// navigation steps (start, redirect, commit, finish, or a failure before or after the
// commit) on the next run-loop turn, as the test scripted the address; the page "posts"
// messages and raises dialogs when the test says so; every evaluated script, load and
// trusted certificate is recorded. The page draws its text in the view. Main thread only.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/appkit/NSEvent.h"
#include "platform/appkit/WKWebView.h"

class WKFakeWebBackend final : public WKWebViewBackend {
 public:
  struct Page {
    std::string text;                    // drawn in the view
    std::string redirectTo;              // a server redirect to this address first
    std::optional<NSError> failBefore;   // fails before the commit
    std::optional<NSError> failAfter;    // fails after the commit
  };
  // The fake of a view; nil when the view runs another backend.
  static WKFakeWebBackend* of(WKWebView& view);
  // Scripts every fake's addresses: the page for each address (an address not listed
  // loads an empty page).
  static std::map<std::string, Page>& pages();

  explicit WKFakeWebBackend(WKWebView& view) : m_view(view) {}
  ~WKFakeWebBackend() override;

  void loadRequest(const NSURLRequest& request) override;
  void reload() override;
  void evaluateJavaScript(const std::string& script, ScriptCompletion completion) override;
  bool allowCertificateForHost(const std::string& pemPath, const std::string& host) override;
  void draw(cairo_t* cr, NSRect bounds) override;

  // The page posts a message from its top frame (the shown address's origin), or from
  // the frame given.
  void postMessage(const std::string& handler, const std::string& jsonBody);
  void postMessage(const std::string& handler, const std::string& jsonBody, const WKFrameInfo& frame);
  // The page's dialogs and window requests; the answers are returned (or recorded).
  void alert(const std::string& message);
  std::optional<bool> confirm(const std::string& message);
  std::optional<std::string> prompt(const std::string& prompt);
  void openWindow(const std::string& url);
  std::optional<NSURLSessionAuthChallengeDisposition> challenge(const NSURLAuthenticationChallenge& challenge);

  void mouseEvent(const NSEvent& event) override { m_events.push_back("mouse " + std::to_string(unsigned(event.type()))); }
  void keyEvent(const NSEvent& event) override { m_events.push_back("key " + event.characters()); }
  // The view's mouse and keys, in order.
  const std::vector<std::string>& events() const { return m_events; }
  const std::vector<std::string>& loads() const { return m_loads; }
  const std::vector<std::string>& scripts() const { return m_scripts; }
  const std::vector<std::string>& handlers() const { return m_handlers; }
  const std::vector<std::pair<std::string, std::string>>& certificates() const { return m_certificates; }
  void handlerAdded(const std::string& name) override { m_handlers.push_back("+" + name); }
  void handlerRemoved(const std::string& name) override { m_handlers.push_back("-" + name); }

 private:
  void run(const std::string& url, uint64_t generation);

  WKWebView& m_view;
  std::string m_current;  // the address last asked for
  std::string m_text;
  uint64_t m_generation = 0;
  std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
  std::vector<std::string> m_loads;
  std::vector<std::string> m_events;
  std::vector<std::string> m_scripts;
  std::vector<std::string> m_handlers;
  std::vector<std::pair<std::string, std::string>> m_certificates;
};
