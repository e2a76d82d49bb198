#pragma once
// The embedded web view: a view that shows a page of a backend, named script-message
// handlers the page reaches as "window.webkit.messageHandlers.NAME.postMessage(body)",
// loading a request, evaluating script with a completion, and the navigation and UI
// delegates. The backend does the page's work: the scriptable fake (WKFakeWebBackend)
// unless a program installs another through setBackendFactory (the WebKitGTK one lives
// in platform/webkit). The content controller holds its handlers strongly, as the
// platform does, until they are removed.
//
// Threads: main thread only; every delegate and handler call arrives on it.
// Leaves out: cookies, history lists, user scripts, printing, zoom.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/appkit/NSView.h"

class WKWebView;

// "scheme://host[:port]" of an absolute address, lower case, without user information
// and without the scheme's default port; "" when the text has no scheme and host.
std::string WKSecurityOriginOf(const std::string& url);

struct NSURLRequest {
  std::string url;
};

// The frame a message came from: its origin ("scheme://host[:port]") and whether it is
// the page's top frame.
struct WKFrameInfo {
  bool mainFrame = true;
  std::string securityOrigin;
};

struct WKScriptMessage {
  std::string name;
  std::string body;  // the posted value as JSON text
  WKFrameInfo frameInfo;
};

struct NSError {
  std::string domain;
  long code = 0;
  std::string localizedDescription;
};

class WKScriptMessageHandler {
 public:
  virtual ~WKScriptMessageHandler() = default;
  virtual void userContentControllerDidReceiveScriptMessage(WKWebView& webView, const WKScriptMessage& message) = 0;
};

class WKUserContentController final : public NSObject {
 public:
  static std::shared_ptr<WKUserContentController> make() { return std::make_shared<WKUserContentController>(); }
  void addScriptMessageHandler(std::shared_ptr<WKScriptMessageHandler> handler, const std::string& name);
  void removeScriptMessageHandlerForName(const std::string& name);
  std::vector<std::string> handlerNames() const;
  std::shared_ptr<WKScriptMessageHandler> handlerNamed(const std::string& name) const;
  // The view's backend hears each name added (true) and removed (false).
  void setObserver(std::function<void(const std::string& name, bool added)> observer) {
    m_observer = std::move(observer);
  }

 private:
  std::map<std::string, std::shared_ptr<WKScriptMessageHandler>> m_handlers;
  std::function<void(const std::string&, bool)> m_observer;
};

struct WKWebViewConfiguration {
  std::shared_ptr<WKUserContentController> userContentController = WKUserContentController::make();
};

// Server trust, or a credential the server asks for (HTTP Basic, client certificate...).
struct NSURLAuthenticationChallenge {
  static constexpr const char* kServerTrust = "NSURLAuthenticationMethodServerTrust";
  std::string authenticationMethod;
  std::string host;
};
enum class NSURLSessionAuthChallengeDisposition {
  kUseCredential,
  kPerformDefaultHandling,
  kCancelAuthenticationChallenge,
  kRejectProtectionSpace,
};

// Every method is optional; the defaults do what the platform does without a delegate.
class WKNavigationDelegate {
 public:
  virtual ~WKNavigationDelegate() = default;
  virtual void didStartProvisionalNavigation(WKWebView&) {}
  virtual void didReceiveServerRedirectForProvisionalNavigation(WKWebView&) {}
  virtual void didCommitNavigation(WKWebView&) {}
  virtual void didFinishNavigation(WKWebView&) {}
  virtual void didFailProvisionalNavigation(WKWebView&, const NSError&) {}
  virtual void didFailNavigation(WKWebView&, const NSError&) {}
  virtual void didReceiveAuthenticationChallenge(WKWebView&, const NSURLAuthenticationChallenge&,
                                                 std::function<void(NSURLSessionAuthChallengeDisposition)> done) {
    done(NSURLSessionAuthChallengeDisposition::kPerformDefaultHandling);
  }
};

class WKUIDelegate {
 public:
  virtual ~WKUIDelegate() = default;
  virtual void runJavaScriptAlertPanelWithMessage(WKWebView&, const std::string&, std::function<void()> done) {
    done();
  }
  virtual void runJavaScriptConfirmPanelWithMessage(WKWebView&, const std::string&, std::function<void(bool)> done) {
    done(false);
  }
  virtual void runJavaScriptTextInputPanelWithPrompt(WKWebView&, const std::string&, const std::string&,
                                                     std::function<void(const std::string&)> done) {
    done("");
  }
  // A page asks for a new window; the answer is never a second view here.
  virtual void createWebViewForNavigation(WKWebView&, const NSURLRequest&) {}
};

// What a backend does for the view, and tells it back through the view's report calls.
class WKWebViewBackend {
 public:
  using ScriptCompletion = std::function<void(const std::string& result, const NSError* error)>;
  virtual ~WKWebViewBackend() = default;
  virtual void loadRequest(const NSURLRequest& request) = 0;
  virtual void reload() = 0;
  virtual void evaluateJavaScript(const std::string& script, ScriptCompletion completion) = 0;
  virtual void handlerAdded(const std::string&) {}
  virtual void handlerRemoved(const std::string&) {}
  // A PEM certificate file accepted for that host only.
  virtual bool allowCertificateForHost(const std::string& pemPath, const std::string& host) = 0;
  virtual void setFrameSize(NSSize) {}
  virtual void draw(cairo_t*, NSRect) {}
  virtual void mouseEvent(const NSEvent&) {}
  virtual void keyEvent(const NSEvent&) {}
};

class WKWebView final : public NSView {
 public:
  using BackendFactory = std::function<std::unique_ptr<WKWebViewBackend>(WKWebView& view)>;
  static std::shared_ptr<WKWebView> make(NSRect frame, WKWebViewConfiguration configuration);
  // The backend every later view gets; nil returns to the fake.
  static void setBackendFactory(BackendFactory factory);
  WKWebView(NSRect frame, WKWebViewConfiguration configuration);
  ~WKWebView() override;

  const WKWebViewConfiguration& configuration() const { return m_configuration; }
  WKWebViewBackend& backend() { return *m_backend; }
  void setNavigationDelegate(std::weak_ptr<WKNavigationDelegate> d) { m_navigationDelegate = std::move(d); }
  void setUIDelegate(std::weak_ptr<WKUIDelegate> d) { m_uiDelegate = std::move(d); }

  void loadRequest(const NSURLRequest& request);
  void reload();
  void evaluateJavaScript(const std::string& script, WKWebViewBackend::ScriptCompletion completion);
  bool allowCertificateForHost(const std::string& pemPath, const std::string& host);
  // The address of the page shown or being committed; "" before the first commit.
  const std::string& URL() const { return m_url; }
  bool isLoading() const { return m_loading; }

  // Reports of the backend.
  void reportStart(const std::string& url);
  void reportRedirect(const std::string& url);
  void reportCommit(const std::string& url);
  void reportFinish();
  void reportFailure(const NSError& error);
  void reportScriptMessage(const WKScriptMessage& message);
  void reportChallenge(const NSURLAuthenticationChallenge& challenge,
                       std::function<void(NSURLSessionAuthChallengeDisposition)> done);
  void reportAlert(const std::string& message, std::function<void()> done);
  void reportConfirm(const std::string& message, std::function<void(bool)> done);
  void reportPrompt(const std::string& prompt, const std::string& text, std::function<void(const std::string&)> done);
  void reportNewWindow(const NSURLRequest& request);

  void setFrame(NSRect frame) override;
  void drawRect(cairo_t* cr, NSRect dirtyRect) override;
  void mouseDown(const NSEvent& event) override;
  void mouseUp(const NSEvent& event) override;
  void mouseDragged(const NSEvent& event) override;
  void keyDown(const NSEvent& event) override;
  void keyUp(const NSEvent& event) override;
  bool acceptsFirstResponder() const override { return true; }

 private:
  WKWebViewConfiguration m_configuration;
  std::unique_ptr<WKWebViewBackend> m_backend;
  std::weak_ptr<WKNavigationDelegate> m_navigationDelegate;
  std::weak_ptr<WKUIDelegate> m_uiDelegate;
  std::string m_url;
  bool m_loading = false;
  bool m_committed = false;
};
