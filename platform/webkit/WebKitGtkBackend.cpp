/*
 * Runs a WebKitGTK view in an offscreen GTK window and presents it to the program as the engine
 * behind a WKWebView. GLib callbacks fire only while PumpGlib turns the default main context from
 * the run loop, so the engine's signals and async results arrive on the run loop's thread. Signals
 * become report calls on the view, while frame sizes, mouse, keys and scripts go the other way.
 * Each of these, like a finished load, asks for a snapshot, whose arrival replaces the kept
 * picture and marks the view for redrawing. Async results find the backend through a shared Link,
 * which is cleared when the backend is destroyed. CorvaWebKitGtkOpen has to succeed before
 * CorvaWebKitGtkMake builds a backend.
 */
#include "platform/webkit/WebKitGtkModule.h"

#include <gtk/gtk.h>
#include <jsc/jsc.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <vector>

#include "platform/appkit/NSEvent.h"
#include "platform/foundation/NSRunLoop.h"

namespace platform {
namespace {

// The pause between two pump turns: GLib work that arrives just after a turn waits about this
// long, and an idle page costs at most some 250 turns a second.
constexpr uint32_t kPumpIntervalMs = 4;
constexpr int kPumpBatch = 200;  // GLib dispatches per run-loop turn at most

// Counts the living backends: the constructor adds one, the destructor takes one off, and the pump
// stops by itself at zero. It has no lock, so backends are made and destroyed on the pump's own
// thread.
int g_liveViews = 0;
// True while a PumpGlib call is posted and has not yet run, which keeps ArmPump from posting a
// second one.
bool g_pumpArmed = false;

// One turn of the pump: it dispatches what is ready and posts the next turn. With no view left it
// returns without posting, and the constructor of the next backend arms it again.
void PumpGlib() {
  g_pumpArmed = false;
  if (g_liveViews == 0) return;
  // FALSE makes each iteration return at once when nothing is ready, so the run loop is not
  // blocked. The batch limit hands control back even when GLib sources stay ready without end.
  for (int i = 0; i < kPumpBatch && g_main_context_iteration(nullptr, FALSE); ++i) {
  }
  g_pumpArmed = true;
  NSRunLoop::postAfter(kPumpIntervalMs, PumpGlib);
}

// Posts the first turn with no delay. If the last view went and a new one comes before the posted
// turn has run, that turn serves the new view and nothing more is posted.
void ArmPump() {
  if (g_pumpArmed) return;
  g_pumpArmed = true;
  NSRunLoop::postAfter(0, PumpGlib);
}

// Translates the engine's scheme into the NSURL method name that a challenge carries. Schemes
// without a case of their own get the default method's name.
std::string ChallengeMethod(WebKitAuthenticationScheme scheme) {
  switch (scheme) {
    case WEBKIT_AUTHENTICATION_SCHEME_HTTP_BASIC: return "NSURLAuthenticationMethodHTTPBasic";
    case WEBKIT_AUTHENTICATION_SCHEME_HTTP_DIGEST: return "NSURLAuthenticationMethodHTTPDigest";
    case WEBKIT_AUTHENTICATION_SCHEME_NTLM: return "NSURLAuthenticationMethodNTLM";
    case WEBKIT_AUTHENTICATION_SCHEME_NEGOTIATE: return "NSURLAuthenticationMethodNegotiate";
    case WEBKIT_AUTHENTICATION_SCHEME_CLIENT_CERTIFICATE_REQUESTED: return "NSURLAuthenticationMethodClientCertificate";
    case WEBKIT_AUTHENTICATION_SCHEME_SERVER_TRUST_EVALUATION_REQUESTED: return NSURLAuthenticationChallenge::kServerTrust;
    default: return "NSURLAuthenticationMethodDefault";
  }
}

// The handlers live in a script world of their own, which page scripts cannot reach.
// The top frame of the page's origin alone gets the page-world form
// window.webkit.messageHandlers.NAME.postMessage, which hands the body as JSON text
// through a document event to a listener in that world, itself in that top frame only.
// Frames (of any origin) and documents of another origin have neither.
constexpr const char* kHandlerWorld = "corva-native-messages";
// Both scripts take the event name from here: the page-world script dispatches it and the
// handler-world script listens for it, so the two must agree.
constexpr const char* kMessageEvent = "corva-native-message";

// Makes a JavaScript string literal of the text, so a handler name or origin cannot end the string
// early: a"b becomes "a\"b".
std::string JsQuoted(const std::string& text) {
  std::string quoted = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') quoted += '\\';
    // Control characters are dropped, not escaped, since a raw line break would end the literal.
    // The cast matters where char is signed: UTF-8 bytes from 0x80 up would be negative there and
    // be dropped as well.
    if (static_cast<unsigned char>(c) < 0x20) continue;
    quoted += c;
  }
  return quoted + "\"";
}

std::string PageWorldScript(const std::string& origin, const std::vector<std::string>& names) {
  std::string list;
  for (const auto& name : names) list += (list.empty() ? "" : ",") + JsQuoted(name);
  return "(function(){if(location.origin!==" + JsQuoted(origin) + ")return;var h={};[" + list +
         "].forEach(function(n){h[n]={postMessage:function(b){document.dispatchEvent(new CustomEvent(" +
         JsQuoted(kMessageEvent) +
         ",{detail:JSON.stringify({name:n,body:b===undefined?null:b})}));}};});"
         "Object.defineProperty(window,'webkit',{value:Object.freeze({messageHandlers:Object.freeze(h)}),"
         "configurable:false,writable:false});})();";
}

// Builds the receiving side: it parses the event's JSON and posts the body to the engine's handler
// of that name. The handler is looked up per message, so a name that is not registered is dropped,
// and so is a detail that does not parse.
std::string HandlerWorldScript(const std::string& origin) {
  return "(function(){if(location.origin!==" + JsQuoted(origin) + ")return;document.addEventListener(" +
         JsQuoted(kMessageEvent) +
         ",function(e){try{var m=JSON.parse(e.detail);var h=window.webkit.messageHandlers[m.name];"
         "if(h)h.postMessage(m.body);}catch(x){}});})();";
}

class WebKitGtkBackend;
struct HandlerLink;

// What async callbacks reach: cleared when the backend goes.
struct Link {
  // Null once the backend's destructor has begun. The backend holds the one lasting shared_ptr and
  // callbacks hold weak ones, so a callback checks both that the lock succeeds and that this is
  // set.
  WebKitGtkBackend* backend = nullptr;
};

// Owns the GTK window, the content manager, the web context and the last picture, and uses the
// view by reference, so the view must outlive it.
class WebKitGtkBackend final : public WKWebViewBackend {
 public:
  explicit WebKitGtkBackend(WKWebView& view);
  ~WebKitGtkBackend() override;

  void loadRequest(const NSURLRequest& request) override;
  void reload() override;
  void evaluateJavaScript(const std::string& script, ScriptCompletion completion) override;
  void handlerAdded(const std::string& name) override;
  void handlerRemoved(const std::string& name) override;
  bool allowCertificateForHost(const std::string& pemPath, const std::string& host) override;
  void setFrameSize(NSSize size) override;
  void draw(cairo_t* cr, NSRect bounds) override;
  void mouseEvent(const NSEvent& event) override;
  void keyEvent(const NSEvent& event) override;

  static void OnLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer self);
  static gboolean OnLoadFailed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error, gpointer self);
  static gboolean OnTlsErrors(WebKitWebView*, gchar* uri, GTlsCertificate*, GTlsCertificateFlags flags, gpointer self);
  static gboolean OnAuthenticate(WebKitWebView*, WebKitAuthenticationRequest* request, gpointer self);
  static gboolean OnScriptDialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer self);
  static GtkWidget* OnCreate(WebKitWebView*, WebKitNavigationAction* action, gpointer self);
  static void OnScriptMessage(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer self);
  static void OnScriptDone(GObject* source, GAsyncResult* result, gpointer data);
  static void OnSnapshot(GObject* source, GAsyncResult* result, gpointer data);

 private:
  // Reports a failure at most once per load.
  void fail(const std::string& domain, long code, const std::string& text);
  void requestSnapshot();
  std::string uri() const;

  WKWebView& m_view;
  std::shared_ptr<Link> m_link = std::make_shared<Link>();
  WebKitUserContentManager* m_content = nullptr;
  WebKitWebContext* m_context = nullptr;
  GtkWidget* m_window = nullptr;
  // No reference of its own is held: the window it was added to keeps it alive, so it may be used
  // only until the window is destroyed.
  WebKitWebView* m_web = nullptr;
  // The last snapshot that succeeded, owned here; null until the first one arrives, and draw then
  // paints nothing.
  cairo_surface_t* m_picture = nullptr;
  void installScripts();

  // Keyed by handler name. The links are held by pointer because each one's address is the user
  // data of its signal and must not change while the map grows.
  std::map<std::string, std::unique_ptr<HandlerLink>> m_handlerSignals;
  // The origin of the last requested URL, which the installed scripts compare with
  // location.origin. After a redirect to another origin they find no match and do nothing.
  std::string m_guardOrigin;
  bool m_failed = false;  // this load reported its failure
  // Set from the request for a snapshot until its result arrives, so at most one is in flight.
  bool m_snapshotPending = false;
};

// The user data of one handler's signal.
struct HandlerLink {
  // A plain pointer is enough here, as the backend disconnects the signal before it goes.
  WebKitGtkBackend* backend;
  std::string name;
  gulong signal = 0;
};

// Heap-held for one async call.
struct ScriptCall {
  // Weak, so a script still running does not keep the Link alive after the backend.
  std::weak_ptr<Link> link;
  WKWebViewBackend::ScriptCompletion completion;
};

WebKitGtkBackend::WebKitGtkBackend(WKWebView& view) : m_view(view) {
  m_link->backend = this;
  m_content = webkit_user_content_manager_new();
  // Each backend gets an ephemeral context of its own: cookies and cache stay in memory, are not
  // shared with other views and go with the context.
  m_context = webkit_web_context_new_ephemeral();
  webkit_website_data_manager_set_tls_errors_policy(webkit_web_context_get_website_data_manager(m_context),
                                                    WEBKIT_TLS_ERRORS_POLICY_FAIL);
  // The context and the content manager are construct-only properties, so they have to be given
  // here. The new widget's floating reference is taken over by the window in gtk_container_add.
  m_web = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", m_context, "user-content-manager",
                                       m_content, nullptr));
  WebKitSettings* settings = webkit_web_view_get_settings(m_web);
  webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  webkit_settings_set_enable_developer_extras(settings, FALSE);
  m_window = gtk_offscreen_window_new();
  gtk_container_add(GTK_CONTAINER(m_window), GTK_WIDGET(m_web));
  gtk_window_set_default_size(GTK_WINDOW(m_window), 800, 600);
  // Showing the offscreen window realizes the web view. Without that it has no GdkWindow, and
  // mouseEvent and keyEvent would return early.
  gtk_widget_show_all(m_window);
  // These handlers all get this as their data, which lets the destructor remove them with one
  // call.
  g_signal_connect(m_web, "load-changed", G_CALLBACK(OnLoadChanged), this);
  g_signal_connect(m_web, "load-failed", G_CALLBACK(OnLoadFailed), this);
  g_signal_connect(m_web, "load-failed-with-tls-errors", G_CALLBACK(OnTlsErrors), this);
  g_signal_connect(m_web, "authenticate", G_CALLBACK(OnAuthenticate), this);
  g_signal_connect(m_web, "script-dialog", G_CALLBACK(OnScriptDialog), this);
  g_signal_connect(m_web, "create", G_CALLBACK(OnCreate), this);
  ++g_liveViews;
  ArmPump();
}

WebKitGtkBackend::~WebKitGtkBackend() {
  // Comes first, while m_link is still alive: a callback that runs during the teardown below could
  // still lock the Link, and finds it empty.
  m_link->backend = nullptr;
  g_signal_handlers_disconnect_by_data(m_web, this);
  // The message signals sit on the content manager and carry a HandlerLink as data, so the call
  // above does not reach them. They must go before the map frees those links.
  for (const auto& [name, link] : m_handlerSignals) g_signal_handler_disconnect(m_content, link->signal);
  // Stopping comes after disconnecting, so the cancelled load is no longer reported to the view.
  webkit_web_view_stop_loading(m_web);
  // Destroys the web view along with the window; m_web must not be used below this line.
  gtk_widget_destroy(m_window);
  g_object_unref(m_content);
  g_object_unref(m_context);
  if (m_picture) cairo_surface_destroy(m_picture);
  --g_liveViews;
}

// The engine has no address before the first load, which gives an empty string here.
std::string WebKitGtkBackend::uri() const {
  const char* text = webkit_web_view_get_uri(m_web);
  return text ? text : "";
}

void WebKitGtkBackend::loadRequest(const NSURLRequest& request) {
  const std::string origin = WKSecurityOriginOf(request.url);
  // The scripts contain the origin, so they are rebuilt when it changes, and before the load
  // starts, because they are injected at document start. Two pages of one origin share the same
  // scripts.
  if (origin != m_guardOrigin) {
    m_guardOrigin = origin;
    installScripts();
  }
  webkit_web_view_load_uri(m_web, request.url.c_str());
}

// Replaces both scripts with ones for the current origin and handler names. With no origin or no
// handler none are left, so the page sees no webkit object from here. A document that is already
// loaded keeps what it was given.
void WebKitGtkBackend::installScripts() {
  webkit_user_content_manager_remove_all_scripts(m_content);
  if (m_guardOrigin.empty() || m_handlerSignals.empty()) return;
  std::vector<std::string> names;
  for (const auto& [name, link] : m_handlerSignals) names.push_back(name);
  WebKitUserScript* page =
      webkit_user_script_new(PageWorldScript(m_guardOrigin, names).c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  WebKitUserScript* relay = webkit_user_script_new_for_world(
      HandlerWorldScript(m_guardOrigin).c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, kHandlerWorld, nullptr, nullptr);
  // Both run at document start, before the page's own scripts, so the listener is in place by the
  // time the page can post.
  webkit_user_content_manager_add_script(m_content, relay);
  webkit_user_content_manager_add_script(m_content, page);
  // The content manager keeps its own references, so the two made here are dropped.
  webkit_user_script_unref(relay);
  webkit_user_script_unref(page);
}

void WebKitGtkBackend::reload() { webkit_web_view_reload(m_web); }

// Runs the script in the page's own world (no world name is given). The call object is handed to
// OnScriptDone, which frees it however the script ends.
void WebKitGtkBackend::evaluateJavaScript(const std::string& script, ScriptCompletion completion) {
  auto* call = new ScriptCall{m_link, std::move(completion)};
  webkit_web_view_evaluate_javascript(m_web, script.data(), static_cast<gssize>(script.size()), nullptr, nullptr,
                                      nullptr, OnScriptDone, call);
}

void WebKitGtkBackend::OnScriptDone(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<ScriptCall> call(static_cast<ScriptCall*>(data));
  GError* error = nullptr;
  // The finish call is made even when the backend is gone, since the value or error it returns has
  // to be released.
  JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &error);
  auto link = call->link.lock();
  if (link && link->backend && call->completion) {
    if (error) {
      NSError failure{g_quark_to_string(error->domain), error->code, error->message ? error->message : ""};
      call->completion("", &failure);
    } else {
      char* json = value ? jsc_value_to_json(value, 0) : nullptr;
      // A result without a JSON form is delivered as an empty string with no error, so the error
      // pointer alone tells success from failure.
      call->completion(json ? json : "", nullptr);
      g_free(json);
    }
    // The script may have changed the page without any other event, so the picture is taken anew.
    link->backend->requestSnapshot();
  }
  if (error) g_error_free(error);
  if (value) g_object_unref(value);
}

// Registers the name in the handler world and connects its signal, then rebuilds the page's list.
// A name already present is ignored, which avoids a second signal and so a doubled message.
void WebKitGtkBackend::handlerAdded(const std::string& name) {
  if (m_handlerSignals.count(name)) return;
  if (!webkit_user_content_manager_register_script_message_handler_in_world(m_content, name.c_str(), kHandlerWorld)) {
    return;
  }
  // The handler's name is the signal's detail, so each connection receives only the messages of
  // its own handler.
  const std::string signal = "script-message-received::" + name;
  auto link = std::make_unique<HandlerLink>(HandlerLink{this, name});
  link->signal = g_signal_connect(m_content, signal.c_str(), G_CALLBACK(OnScriptMessage), link.get());
  m_handlerSignals[name] = std::move(link);
  installScripts();
}

void WebKitGtkBackend::handlerRemoved(const std::string& name) {
  auto found = m_handlerSignals.find(name);
  if (found == m_handlerSignals.end()) return;
  // The link is the signal's user data, so the signal is disconnected before the erase frees it.
  // The scripts are rebuilt last, from the map without this name.
  g_signal_handler_disconnect(m_content, found->second->signal);
  webkit_user_content_manager_unregister_script_message_handler_in_world(m_content, name.c_str(), kHandlerWorld);
  m_handlerSignals.erase(found);
  installScripts();
}

void WebKitGtkBackend::OnScriptMessage(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data) {
  auto* handler = static_cast<HandlerLink*>(data);
  WebKitGtkBackend* backend = handler->backend;
  JSCValue* value = webkit_javascript_result_get_js_value(result);
  char* json = value ? jsc_value_to_json(value, 0) : nullptr;
  WKScriptMessage message;
  // The engine names the channel, not the sender's frame: only the top frame of the
  // page's origin can post (PageWorldScript), so a message is of the top frame's document.
  message.name = handler->name;
  // The body is JSON text, so a text message arrives with its quotes, and a missing one as null.
  message.body = json ? json : "null";
  message.frameInfo = {true, WKSecurityOriginOf(backend->uri())};
  g_free(json);
  // The handler may be removed, and its link freed, while the message is reported. The name was
  // copied before, and nothing here uses the link afterwards.
  backend->m_view.reportScriptMessage(message);
}

// The exception is stored in this backend's own context, so it does not reach other views. An
// unreadable file returns false and changes nothing.
bool WebKitGtkBackend::allowCertificateForHost(const std::string& pemPath, const std::string& host) {
  GError* error = nullptr;
  GTlsCertificate* certificate = g_tls_certificate_new_from_file(pemPath.c_str(), &error);
  if (!certificate) {
    std::fprintf(stderr, "WebKitGtkBackend: certificate %s not read: %s\n", pemPath.c_str(),
                 error && error->message ? error->message : "?");
    if (error) g_error_free(error);
    return false;
  }
  webkit_web_context_allow_tls_certificate_for_host(m_context, certificate, host.c_str());
  g_object_unref(certificate);
  return true;
}

void WebKitGtkBackend::setFrameSize(NSSize size) {
  // Sizes under one pixel are ignored and the previous size stays. Fractions are cut off below:
  // 640.7 becomes 640.
  if (size.width < 1 || size.height < 1) return;
  gtk_widget_set_size_request(GTK_WIDGET(m_web), static_cast<int>(size.width), static_cast<int>(size.height));
  gtk_window_resize(GTK_WINDOW(m_window), static_cast<int>(size.width), static_cast<int>(size.height));
  requestSnapshot();
}

void WebKitGtkBackend::draw(cairo_t* cr, NSRect bounds) {
  if (!m_picture) return;
  cairo_save(cr);
  cairo_rectangle(cr, 0, 0, bounds.size.width, bounds.size.height);
  // The picture may date from before a resize and be larger than the view, so it is clipped to the
  // bounds. It is painted unscaled.
  cairo_clip(cr);
  cairo_set_source_surface(cr, m_picture, 0, 0);
  cairo_paint(cr);
  cairo_restore(cr);
}

void WebKitGtkBackend::requestSnapshot() {
  if (m_snapshotPending) return;
  m_snapshotPending = true;
  // A heap copy of the weak pointer travels with the request, and OnSnapshot frees it.
  auto* link = new std::weak_ptr<Link>(m_link);
  webkit_web_view_get_snapshot(m_web, WEBKIT_SNAPSHOT_REGION_VISIBLE, WEBKIT_SNAPSHOT_OPTIONS_NONE, nullptr,
                               OnSnapshot, link);
}

void WebKitGtkBackend::OnSnapshot(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<std::weak_ptr<Link>> weak(static_cast<std::weak_ptr<Link>*>(data));
  GError* error = nullptr;
  cairo_surface_t* picture = webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(source), result, &error);
  if (error) g_error_free(error);
  auto link = weak->lock();
  if (!link || !link->backend) {
    // The picture belongs to this callback, so it is released even when nobody is left to show it.
    if (picture) cairo_surface_destroy(picture);
    return;
  }
  WebKitGtkBackend& backend = *link->backend;
  // Cleared before the check for a missing picture: otherwise one failed snapshot would block all
  // later ones. After a failure the old picture stays.
  backend.m_snapshotPending = false;
  if (!picture) return;
  if (backend.m_picture) cairo_surface_destroy(backend.m_picture);
  backend.m_picture = picture;
  backend.m_view.setNeedsDisplay(true);
}

void WebKitGtkBackend::fail(const std::string& domain, long code, const std::string& text) {
  if (m_failed) return;
  m_failed = true;
  m_view.reportFailure(NSError{domain, code, text});
}

void WebKitGtkBackend::OnLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer self) {
  auto* backend = static_cast<WebKitGtkBackend*>(self);
  switch (event) {
    case WEBKIT_LOAD_STARTED:
      // A new load may report a failure of its own again.
      backend->m_failed = false;
      backend->m_view.reportStart(backend->uri());
      break;
    case WEBKIT_LOAD_REDIRECTED: backend->m_view.reportRedirect(backend->uri()); break;
    case WEBKIT_LOAD_COMMITTED: backend->m_view.reportCommit(backend->uri()); break;
    case WEBKIT_LOAD_FINISHED:
      // The engine signals the finish after a failed load too, so the flag keeps one load from
      // being reported both as failed and as finished.
      if (!backend->m_failed) backend->m_view.reportFinish();
      backend->requestSnapshot();
      break;
  }
}

gboolean WebKitGtkBackend::OnLoadFailed(WebKitWebView*, WebKitLoadEvent, gchar*, GError* error, gpointer self) {
  auto* backend = static_cast<WebKitGtkBackend*>(self);
  if (error && g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED)) {
    backend->m_failed = true;  // replaced by a later load, which reports for itself
    return TRUE;
  }
  backend->fail(error ? g_quark_to_string(error->domain) : "WebKitNetworkError", error ? error->code : 0,
                error && error->message ? error->message : "");
  return TRUE;  // no engine error page
}

// The error code is the set of certificate flags: an unknown issuer (1) on an expired certificate
// (8) gives 9. TRUE marks the failure as handled.
gboolean WebKitGtkBackend::OnTlsErrors(WebKitWebView*, gchar*, GTlsCertificate*, GTlsCertificateFlags flags,
                                       gpointer self) {
  static_cast<WebKitGtkBackend*>(self)->fail("WebKitTLSError", static_cast<long>(flags),
                                             "the server's certificate is not trusted");
  return TRUE;
}

// Whatever the disposition, the request is cancelled, once: by the first answer, or after the
// report if none came. The callback refers to a local variable, so it is valid only until
// reportChallenge returns.
gboolean WebKitGtkBackend::OnAuthenticate(WebKitWebView*, WebKitAuthenticationRequest* request, gpointer self) {
  auto* backend = static_cast<WebKitGtkBackend*>(self);
  NSURLAuthenticationChallenge challenge{ChallengeMethod(webkit_authentication_request_get_scheme(request)),
                                         webkit_authentication_request_get_host(request)
                                             ? webkit_authentication_request_get_host(request)
                                             : ""};
  bool answered = false;
  backend->m_view.reportChallenge(challenge, [request, &answered](NSURLSessionAuthChallengeDisposition) {
    if (answered) return;
    answered = true;
    // Without a stored credential the default goes on without one, as cancelling does.
    webkit_authentication_request_cancel(request);
  });
  if (!answered) webkit_authentication_request_cancel(request);
  return TRUE;
}

// Page dialogs are answered before this returns, because the callbacks write to locals. An
// unanswered confirm counts as no and an unanswered prompt as an empty text. TRUE keeps the engine
// from showing its own dialog.
gboolean WebKitGtkBackend::OnScriptDialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer self) {
  auto* backend = static_cast<WebKitGtkBackend*>(self);
  const char* text = webkit_script_dialog_get_message(dialog);
  const std::string message = text ? text : "";
  switch (webkit_script_dialog_get_dialog_type(dialog)) {
    case WEBKIT_SCRIPT_DIALOG_ALERT: backend->m_view.reportAlert(message, [] {}); break;
    case WEBKIT_SCRIPT_DIALOG_CONFIRM:
    case WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM: {
      bool yes = false;
      backend->m_view.reportConfirm(message, [&yes](bool answer) { yes = answer; });
      webkit_script_dialog_confirm_set_confirmed(dialog, yes);
      break;
    }
    case WEBKIT_SCRIPT_DIALOG_PROMPT: {
      const char* given = webkit_script_dialog_prompt_get_default_text(dialog);
      std::string answer;
      backend->m_view.reportPrompt(message, given ? given : "", [&answer](const std::string& t) { answer = t; });
      webkit_script_dialog_prompt_set_text(dialog, answer.c_str());
      break;
    }
  }
  return TRUE;
}

// Returning null tells the engine that no new view is made; the view only hears which address was
// asked for, empty if there is none.
GtkWidget* WebKitGtkBackend::OnCreate(WebKitWebView*, WebKitNavigationAction* action, gpointer self) {
  WebKitURIRequest* request = webkit_navigation_action_get_request(action);
  const char* target = request ? webkit_uri_request_get_uri(request) : nullptr;
  static_cast<WebKitGtkBackend*>(self)->m_view.reportNewWindow({target ? target : ""});
  return nullptr;
}

GdkDevice* Pointer() {
  GdkSeat* seat = gdk_display_get_default_seat(gdk_display_get_default());
  return seat ? gdk_seat_get_pointer(seat) : nullptr;
}

// Turns the event into a GDK one and gives it straight to the web widget. Left press and release
// become button events, and other types become motion.
void WebKitGtkBackend::mouseEvent(const NSEvent& event) {
  GdkWindow* target = gtk_widget_get_window(GTK_WIDGET(m_web));
  if (!target) return;
  const NSPoint inView = m_view.convertPointFromView(event.locationInWindow(), nullptr);
  const double x = inView.x;
  // The view counts y from the bottom and GDK from the top: in a view 600 high, y 10 becomes 590.
  const double y = m_view.bounds().size.height - inView.y;
  GdkEventType type = GDK_MOTION_NOTIFY;
  if (event.type() == NSEventType::kLeftMouseDown) type = GDK_BUTTON_PRESS;
  if (event.type() == NSEventType::kLeftMouseUp) type = GDK_BUTTON_RELEASE;
  GdkEvent* gdk = gdk_event_new(type);
  if (type == GDK_MOTION_NOTIFY) {
    // gdk_event_free drops a reference to the event's window, so one is taken here.
    gdk->motion.window = GDK_WINDOW(g_object_ref(target));
    gdk->motion.x = x;
    gdk->motion.y = y;
    gdk->motion.state = GDK_BUTTON1_MASK;
    gdk->motion.time = GDK_CURRENT_TIME;
  } else {
    gdk->button.window = GDK_WINDOW(g_object_ref(target));
    gdk->button.x = x;
    gdk->button.y = y;
    gdk->button.button = 1;
    gdk->button.time = GDK_CURRENT_TIME;
  }
  if (GdkDevice* device = Pointer()) gdk_event_set_device(gdk, device);
  gtk_widget_event(GTK_WIDGET(m_web), gdk);
  gdk_event_free(gdk);
  requestSnapshot();
}

// Sends the first character of the event as a key; further characters are not used. Everything
// that is not a key-up counts as a press.
void WebKitGtkBackend::keyEvent(const NSEvent& event) {
  GdkWindow* target = gtk_widget_get_window(GTK_WIDGET(m_web));
  if (!target || event.characters().empty()) return;
  const unsigned char first = static_cast<unsigned char>(event.characters()[0]);
  guint keyval = 0;
  if (first == '\r' || first == '\n') keyval = GDK_KEY_Return;
  else if (first == 0x7f || first == '\b') keyval = GDK_KEY_BackSpace;
  else if (first == '\t') keyval = GDK_KEY_Tab;
  else {
    // Decodes a whole UTF-8 character, not a byte: C3 A9 gives U+00E9, the key for é. The values
    // -1 and -2 mean invalid and incomplete text, and no key is sent.
    gunichar code = g_utf8_get_char_validated(event.characters().c_str(), -1);
    if (code == static_cast<gunichar>(-1) || code == static_cast<gunichar>(-2)) return;
    keyval = gdk_unicode_to_keyval(code);
  }
  GdkEvent* gdk = gdk_event_new(event.type() == NSEventType::kKeyUp ? GDK_KEY_RELEASE : GDK_KEY_PRESS);
  gdk->key.window = GDK_WINDOW(g_object_ref(target));
  gdk->key.keyval = keyval;
  gdk->key.time = GDK_CURRENT_TIME;
  GdkSeat* seat = gdk_display_get_default_seat(gdk_display_get_default());
  if (GdkDevice* keyboard = seat ? gdk_seat_get_keyboard(seat) : nullptr) gdk_event_set_device(gdk, keyboard);
  // The widget takes the focus first, so that the page treats the key as its own.
  gtk_widget_grab_focus(GTK_WIDGET(m_web));
  gtk_widget_event(GTK_WIDGET(m_web), gdk);
  gdk_event_free(gdk);
  requestSnapshot();
}

}  // namespace

bool CorvaWebKitGtkOpen(std::string* reason) {
  // GTK starts when the first page opens, with the meeting's threads running: it must not
  // switch the program's locale (numbers and times in what the program writes) under them.
  gtk_disable_setlocale();
  // gtk_init_check reports a missing display, where gtk_init would end the program. The locale
  // call above has an effect only before it.
  if (gtk_init_check(nullptr, nullptr)) return true;
  if (reason) *reason = "GTK could not open the display";
  return false;
}

// The caller owns the returned backend and must delete it before the view goes.
WKWebViewBackend* CorvaWebKitGtkMake(WKWebView& view) { return new WebKitGtkBackend(view); }

}  // namespace platform
