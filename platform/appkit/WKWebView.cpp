#include "platform/appkit/WKWebView.h"

#include <cctype>

#include "platform/appkit/NSWindow.h"
#include "platform/appkit/WKFakeWebBackend.h"

namespace {
WKWebView::BackendFactory& WebBackendFactory() {
  static WKWebView::BackendFactory factory;
  return factory;
}
}  // namespace

void WKUserContentController::addScriptMessageHandler(std::shared_ptr<WKScriptMessageHandler> handler,
                                                      const std::string& name) {
  if (!handler || m_handlers.count(name)) return;  // the platform refuses a name twice
  m_handlers[name] = std::move(handler);
  if (m_observer) m_observer(name, true);
}

void WKUserContentController::removeScriptMessageHandlerForName(const std::string& name) {
  if (!m_handlers.erase(name)) return;
  if (m_observer) m_observer(name, false);
}

std::vector<std::string> WKUserContentController::handlerNames() const {
  std::vector<std::string> names;
  for (const auto& [name, handler] : m_handlers) names.push_back(name);
  return names;
}

std::shared_ptr<WKScriptMessageHandler> WKUserContentController::handlerNamed(const std::string& name) const {
  auto found = m_handlers.find(name);
  return found == m_handlers.end() ? nullptr : found->second;
}

std::shared_ptr<WKWebView> WKWebView::make(NSRect frame, WKWebViewConfiguration configuration) {
  return std::make_shared<WKWebView>(frame, std::move(configuration));
}

void WKWebView::setBackendFactory(BackendFactory factory) { WebBackendFactory() = std::move(factory); }

WKWebView::WKWebView(NSRect frame, WKWebViewConfiguration configuration)
    : NSView(frame), m_configuration(std::move(configuration)) {
  if (!m_configuration.userContentController) m_configuration.userContentController = WKUserContentController::make();
  m_backend = WebBackendFactory() ? WebBackendFactory()(*this) : nullptr;
  if (!m_backend) m_backend = std::make_unique<WKFakeWebBackend>(*this);
  m_configuration.userContentController->setObserver([backend = m_backend.get()](const std::string& name, bool added) {
    if (added) backend->handlerAdded(name);
    else backend->handlerRemoved(name);
  });
  for (const auto& name : m_configuration.userContentController->handlerNames()) m_backend->handlerAdded(name);
  m_backend->setFrameSize(frame.size);
}

WKWebView::~WKWebView() {
  m_configuration.userContentController->setObserver(nullptr);
  m_backend.reset();
}

void WKWebView::loadRequest(const NSURLRequest& request) { m_backend->loadRequest(request); }

void WKWebView::reload() { m_backend->reload(); }

void WKWebView::evaluateJavaScript(const std::string& script, WKWebViewBackend::ScriptCompletion completion) {
  m_backend->evaluateJavaScript(script, std::move(completion));
}

bool WKWebView::allowCertificateForHost(const std::string& pemPath, const std::string& host) {
  return m_backend->allowCertificateForHost(pemPath, host);
}

void WKWebView::reportStart(const std::string& url) {
  m_loading = true;
  m_committed = false;
  if (m_url.empty()) m_url = url;
  if (auto d = m_navigationDelegate.lock()) d->didStartProvisionalNavigation(*this);
}

void WKWebView::reportRedirect(const std::string&) {
  if (auto d = m_navigationDelegate.lock()) d->didReceiveServerRedirectForProvisionalNavigation(*this);
}

void WKWebView::reportCommit(const std::string& url) {
  m_url = url;
  m_committed = true;
  if (auto d = m_navigationDelegate.lock()) d->didCommitNavigation(*this);
  setNeedsDisplay(true);
}

void WKWebView::reportFinish() {
  m_loading = false;
  if (auto d = m_navigationDelegate.lock()) d->didFinishNavigation(*this);
  setNeedsDisplay(true);
}

void WKWebView::reportFailure(const NSError& error) {
  m_loading = false;
  auto d = m_navigationDelegate.lock();
  if (!d) return;
  if (m_committed) d->didFailNavigation(*this, error);
  else d->didFailProvisionalNavigation(*this, error);
}

void WKWebView::reportScriptMessage(const WKScriptMessage& message) {
  auto handler = m_configuration.userContentController->handlerNamed(message.name);
  if (handler) handler->userContentControllerDidReceiveScriptMessage(*this, message);
}

void WKWebView::reportChallenge(const NSURLAuthenticationChallenge& challenge,
                                std::function<void(NSURLSessionAuthChallengeDisposition)> done) {
  if (auto d = m_navigationDelegate.lock()) d->didReceiveAuthenticationChallenge(*this, challenge, std::move(done));
  else done(NSURLSessionAuthChallengeDisposition::kPerformDefaultHandling);
}

void WKWebView::reportAlert(const std::string& message, std::function<void()> done) {
  if (auto d = m_uiDelegate.lock()) d->runJavaScriptAlertPanelWithMessage(*this, message, std::move(done));
  else done();
}

void WKWebView::reportConfirm(const std::string& message, std::function<void(bool)> done) {
  if (auto d = m_uiDelegate.lock()) d->runJavaScriptConfirmPanelWithMessage(*this, message, std::move(done));
  else done(false);
}

void WKWebView::reportPrompt(const std::string& prompt, const std::string& text,
                             std::function<void(const std::string&)> done) {
  if (auto d = m_uiDelegate.lock()) d->runJavaScriptTextInputPanelWithPrompt(*this, prompt, text, std::move(done));
  else done("");
}

void WKWebView::reportNewWindow(const NSURLRequest& request) {
  if (auto d = m_uiDelegate.lock()) d->createWebViewForNavigation(*this, request);
}

void WKWebView::setFrame(NSRect frame) {
  NSView::setFrame(frame);
  m_backend->setFrameSize(frame.size);
}

void WKWebView::drawRect(cairo_t* cr, NSRect dirtyRect) {
  NSView::drawRect(cr, dirtyRect);
  m_backend->draw(cr, bounds());
}

void WKWebView::mouseDown(const NSEvent& event) {
  // The page takes the keys after a click into it.
  if (auto shown = window()) shown->makeFirstResponder(std::static_pointer_cast<NSResponder>(shared_from_this()));
  m_backend->mouseEvent(event);
}
void WKWebView::mouseUp(const NSEvent& event) { m_backend->mouseEvent(event); }
void WKWebView::mouseDragged(const NSEvent& event) { m_backend->mouseEvent(event); }
void WKWebView::keyDown(const NSEvent& event) { m_backend->keyEvent(event); }
void WKWebView::keyUp(const NSEvent& event) { m_backend->keyEvent(event); }

std::string WKSecurityOriginOf(const std::string& url) {
  const size_t colon = url.find("://");
  if (colon == std::string::npos || colon == 0) return "";
  std::string scheme = url.substr(0, colon);
  for (char c : scheme) {
    if (!isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') return "";
  }
  size_t end = url.find_first_of("/?#", colon + 3);
  std::string authority = url.substr(colon + 3, end == std::string::npos ? std::string::npos : end - colon - 3);
  if (const size_t at = authority.rfind('@'); at != std::string::npos) authority.erase(0, at + 1);
  if (authority.empty()) return "";
  for (char& c : scheme) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  for (char& c : authority) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  const size_t portAt = authority.rfind(':');
  if (portAt != std::string::npos && authority.find(']', portAt) == std::string::npos) {
    const std::string port = authority.substr(portAt + 1);
    if ((scheme == "https" && port == "443") || (scheme == "http" && port == "80") || port.empty()) {
      authority.erase(portAt);
    }
  }
  return scheme + "://" + authority;
}
