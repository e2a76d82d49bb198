#include "platform/appkit/WKFakeWebBackend.h"

#include <cairo.h>

#include "platform/foundation/NSRunLoop.h"

WKFakeWebBackend* WKFakeWebBackend::of(WKWebView& view) { return dynamic_cast<WKFakeWebBackend*>(&view.backend()); }

std::map<std::string, WKFakeWebBackend::Page>& WKFakeWebBackend::pages() {
  static std::map<std::string, Page> pages;
  return pages;
}

WKFakeWebBackend::~WKFakeWebBackend() { *m_alive = false; }

void WKFakeWebBackend::loadRequest(const NSURLRequest& request) {
  m_current = request.url;
  m_loads.push_back(request.url);
  const uint64_t generation = ++m_generation;
  std::weak_ptr<bool> alive = m_alive;
  NSRunLoop::post([this, alive, url = request.url, generation] {
    if (alive.lock()) run(url, generation);
  });
}

void WKFakeWebBackend::reload() {
  if (!m_current.empty()) loadRequest({m_current});
}

void WKFakeWebBackend::run(const std::string& url, uint64_t generation) {
  if (generation != m_generation) return;  // a later load replaced this one
  auto found = pages().find(url);
  const Page page = found == pages().end() ? Page{} : found->second;
  m_view.reportStart(url);
  std::string shown = url;
  if (!page.redirectTo.empty()) {
    shown = page.redirectTo;
    m_view.reportRedirect(shown);
  }
  if (page.failBefore) {
    m_view.reportFailure(*page.failBefore);
    return;
  }
  m_text = page.text;
  m_view.reportCommit(shown);
  if (page.failAfter) {
    m_view.reportFailure(*page.failAfter);
    return;
  }
  m_view.reportFinish();
}

void WKFakeWebBackend::evaluateJavaScript(const std::string& script, ScriptCompletion completion) {
  m_scripts.push_back(script);
  if (completion) completion("", nullptr);
}

bool WKFakeWebBackend::allowCertificateForHost(const std::string& pemPath, const std::string& host) {
  m_certificates.emplace_back(pemPath, host);
  return true;
}

void WKFakeWebBackend::draw(cairo_t* cr, NSRect bounds) {
  cairo_save(cr);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_rectangle(cr, 0, 0, bounds.size.width, bounds.size.height);
  cairo_fill(cr);
  cairo_set_source_rgb(cr, 0.1, 0.1, 0.1);
  cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, 16);
  cairo_move_to(cr, 20, 40);
  cairo_show_text(cr, m_text.c_str());
  cairo_restore(cr);
}

void WKFakeWebBackend::postMessage(const std::string& handler, const std::string& jsonBody) {
  postMessage(handler, jsonBody, WKFrameInfo{true, WKSecurityOriginOf(m_view.URL())});
}

void WKFakeWebBackend::postMessage(const std::string& handler, const std::string& jsonBody, const WKFrameInfo& frame) {
  m_view.reportScriptMessage(WKScriptMessage{handler, jsonBody, frame});
}

void WKFakeWebBackend::alert(const std::string& message) {
  m_view.reportAlert(message, [] {});
}

std::optional<bool> WKFakeWebBackend::confirm(const std::string& message) {
  std::optional<bool> answer;
  m_view.reportConfirm(message, [&answer](bool yes) { answer = yes; });
  return answer;
}

std::optional<std::string> WKFakeWebBackend::prompt(const std::string& text) {
  std::optional<std::string> answer;
  m_view.reportPrompt(text, "default", [&answer](const std::string& given) { answer = given; });
  return answer;
}

void WKFakeWebBackend::openWindow(const std::string& url) { m_view.reportNewWindow({url}); }

std::optional<NSURLSessionAuthChallengeDisposition> WKFakeWebBackend::challenge(
    const NSURLAuthenticationChallenge& challenge) {
  std::optional<NSURLSessionAuthChallengeDisposition> answer;
  m_view.reportChallenge(challenge, [&answer](NSURLSessionAuthChallengeDisposition d) { answer = d; });
  return answer;
}
