// WebKitGTK backend of the main window.
#include <glib-unix.h>
#include <gtk/gtk.h>

#include <csignal>
#include <webkit2/webkit2.h>

#include <chrono>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "app_config.h"
#include "app_icon.h"
#include "app_services.h"
#include "book_printer.h"
#include "bridge.h"
#include "close_flow.h"
#include "context_menu.h"
#include "main_loop.h"
#include "main_window.h"
#include "message_dialogs.h"
#include "navigation_policy.h"
#include "page_look.h"
#include "page_scripts.h"
#include "script_dialogs.h"
#include "url_opener.h"
#include "window_geometry.h"
#include "window_presence.h"

namespace tessaryn::host {
namespace {

// Counted from the last move or resize: a drag whose events come every 20 ms keeps postponing the
// write, which then happens once, 400 ms after the final event.
constexpr guint kGeometrySaveDelayMs = 400;

// unique_ptr skips its deleter for a null pointer, so an empty GPtr never reaches g_object_unref.
template <typename T>
struct GObjectDeleter {
  void operator()(T* p) const { g_object_unref(p); }
};
template <typename T>
using GPtr = std::unique_ptr<T, GObjectDeleter<T>>;

// Owns the web view and its window, and routes GTK and WebKit signals to the helpers for dialogs,
// printing and closing. The static callbacks get the object back through their data pointer, so it
// must stay at one address while they are connected. Every close request passes through beginClose
// and CloseFlow, and the window is destroyed only in finishClose.
class MainWindow final : public AppWindow {
 public:
  MainWindow(GtkApplication* app, AppServices& services, const WindowOptions& options)
      : app_(app), context_(services.context()), bridge_(services.bridge()), automation_(options.automation) {
    build();
  }

  ~MainWindow() override {
    // These sources return G_SOURCE_CONTINUE and hold a raw pointer to this object, so they would
    // outlive it if not removed here.
    for (guint source : quitSignals_) g_source_remove(source);
    if (geometrySave_) g_source_remove(geometrySave_);
  }

  void present() override {
    // After finishClose window_ still holds the address of a destroyed widget; closed_ is what
    // keeps it from being used.
    if (window_ && !closed_) gtk_window_present(GTK_WINDOW(window_));
  }

 private:
  // The order matters: the web context and content manager come first because the view takes them
  // at construction, and the load comes last so that its handlers are connected by then.
  void build() {
    // The app keeps no web data (its store is the workspace): nothing of the
    // engine's own is written beside the author's work or in the cache.
    webContext_.reset(webkit_web_context_new_ephemeral());
    auto* ctx = webContext_.get();
    webkit_web_context_register_uri_scheme(ctx, config::kScheme, &MainWindow::onSchemeRequest, this, nullptr);
    auto* security = webkit_web_context_get_security_manager(ctx);
    // Has WebKit treat pages of this scheme as it treats https ones, for instance when it judges
    // mixed content.
    webkit_security_manager_register_uri_scheme_as_secure(security, config::kScheme);
    if (automation_) {
      webkit_web_context_set_automation_allowed(ctx, TRUE);
      g_signal_connect(ctx, "automation-started", G_CALLBACK(&MainWindow::onAutomationStarted), this);
    }

    contentManager_.reset(webkit_user_content_manager_new());
    // Connected before the handler is registered, so no message can arrive unheard. The detail
    // after the double colon has to match the registered name.
    g_signal_connect(contentManager_.get(), "script-message-with-reply-received::tessaryn",
                     G_CALLBACK(&MainWindow::onScriptMessage), this);
    webkit_user_content_manager_register_script_message_handler_with_reply(contentManager_.get(), "tessaryn",
                                                                            nullptr);
    g_signal_connect(contentManager_.get(), (std::string("script-message-received::") + kPageLookHandler).c_str(),
                     G_CALLBACK(&MainWindow::onPageLook), this);
    webkit_user_content_manager_register_script_message_handler(contentManager_.get(), kPageLookHandler);
    // Moved rather than copied, since the text can be as large as the open project; the context is
    // not a source for it afterwards.
    installPageScripts(std::move(context_.storeScript));

    auto* policies = webkit_website_policies_new_with_policies("autoplay", WEBKIT_AUTOPLAY_ALLOW, nullptr);
    auto* settings = webkit_settings_new_with_settings("enable-developer-extras", automation_,
                                                       "enable-write-console-messages-to-stdout", automation_,
                                                       "javascript-can-open-windows-automatically", FALSE, nullptr);
    // The new view has a floating reference, which the window takes over in gtk_container_add
    // below. It keeps its own references to settings and policies, hence the two unrefs.
    view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", ctx, "user-content-manager",
                                         contentManager_.get(), "settings", settings, "website-policies", policies,
                                         "is-controlled-by-automation", automation_, nullptr));
    g_object_unref(settings);
    g_object_unref(policies);
    if (!view_) throw std::runtime_error("la vue web ne peut pas être créée");

    setDefaultWindowIcon();
    window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    if (!window_) throw std::runtime_error("la fenêtre ne peut pas être créée");
    // Ties the app's life to this window: GtkApplication runs until its last window is removed,
    // unless something holds it.
    gtk_window_set_application(GTK_WINDOW(window_), app_);
    gtk_widget_set_name(window_, config::kWindowLabel);
    gtk_window_set_title(GTK_WINDOW(window_), config::kWindowTitle);
    GdkGeometry geometry{};
    geometry.min_width = config::kWindowMinWidth;
    geometry.min_height = config::kWindowMinHeight;
    gtk_window_set_geometry_hints(GTK_WINDOW(window_), nullptr, &geometry, GDK_HINT_MIN_SIZE);
    // Done before the window is first shown, because the default size only counts then.
    placeWindow();
    gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));

    // The language is looked up when a box opens, not now, so it follows the latest look the page
    // reported.
    scriptDialogs_ = std::make_unique<ScriptDialogs>(GTK_WINDOW(window_), [this] { return look_.language; });
    printer_ = std::make_unique<BookPrinter>(GTK_WINDOW(window_), automation_, postToMainLoop);
    bridge_.addOps(kPrintOpsPrefix, [this](const Request& r, Reply reply) { printer_->handle(r, std::move(reply)); });
    closeFlow_ = std::make_unique<CloseFlow>(GTK_WINDOW(window_), view_,
                                             CloseFlow::Hooks{[this] { return look_.language; },
                                                              [this] { finishClose(); }});
    // WebDriver answers the engine's own boxes; the author gets the app's.
    if (!automation_) g_signal_connect(view_, "script-dialog", G_CALLBACK(&MainWindow::onScriptDialog), this);
    g_signal_connect(view_, "context-menu", G_CALLBACK(&MainWindow::onContextMenu), nullptr);
    g_signal_connect(window_, "configure-event", G_CALLBACK(&MainWindow::onConfigure), this);
    g_signal_connect(window_, "window-state-event", G_CALLBACK(&MainWindow::onWindowState), this);
    presence_ = std::make_unique<WindowPresence>(GTK_WINDOW(window_), view_);

    g_signal_connect(window_, "delete-event", G_CALLBACK(&MainWindow::onDeleteEvent), this);
    // A session that ends (logout, shutdown) asks with a signal: close as the author would.
    for (int signum : {SIGTERM, SIGINT, SIGHUP})
      quitSignals_.push_back(g_unix_signal_add(signum, &MainWindow::onQuitSignal, this));
    g_signal_connect(view_, "close", G_CALLBACK(&MainWindow::onViewClose), this);
    g_signal_connect(view_, "notify::title", G_CALLBACK(&MainWindow::onTitleChanged), this);
    g_signal_connect(view_, "decide-policy", G_CALLBACK(&MainWindow::onDecidePolicy), this);
    g_signal_connect(view_, "load-changed", G_CALLBACK(&MainWindow::onLoadChanged), this);

    // The first request for the start page already passes through onDecidePolicy and
    // onSchemeRequest.
    webkit_web_view_load_uri(view_, config::kStartUri);
    gtk_widget_show_all(window_);
    gtk_window_present(GTK_WINDOW(window_));
  }

  // Runs at build with the store's script and again after each finished load with an empty one.
  // Clearing all scripts first keeps the two permanent ones from being added twice.
  void installPageScripts(std::string storeScript) {
    auto* manager = contentManager_.get();
    webkit_user_content_manager_remove_all_scripts(manager);
    // Goes into every frame, so links inside embedded frames are covered too; the other two
    // scripts concern the top document alone.
    auto* opener = webkit_user_script_new(linkOpenerScript(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                                          WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(manager, opener);
    // The manager holds its own reference, so ours can be dropped at once.
    webkit_user_script_unref(opener);
    auto* look = webkit_user_script_new(pageLookScript(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                        WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(manager, look);
    webkit_user_script_unref(look);
    if (storeScript.empty()) return;
    // Injected at document start, so the data is there before any of the page's own scripts run.
    auto* store = webkit_user_script_new(storeScript.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                         WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(manager, store);
    webkit_user_script_unref(store);
  }

  // Answers each request of the app's scheme from the asset lookup, on the main loop, without
  // touching the network.
  static void onSchemeRequest(WebKitURISchemeRequest* request, gpointer data) {
    auto* self = static_cast<MainWindow*>(data);
    std::string uri = webkit_uri_scheme_request_get_uri(request);
    // The path as requested, query and fragment included: the lookup drops them itself.
    auto afterScheme = uri.find("://");
    auto pathStart = afterScheme == std::string::npos ? std::string::npos : uri.find('/', afterScheme + 3);
    std::string path = pathStart == std::string::npos ? "/" : uri.substr(pathStart);
    auto answer = self->context_.assets.lookup(path);
    // Read before the body is moved out on the next line, which would leave its length
    // unspecified.
    auto size = static_cast<gssize>(answer.body.size());
    // The body lives on the heap and is freed by the GBytes once its last user is gone, so WebKit
    // can read it after this function returns without another copy of the bytes.
    auto* body = new std::string(std::move(answer.body));
    GBytes* bytes = g_bytes_new_with_free_func(body->data(), body->size(),
                                               [](gpointer p) { delete static_cast<std::string*>(p); }, body);
    GPtr<GInputStream> input(g_memory_input_stream_new_from_bytes(bytes));
    // The stream holds its own reference, so the bytes stay alive until it has been read.
    g_bytes_unref(bytes);
    GPtr<WebKitURISchemeResponse> response(webkit_uri_scheme_response_new(input.get(), size));
    webkit_uri_scheme_response_set_status(response.get(), static_cast<guint>(answer.status), nullptr);
    webkit_uri_scheme_response_set_content_type(response.get(), answer.contentType.c_str());
    // Also as a header, so the page's own requests see the type.
    auto* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append(headers, "Content-Type", answer.contentType.c_str());
    if (!answer.contentSecurityPolicy.empty())
      soup_message_headers_append(headers, "Content-Security-Policy", answer.contentSecurityPolicy.c_str());
    webkit_uri_scheme_response_set_http_headers(response.get(), headers);  // takes ownership
    webkit_uri_scheme_request_finish_with_response(request, response.get());
  }

  // Passes the page's message to the bridge and lets it answer now or later. The reply and the
  // script context are both kept alive by the callback, as either could otherwise be gone when a
  // late answer comes.
  static gboolean onScriptMessage(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                                  gpointer data) {
    auto* self = static_cast<MainWindow*>(data);
    // Each message is one JSON text; anything else gets the bridge's error reply.
    std::unique_ptr<gchar, decltype(&g_free)> text(
        jsc_value_is_string(value) ? jsc_value_to_string(value) : nullptr, g_free);
    // The getter lends its context without a reference, so one is added for the GPtr to release.
    GPtr<JSCContext> jsContext(JSC_CONTEXT(g_object_ref(jsc_value_get_context(value))));
    webkit_script_message_reply_ref(reply);
    // Shared pointers, because a std::function must be copyable; the last copy to go releases the
    // reply.
    std::shared_ptr<WebKitScriptMessageReply> held(reply, webkit_script_message_reply_unref);
    std::shared_ptr<JSCContext> heldContext(jsContext.release(), g_object_unref);
    self->bridge_.handleMessage(text ? text.get() : "", [held, heldContext](std::string json) {
      GPtr<JSCValue> answer(jsc_value_new_string(heldContext.get(), json.c_str()));
      webkit_script_message_reply_return_value(held.get(), answer.get());
    });
    // Tells WebKit that the reply is taken care of, even if it has not been sent yet.
    return TRUE;
  }

  // Once the page holds its copy of the store, the script that carried it
  // (the size of the open project) is let go; a reload gets a fresh one.
  static void onLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
    // The signal also fires when a load starts, redirects or commits; removing the store's script
    // that early could leave the page without its data.
    if (event != WEBKIT_LOAD_FINISHED) return;
    auto* self = static_cast<MainWindow*>(data);
    self->installPageScripts({});
    self->enableSpellChecking();
  }

  // Loading the dictionaries takes a while: done once the window shows the
  // workshop, not before its first page.
  void enableSpellChecking() {
    // A load can finish more than once in a window's life, but the dictionaries are asked for
    // once.
    if (spellChecking_) return;
    spellChecking_ = true;
    const gchar* languages[] = {"fr_FR", "en_US", nullptr};
    webkit_web_context_set_spell_checking_enabled(webContext_.get(), TRUE);
    webkit_web_context_set_spell_checking_languages(webContext_.get(), languages);
  }

  // Decides where a link or navigation goes. FALSE leaves the decision to WebKit, as for the
  // response checks filtered out first; TRUE means it has been settled here with use or ignore.
  static gboolean onDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                 gpointer data) {
    auto* self = static_cast<MainWindow*>(data);
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)
      return FALSE;
    auto* action = webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    const auto navigation = webkit_navigation_action_get_navigation_type(action);
    // The last field is still false for the start-up load and true for every request after the
    // first allowed one, which lets the verdict tell the two apart.
    NavigationRequest request{uri ? uri : "",
                              type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION,
                              webkit_navigation_action_is_user_gesture(action) != FALSE,
                              navigation == WEBKIT_NAVIGATION_TYPE_RELOAD ||
                                  navigation == WEBKIT_NAVIGATION_TYPE_BACK_FORWARD ||
                                  navigation == WEBKIT_NAVIGATION_TYPE_FORM_RESUBMITTED,
                              self->documentLoaded_};
    switch (judgeNavigation(request, config::kStartUri)) {
      case NavigationVerdict::Allow:
        // The document is never loaded again (a reload would drop what the
        // page holds unsaved): after start-up only moves to its own anchors
        // get here, and the page keeps its copy of the store.
        self->documentLoaded_ = true;
        webkit_policy_decision_use(decision);
        return TRUE;
      case NavigationVerdict::OpenOutside: {
        // Web pages the author asked for open in the browser.
        (void)openUrl(uri);
        // The launch result is dropped: if no program takes the address, the page is not told and
        // stays as it is.
        break;
      }
      case NavigationVerdict::Refuse:
        break;
    }
    // Reached both for refused addresses and for those opened outside, so in either case the view
    // keeps its document.
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }

  static gboolean onScriptDialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer data) {
    // The result goes straight back to WebKit, where TRUE means the box was handled and FALSE
    // brings up the engine's own.
    return static_cast<MainWindow*>(data)->scriptDialogs_->show(dialog);
  }

  static gboolean onContextMenu(WebKitWebView*, WebKitContextMenu* menu, GdkEvent*, WebKitHitTestResult*, gpointer) {
    return trimContextMenu(menu);  // true: nothing left, no menu
  }

  // Keeps the latest look the page reported. The dialogs take their language from it, and the dark
  // preference follows it at once.
  static void onPageLook(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data) {
    auto* self = static_cast<MainWindow*>(data);
    JSCValue* value = webkit_javascript_result_get_js_value(result);
    if (!jsc_value_is_string(value)) return;
    std::unique_ptr<gchar, decltype(&g_free)> text(jsc_value_to_string(value), g_free);
    // A message that does not parse leaves the previous look in place.
    if (auto look = parsePageLook(text.get())) {
      self->look_ = *look;
      self->darkPreference_.setPageDark(look->dark);
    }
  }

  // The remembered size and place, fitted to the screens there are now.
  void placeWindow() {
    int width = config::kWindowWidth, height = config::kWindowHeight;
    bool placed = false;
    // Without a remembered geometry the configured size is used and the window is centred.
    if (auto saved = loadWindowGeometry(windowStateFile())) {
      std::vector<Rect> areas;
      GdkDisplay* display = gdk_display_get_default();
      // With no display the loop ends at once and the fitting gets an empty list of areas.
      for (int i = 0; display && i < gdk_display_get_n_monitors(display); ++i) {
        GdkRectangle r;
        // The work area leaves out panels and docks, so the window is not placed beneath them.
        gdk_monitor_get_workarea(gdk_display_get_monitor(display, i), &r);
        areas.push_back({r.x, r.y, r.width, r.height});
      }
      auto fitted = fitToScreens(*saved, areas, config::kWindowMinWidth, config::kWindowMinHeight);
      width = fitted.width;
      height = fitted.height;
      // Both coordinates are needed for a move; if either is missing, the window keeps its fitted
      // size but is centred.
      if (fitted.x && fitted.y) {
        gtk_window_move(GTK_WINDOW(window_), *fitted.x, *fitted.y);
        placed = true;
      }
      if (fitted.maximized) gtk_window_maximize(GTK_WINDOW(window_));
      // Keeps the fitted size and place for the next save. For a window restored maximized this
      // matters, since onConfigure records nothing until it is unmaximized.
      geometry_ = fitted;
    }
    gtk_window_set_default_size(GTK_WINDOW(window_), width, height);
    if (!placed) gtk_window_set_position(GTK_WINDOW(window_), GTK_WIN_POS_CENTER);
  }

  static gboolean onConfigure(GtkWidget* widget, GdkEvent*, gpointer data) {
    auto* self = static_cast<MainWindow*>(data);
    if (self->geometry_.maximized) return FALSE;  // keep the size to come back to
    int x = 0, y = 0;
    // Asked of the window rather than read from the event, so that the numbers are of the same
    // kind as those given to gtk_window_set_default_size and gtk_window_move at the next start.
    gtk_window_get_size(GTK_WINDOW(widget), &self->geometry_.width, &self->geometry_.height);
    gtk_window_get_position(GTK_WINDOW(widget), &x, &y);
    self->geometry_.x = x;
    self->geometry_.y = y;
    self->scheduleGeometrySave();
    // FALSE lets GTK's own handler go on to lay out the window at its new size.
    return FALSE;
  }

  static gboolean onWindowState(GtkWidget*, GdkEventWindowState* event, gpointer data) {
    auto* self = static_cast<MainWindow*>(data);
    // new_window_state is a set of flags, so a window both maximized and focused still counts as
    // maximized.
    self->geometry_.maximized = (event->new_window_state & GDK_WINDOW_STATE_MAXIMIZED) != 0;
    self->scheduleGeometrySave();
    return FALSE;
  }

  // Saved soon after it settles, not only at close: a process that is killed
  // still comes back where it was.
  void scheduleGeometrySave() {
    // Dropping the pending timer restarts the wait, and at most one is ever outstanding.
    if (geometrySave_) g_source_remove(geometrySave_);
    geometrySave_ = g_timeout_add(
        kGeometrySaveDelayMs,
        [](gpointer data) -> gboolean {
          auto* self = static_cast<MainWindow*>(data);
          // Cleared first: this source ends by returning G_SOURCE_REMOVE, and saveGeometry would
          // otherwise remove it a second time.
          self->geometrySave_ = 0;
          self->saveGeometry();
          return G_SOURCE_REMOVE;
        },
        this);
  }

  void saveGeometry() {
    // When closing, a save may still be pending; it is cancelled because the write happens right
    // here.
    if (geometrySave_) g_source_remove(std::exchange(geometrySave_, 0));
    // A geometry without a positive width is not written, so it cannot replace the one on disk.
    if (geometry_.width > 0) saveWindowGeometry(windowStateFile(), geometry_);
  }

  static void onTitleChanged(WebKitWebView* view, GParamSpec*, gpointer data) {
    auto* self = static_cast<MainWindow*>(data);
    const char* title = webkit_web_view_get_title(view);
    // A page with no title, or an empty one, gets the configured window title.
    gtk_window_set_title(GTK_WINDOW(self->window_), title && *title ? title : config::kWindowTitle);
  }

  // Closing waits (bounded) until the page has handed over every write and
  // the store has committed it; changes left behind are not dropped silently.
  static gboolean onDeleteEvent(GtkWidget*, GdkEvent*, gpointer data) {
    // TRUE below stops GTK from destroying the window now; finishClose does that once the close
    // flow allows it.
    static_cast<MainWindow*>(data)->beginClose(true);
    return TRUE;
  }
  // Under automation the driver closes the view when its session ends.
  static void onViewClose(WebKitWebView*, gpointer data) {
    auto* self = static_cast<MainWindow*>(data);
    // With a driver in charge nobody could answer a question, so the flow is told it is
    // unattended.
    self->beginClose(!self->automation_);
  }
  // A session that ends (logout, shutdown) asks with a signal: nobody is there to answer.
  static gboolean onQuitSignal(gpointer data) {
    // GLib calls this from the main loop and not inside the signal handler itself, so GTK calls
    // are allowed here.
    static_cast<MainWindow*>(data)->beginClose(false);
    // The source stays installed, so a further signal is caught too instead of killing the process
    // halfway through a close.
    return G_SOURCE_CONTINUE;
  }

  void beginClose(bool attended) {
    if (closed_) return;
    scriptDialogs_->dismiss();  // a page waiting on a box could not hand over its writes
    // May be called again while a close is under way: CloseFlow ignores a repeat, except that an
    // unattended one takes over from a question still on screen.
    closeFlow_->start(attended);
  }

  // The app ends with its last window; its services then finish the writes.
  void finishClose() {
    if (closed_) return;
    // Set before the window is destroyed, so signals raised by the destruction, or a later
    // present, find it closed already.
    closed_ = true;
    saveGeometry();
    // Also removes the window from the application, which starts the time limit for work still
    // holding the app. The view goes with it, so view_ is no longer valid either.
    gtk_widget_destroy(window_);
  }

  static void onAutomationStarted(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
    auto* info = webkit_application_info_new();
    webkit_application_info_set_name(info, config::kProductName);
    webkit_application_info_set_version(info, 0, 1, 0);
    webkit_automation_session_set_application_info(session, info);
    webkit_application_info_unref(info);
    // The data passed on is this window, which lets the session be given the view that already
    // exists.
    g_signal_connect(session, "create-web-view", G_CALLBACK(&MainWindow::onCreateWebView), data);
  }
  static WebKitWebView* onCreateWebView(WebKitAutomationSession*, gpointer data) {
    // WebDriver asks for a view to drive; it gets the app's single one and no second window opens.
    return static_cast<MainWindow*>(data)->view_;
  }

  GtkApplication* app_;
  // Belongs to the services, which the application destroys after this window.
  HostContext& context_;
  Bridge& bridge_;
  bool automation_;
  bool spellChecking_ = false;
  GPtr<WebKitWebContext> webContext_;
  GPtr<WebKitUserContentManager> contentManager_;
  WebKitWebView* view_ = nullptr;  // owned by the window
  GtkWidget* window_ = nullptr;    // owned by GTK until destroyed
  std::unique_ptr<ScriptDialogs> scriptDialogs_;
  std::unique_ptr<CloseFlow> closeFlow_;
  std::unique_ptr<BookPrinter> printer_;
  std::unique_ptr<WindowPresence> presence_;
  DarkPreference darkPreference_;
  // Holds its default values until the page's first report.
  PageLook look_;
  // Size and place as last seen unmaximized, together with the maximized flag, so that restoring a
  // maximized window still has a size to return to.
  WindowGeometry geometry_;
  std::vector<guint> quitSignals_;
  // 0 when no save is pending.
  guint geometrySave_ = 0;
  // Never goes back to false, since the document is loaded once per window.
  bool documentLoaded_ = false;
  bool closed_ = false;
};

}  // namespace

// Failing to create the view or the window throws std::runtime_error, which the application
// reports before it exits.
std::unique_ptr<AppWindow> openMainWindow(GtkApplication* app, AppServices& services, const WindowOptions& options) {
  return std::make_unique<MainWindow>(app, services, options);
}

}  // namespace tessaryn::host
