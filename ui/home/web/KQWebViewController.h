#pragma once
// The base of the panes that show a front-server page: it finds the page's address in
// the front services' page table (asking for the entrance configuration and the server
// addresses first while the table is empty), loads it in a web view with a loading
// overlay, and carries JSON envelopes both ways: the page posts to "NativeMessageHandle"
// and is answered through "PageMessageHandle(<json>)".
//
// Only the identities in the controller's handler table run ("openUrl" here; each page
// adds its own), and only for a message from a frame of the page's origin while the view
// still shows that origin; every other message is logged and left unanswered. Addresses
// a page asks to open go to the browser only when they are http or https. Certificates
// are checked by the engine; a failed load, before or after its commit, offers Back and
// Retry. Log lines mask passwords, tokens and the OAuth text.
//
// The content controller holds this controller as its message handler until the page is
// left or closed: back, an alert that leaves, its Back button or any other dismissal
// (viewDidDisappear), or the close of the window it is a tab of (detachPage, called by
// that window's controller). Main thread only.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/appkit/WKWebView.h"
#include "ui/app/login/KQXViewController.h"
#include "ui/foundation/widgets/BLLabel.h"
#include "ui/home/web/KQH5Envelopes.h"

class NSImageView;
class NSWindow;

class KQWebViewController : public KQXViewController,
                            public WKScriptMessageHandler,
                            public WKNavigationDelegate,
                            public WKUIDelegate {
 public:
  static constexpr const char* kMessageHandlerName = "NativeMessageHandle";
  // User default: {"host": name, "certificate": PEM file} trusted for that host alone.
  static constexpr const char* kTrustedCertificateKey = "WebPageTrustedCertificate";
  using UrlCallBack = std::function<void(const std::optional<std::string>& url)>;
  using PageHandler = std::function<void(const KQH5ToAppModel& message)>;

  std::shared_ptr<WKWebView> webView();
  const std::string& urlStr() const { return m_urlStr; }
  const UrlCallBack& H5UrlCallBack() const { return m_H5UrlCallBack; }
  std::shared_ptr<KQView> loadingView() const { return m_loadingView; }
  std::shared_ptr<NSImageView> loadingImage() const { return m_loadingImage; }
  std::shared_ptr<KQLabel> loadingLabel() const { return m_loadingLabel; }

  virtual std::string pageIdentifier() const { return ""; }
  void viewDidAppear() override;
  void getUrlWithPage(const std::string& page, UrlCallBack callBack);
  void requestEntranceConfig();
  void fetchServiceAddresses();
  void loadUrl(const std::optional<std::string>& url);
  void sendMessageToWeb(KQAppToH5Model& model);
  void openUrl(const KQH5ToAppModel& message);
  // Unregisters the message handler and leaves the page.
  void back();
  // Unregisters the message handler: the page's messages reach no one after its close.
  void detachPage();
  // A page dismissed in any way lets go of its handler.
  void viewDidDisappear() override;
  // A sheet with one OK button on the window (alone without one); dismissing it leaves
  // the page.
  void showMsg(const std::string& text, const std::shared_ptr<NSWindow>& window);
  // "Basic " and the Base64 of the public-cloud OAuth pair of the build settings;
  // nothing when the settings lack it.
  static std::optional<std::string> getOauthVerifyCode();
  static std::optional<std::string> getInterfaceHomepageUrl();
  // The origin answers are given to: that of the address last loaded.
  const std::string& pageOrigin() const { return m_pageOrigin; }
  // The identities the page may run.
  std::vector<std::string> pageHandlerNames() const;

  // WKScriptMessageHandler
  void userContentControllerDidReceiveScriptMessage(WKWebView& webView, const WKScriptMessage& message) override;
  // WKNavigationDelegate
  void didStartProvisionalNavigation(WKWebView& webView) override;
  void didReceiveServerRedirectForProvisionalNavigation(WKWebView& webView) override;
  void didCommitNavigation(WKWebView& webView) override;
  void didFinishNavigation(WKWebView& webView) override;
  void didFailProvisionalNavigation(WKWebView& webView, const NSError& error) override;
  void didFailNavigation(WKWebView& webView, const NSError& error) override;
  void didReceiveAuthenticationChallenge(WKWebView& webView, const NSURLAuthenticationChallenge& challenge,
                                         std::function<void(NSURLSessionAuthChallengeDisposition)> done) override;
  // WKUIDelegate
  void runJavaScriptAlertPanelWithMessage(WKWebView& webView, const std::string& message,
                                          std::function<void()> done) override;
  void runJavaScriptConfirmPanelWithMessage(WKWebView& webView, const std::string& message,
                                            std::function<void(bool)> done) override;
  void runJavaScriptTextInputPanelWithPrompt(WKWebView& webView, const std::string& prompt,
                                             const std::string& text,
                                             std::function<void(const std::string&)> done) override;
  void createWebViewForNavigation(WKWebView& webView, const NSURLRequest& request) override;

 protected:
  void viewDidLoad() override;
  virtual void setupUI();
  // A page's controller adds its identities here; the base adds "openUrl".
  virtual void addPageHandlers();
  void addPageHandler(const std::string& identity, PageHandler handler);

 private:
  std::weak_ptr<KQWebViewController> weakSelf();
  std::optional<std::string> urlOfPage(const std::string& page) const;
  void showLoadFailure();
  // Opens an http or https address in the browser; false (logged) otherwise.
  bool openInBrowser(const std::string& url);

  std::shared_ptr<WKWebView> m_webView;
  std::string m_urlStr;
  std::string m_pageOrigin;
  UrlCallBack m_H5UrlCallBack;
  std::shared_ptr<KQView> m_loadingView;
  std::shared_ptr<NSImageView> m_loadingImage;
  std::shared_ptr<KQLabel> m_loadingLabel;
  std::map<std::string, PageHandler> m_pageHandlers;
  bool m_failureShown = false;
};
