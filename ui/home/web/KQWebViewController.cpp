#include "ui/home/web/KQWebViewController.h"

#include "base/LogSafeText.h"
#include "platform/appkit/NSAlert.h"
#include "platform/appkit/NSFont.h"
#include "platform/appkit/NSImage.h"
#include "platform/appkit/NSImageView.h"
#include "platform/appkit/NSLayoutConstraint.h"
#include "platform/appkit/NSWindow.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/foundation/NSValue.h"
#include "platform/open_url.h"
#include "ui/app/GlobalMethods.h"
#include "ui/app/front/MeetingFrontManager.h"
#include "ui/app/front/MeetingFrontService.h"
#include "ui/app/net/FeatureManager.h"
#include "ui/foundation/strings/KQCommonString.h"
#include "ui/foundation/support/ColorConversion.h"
#include "ui/foundation/support/KQTools.h"
#include "ui/foundation/support/UiLog.h"
#include "ui/foundation/windows/AlertWindowControllers.h"
#include "ui/foundation/windows/ViewControllerAdditions.h"
#include "ui/home/web/KQH5AnswerModels.h"
#include "ui/home/web/KQWebLogMask.h"

namespace {

constexpr double kLoadingImageSide = 32;
constexpr double kLoadingImageAboveCentre = 14;
constexpr double kLoadingLabelGap = 15;

std::string TrimSpacesAndTabs(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return "";
  const size_t last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

std::string WebText(const char* key) {
  auto text = KQCommonString::getCommonStringByKey(key);
  return text ? text->utf8() : key;
}

bool IsWebAddress(const std::string& url) {
  const std::string origin = WKSecurityOriginOf(url);
  return origin.rfind("https://", 0) == 0 || origin.rfind("http://", 0) == 0;
}

}  // namespace

std::weak_ptr<KQWebViewController> KQWebViewController::weakSelf() {
  return std::static_pointer_cast<KQWebViewController>(shared_from_this());
}

std::shared_ptr<WKWebView> KQWebViewController::webView() {
  if (m_webView) return m_webView;
  WKWebViewConfiguration configuration;
  auto self = std::static_pointer_cast<KQWebViewController>(shared_from_this());
  configuration.userContentController->addScriptMessageHandler(self, kMessageHandlerName);
  m_webView = WKWebView::make({}, configuration);
  m_webView->setNavigationDelegate(self);
  m_webView->setUIDelegate(self);
  // A test server's own certificate, trusted for its host only.
  if (auto trusted = NSUserDefaults::standardUserDefaults().dictionaryForKey(kTrustedCertificateKey)) {
    auto host = ns_cast<NSString>(trusted->objectForKey("host"));
    auto file = ns_cast<NSString>(trusted->objectForKey("certificate"));
    if (host && file && !m_webView->allowCertificateForHost(file->utf8(), host->utf8())) {
      UiLogLine("KQWebViewController: the certificate for %s was not read", WBASELIB::LogSafeText(host->utf8()).c_str());
    }
  }
  return m_webView;
}

void KQWebViewController::viewDidLoad() {
  KQXViewController::viewDidLoad();
  addPageHandlers();
  setupUI();
  auto weak = weakSelf();
  getUrlWithPage(pageIdentifier(), [weak](const std::optional<std::string>& url) {
    if (auto self = weak.lock()) self->loadUrl(url);
  });
}

void KQWebViewController::viewDidAppear() {
  KQXViewController::viewDidAppear();
  // A presented pane gets its back button here; the page leaves through its own links.
  if (hasBackBtn()) backBtn()->setHidden(true);
}

void KQWebViewController::addPageHandlers() {
  addPageHandler("openUrl", [this](const KQH5ToAppModel& message) { openUrl(message); });
}

void KQWebViewController::addPageHandler(const std::string& identity, PageHandler handler) {
  m_pageHandlers[identity] = std::move(handler);
}

std::vector<std::string> KQWebViewController::pageHandlerNames() const {
  std::vector<std::string> names;
  for (const auto& [name, handler] : m_pageHandlers) names.push_back(name);
  return names;
}

void KQWebViewController::setupUI() {
  auto root = view();
  auto web = webView();
  root->addSubview(web);
  ConstraintMaker::make(web, [&](ConstraintMaker& make) {
    make.left().equalTo(root);
    make.right().equalTo(root);
    make.top().equalTo(root);
    make.bottom().equalTo(root);
  });
  if (hasBackBtn()) backBtn()->setHidden(true);

  m_loadingView = KQView::make();
  m_loadingView->setWantsLayer(true);
  m_loadingView->layer().backgroundColor = NSColor::whiteColor();
  root->addSubview(m_loadingView);
  ConstraintMaker::make(m_loadingView, [&](ConstraintMaker& make) {
    make.left().equalTo(root);
    make.right().equalTo(root);
    make.top().equalTo(root);
    make.bottom().equalTo(root);
  });
  m_loadingImage = NSImageView::make();
  m_loadingImage->setImage(NSImage::imageNamed("image_loading"));
  m_loadingView->addSubview(m_loadingImage);
  std::shared_ptr<NSView> overlay = m_loadingView;
  ConstraintMaker::make(m_loadingImage, [&](ConstraintMaker& make) {
    make.width().equalToConstant(kLoadingImageSide);
    make.height().equalToConstant(kLoadingImageSide);
    make.centerX().equalTo(overlay);
    make.centerY().equalTo(overlay).offset(-kLoadingImageAboveCentre);
  });
  m_loadingLabel = KQLabel::make();
  m_loadingLabel->setText(NSString::from("loading"));
  m_loadingLabel->setTextColor(kq_rgbByHexString("9191A1"));
  m_loadingLabel->setFont(NSFont::systemFontOfSize(12));
  m_loadingView->addSubview(m_loadingLabel);
  std::shared_ptr<NSView> image = m_loadingImage;
  ConstraintMaker::make(m_loadingLabel, [&](ConstraintMaker& make) {
    make.centerX().equalTo(overlay);
    make.top().equalTo(image, NSLayoutAttribute::kBottom).offset(kLoadingLabelGap);
  });
}

std::optional<std::string> KQWebViewController::urlOfPage(const std::string& page) const {
  auto pages = MeetingFrontService::instance()->H5AddressDict;
  if (!pages || page.empty()) return std::nullopt;
  auto entry = ns_cast<NSDictionary>(pages->objectForKey(page));
  auto url = entry ? ns_cast<NSString>(entry->objectForKey("url")) : nullptr;
  if (!url) return std::nullopt;
  return url->utf8();
}

void KQWebViewController::getUrlWithPage(const std::string& page, UrlCallBack callBack) {
  m_H5UrlCallBack = std::move(callBack);
  if (page.empty()) {
    if (m_H5UrlCallBack) m_H5UrlCallBack(std::nullopt);
    return;
  }
  auto pages = MeetingFrontService::instance()->H5AddressDict;
  if (pages && pages->count() > 0) {
    if (m_H5UrlCallBack) m_H5UrlCallBack(urlOfPage(page));
    return;
  }
  requestEntranceConfig();
}

void KQWebViewController::requestEntranceConfig() {
  auto weak = weakSelf();
  auto front = MeetingFrontService::instance();
  front->kq_requestEntranceConfig([weak](NSInteger result, NSInteger, const std::shared_ptr<NSString>&) {
    auto self = weak.lock();
    if (!self) return;
    if (result == 1) {
      FeatureManager::setLoginTypeFeature(MeetingFrontService::instance()->isPublicLoginType());
      MeetingFrontManager::instance()->updateCustomNetworkFeature();
      self->fetchServiceAddresses();
      return;
    }
    UiLogLine("KQWebViewController: entrance configuration refused (%ld)", static_cast<long>(result));
    self->showMsg(WebText(result == -1 ? "ServiceVersionTooLow" : "File_Error_2"), self->view()->window());
  });
}

void KQWebViewController::fetchServiceAddresses() {
  auto weak = weakSelf();
  MeetingFrontService::instance()->kq_fetchServerAddresses([weak](NSInteger type, bool access) {
    // The front service completes on the main thread; the post keeps the hop explicit
    // for a caller that does not.
    NSRunLoop::post([weak, type, access] {
      auto self = weak.lock();
      if (!self) return;
      if (access) {
        if (self->m_H5UrlCallBack) self->m_H5UrlCallBack(self->urlOfPage(self->pageIdentifier()));
        return;
      }
      UiLogLine("KQWebViewController: server addresses not fetched (%ld)", static_cast<long>(type));
      self->showMsg(WebText(type == 2 ? "SaveServerAddressFailed" : "GetServerAddressFailed"), self->view()->window());
    });
  });
}

void KQWebViewController::loadUrl(const std::optional<std::string>& url) {
  const std::string trimmed = url ? TrimSpacesAndTabs(*url) : "";
  if (url) m_urlStr = *url;
  if (!url || !IsWebAddress(trimmed)) {
    UiLogLine("KQWebViewController: no address to load for page \"%s\"", WBASELIB::LogSafeText(pageIdentifier()).c_str());
    auto weak = weakSelf();
    auto leave = [weak] {
      if (auto self = weak.lock()) self->back();
    };
    KQAlertWindowController::modalAlertWindowWithMessage("PageFailedLoadPleaseTryAgain", "Back", "Retry", leave, leave);
    return;
  }
  m_pageOrigin = WKSecurityOriginOf(trimmed);
  m_failureShown = false;
  webView()->loadRequest({trimmed});
}

std::optional<std::string> KQWebViewController::getOauthVerifyCode() {
  const std::string id = GlobalMethods::buildSetting("OAuthClientIdPublic");
  const std::string secret = GlobalMethods::buildSetting("OAuthSecretPublic");
  if (id.empty() || secret.empty()) return std::nullopt;
  auto encoded = KQTools::base64EncodeString(*NSString::from(id + ":" + secret));
  if (!encoded) return std::nullopt;
  return "Basic " + encoded->utf8();
}

std::optional<std::string> KQWebViewController::getInterfaceHomepageUrl() {
  auto urls = NSUserDefaults::standardUserDefaults().dictionaryForKey("MeetingFrontURL");
  auto homepage = urls ? ns_cast<NSString>(urls->objectForKey("INTERFACE_HOMEPAGE")) : nullptr;
  if (!homepage) return std::nullopt;
  return homepage->utf8();
}

void KQWebViewController::sendMessageToWeb(KQAppToH5Model& model) {
  auto web = webView();
  if (m_pageOrigin.empty() || WKSecurityOriginOf(web->URL()) != m_pageOrigin) {
    UiLogLine("KQWebViewController: no answer to \"%s\": the view left the page's origin",
              WBASELIB::LogSafeText(model.identity ? model.identity->utf8() : "").c_str());
    return;
  }
  auto text = [](const std::optional<std::string>& value) { return value ? KQH5Text(*value) : nullptr; };
  model.data->oauthVerify = text(getOauthVerifyCode());
  model.data->interfaceDomain = text(getInterfaceHomepageUrl());
  model.data->language = KQH5Text(GlobalMethods::h5CurrentLanguage()->utf8());
  const std::string json = model.toJSONString();
  UiLogLine("sendMessageToWeb %s", WBASELIB::LogSafeText(KQMaskedForLog(json)).c_str());
  web->evaluateJavaScript("PageMessageHandle(" + json + ")", [](const std::string& result, const NSError* error) {
    if (error) UiLogLine("error %s", WBASELIB::LogSafeText(error->localizedDescription).c_str());
    else UiLogLine("response %s", WBASELIB::LogSafeText(KQMaskedForLog(result)).c_str());
  });
}

void KQWebViewController::userContentControllerDidReceiveScriptMessage(WKWebView& web, const WKScriptMessage& message) {
  UiLogLine("didReceiveScriptMessage name:%s body:%s", WBASELIB::LogSafeText(message.name).c_str(),
            WBASELIB::LogSafeText(KQMaskedForLog(message.body)).c_str());
  if (message.name != kMessageHandlerName) return;
  if (m_pageOrigin.empty() || message.frameInfo.securityOrigin != m_pageOrigin ||
      WKSecurityOriginOf(web.URL()) != m_pageOrigin) {
    UiLogLine("KQWebViewController: message from \"%s\" ignored: not the page's origin",
              WBASELIB::LogSafeText(message.frameInfo.securityOrigin).c_str());
    return;
  }
  auto model = KQH5ToAppModel::fromMessageBody(message.body);
  if (!model) {
    UiLogLine("KQWebViewController: message ignored: not a JSON envelope");
    return;
  }
  auto handler = m_pageHandlers.find(model->identity);
  if (handler == m_pageHandlers.end()) {
    UiLogLine("KQWebViewController: identity \"%s\" ignored", WBASELIB::LogSafeText(model->identity).c_str());
    return;
  }
  auto keep = shared_from_this();  // a handler may leave the page
  handler->second(*model);
}

bool KQWebViewController::openInBrowser(const std::string& url) {
  if (!IsWebAddress(url)) {
    UiLogLine("KQWebViewController: not opening \"%s\": only http and https addresses",
              WBASELIB::LogSafeText(url).c_str());
    return false;
  }
  std::string reason;
  if (!platform::OpenUrl(url, &reason)) {
    UiLogLine("KQWebViewController: could not open the address: %s", reason.c_str());
    return false;
  }
  return true;
}

void KQWebViewController::openUrl(const KQH5ToAppModel& message) {
  auto model = KQOpenUrlModel::from(message);
  if (!model->data->url) return;
  openInBrowser(TrimSpacesAndTabs(*model->data->url));
}

void KQWebViewController::back() {
  detachPage();
  popViewController(*this);
}

void KQWebViewController::detachPage() {
  if (m_webView) m_webView->configuration().userContentController->removeScriptMessageHandlerForName(kMessageHandlerName);
}

void KQWebViewController::viewDidDisappear() {
  KQXViewController::viewDidDisappear();
  detachPage();
}

void KQWebViewController::showMsg(const std::string& text, const std::shared_ptr<NSWindow>& window) {
  auto alert = NSAlert::make();
  alert->addButtonWithTitle(WebText("Common_String_Ok"));
  alert->setMessageText("");
  alert->setInformativeText(text);
  alert->setAlertStyle(NSAlertStyle::kWarning);
  auto weak = weakSelf();
  alert->beginSheetModalForWindow(window, [weak](long) {
    if (auto self = weak.lock()) self->back();
  });
}

void KQWebViewController::showLoadFailure() {
  if (m_failureShown) return;  // one alert per load
  m_failureShown = true;
  auto weak = weakSelf();
  // Not inside the engine's callback: the alert runs a modal session of its own.
  NSRunLoop::post([weak] {
    if (!weak.lock()) return;
    KQAlertWindowController::modalAlertWindowWithMessage(
        "PageFailedLoadPleaseTryAgain", "Back", "Retry",
        [weak] {
          if (auto self = weak.lock()) self->back();
        },
        [weak] {
          if (auto self = weak.lock()) self->loadUrl(self->m_urlStr);
        });
  });
}

void KQWebViewController::didStartProvisionalNavigation(WKWebView&) {
  if (m_loadingView) m_loadingView->setHidden(false);
}

void KQWebViewController::didReceiveServerRedirectForProvisionalNavigation(WKWebView& web) {
  UiLogLine("KQWebViewController: redirected to %s", WBASELIB::LogSafeText(WKSecurityOriginOf(web.URL())).c_str());
}

void KQWebViewController::didCommitNavigation(WKWebView&) {}

void KQWebViewController::didFinishNavigation(WKWebView&) {
  if (m_loadingView) m_loadingView->setHidden(true);
}

void KQWebViewController::didFailProvisionalNavigation(WKWebView&, const NSError& error) {
  UiLogLine("KQWebViewController: load failed (%s %ld): %s", WBASELIB::LogSafeText(error.domain).c_str(), error.code,
            WBASELIB::LogSafeText(error.localizedDescription).c_str());
  showLoadFailure();
  if (m_loadingView) m_loadingView->setHidden(true);
}

void KQWebViewController::didFailNavigation(WKWebView& web, const NSError& error) {
  didFailProvisionalNavigation(web, error);
}

void KQWebViewController::didReceiveAuthenticationChallenge(
    WKWebView&, const NSURLAuthenticationChallenge& challenge,
    std::function<void(NSURLSessionAuthChallengeDisposition)> done) {
  // Server trust included: the engine verifies the certificate and host name.
  UiLogLine("KQWebViewController: %s challenge from %s, default handling",
            WBASELIB::LogSafeText(challenge.authenticationMethod).c_str(),
            WBASELIB::LogSafeText(challenge.host).c_str());
  done(NSURLSessionAuthChallengeDisposition::kPerformDefaultHandling);
}

void KQWebViewController::runJavaScriptAlertPanelWithMessage(WKWebView&, const std::string& message,
                                                             std::function<void()> done) {
  UiLogLine("Alert :%s", WBASELIB::LogSafeText(message).c_str());
  done();
}

void KQWebViewController::runJavaScriptConfirmPanelWithMessage(WKWebView&, const std::string&,
                                                               std::function<void(bool)> done) {
  done(false);
}

void KQWebViewController::runJavaScriptTextInputPanelWithPrompt(WKWebView&, const std::string&, const std::string&,
                                                                std::function<void(const std::string&)> done) {
  done("");
}

void KQWebViewController::createWebViewForNavigation(WKWebView&, const NSURLRequest& request) {
  openInBrowser(TrimSpacesAndTabs(request.url));
}
