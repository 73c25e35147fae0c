// The desktop host on a real X server with a window manager and a private session bus:
// placing, moving and finding widgets again after a restart, reloads over D-Bus, taps (on a
// test bundle and on the real reminders checklist, through the plug-in) and the add menu.
// Run by CTest under dbus-run-session and xvfb-run (see CMakeLists.txt).
#include "host/HostMenus.h"
#include "host/HostService.h"
#include "host/PlacementCommands.h"
#include "host/WidgetHost.h"
#include "host/WidgetPlugin.h"
#include "host/WidgetPreviews.h"
#include "host/WidgetTimeline.h"
#include "host/WidgetWindow.h"
#include "host/x11/X11Stacking.h"
#include "host/x11/X11WorkArea.h"
#include "platform/core/ExitWait.h"
#include "support/DeclaredKinds.h"
#include "support/TestEnvironment.h"
#include "support/WaitLimit.h"

#include "fixtures/calendar/CalendarFixtures.h"
#include "platform/core/Clock.h"
#include "platform/core/Defaults.h"
#include "platform/timeline/IntentButton.h"
#include "platform/timeline/WidgetCenter.h"
#include "shared/look/Theme.h"
#include "shared/look/ThemeStore.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QProcess>
#include <QScopeGuard>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <ostream>
#include <string_view>
#include <unicode/locid.h>
#include <unicode/timezone.h>
#include <unistd.h>
#include <utility>
#include <vector>
#ifdef VELK_HAVE_XCB
#include <xcb/xcb.h>
#ifdef VELK_HAVE_XCB_SHAPE
#include <xcb/shape.h>
#endif
#endif

using namespace velk;
using namespace velk::host;
using namespace velk::timeline;

namespace {

std::atomic<int> g_count{0};
std::atomic<int> g_counterAsked{0};
std::atomic<int> g_otherAsked{0};
std::atomic<int> g_previewsAsked{0};

struct Mark {
    qint64 n = 0;
    VELK_FIELDS(Mark, n)
};
enum class Backdrop { follow };
VELK_APP_ENUM(Backdrop, "Background", {Backdrop::follow, "follow", "Follow"})
using MarkEntry = Entry<Mark, Backdrop>;

struct PlainConfig {
    static constexpr const char* typeName = "E2EPlainConfig";
    static constexpr const char* title = "Plain";
    Backdrop surface = Backdrop::follow;
    static auto parameters()
    {
        return std::make_tuple(intents::parameter("surface", "Background", &PlainConfig::surface));
    }
};

struct CountIntent {
    static constexpr const char* typeName = "E2ECountIntent";
    static constexpr const char* title = "Count";
    static auto parameters() { return std::make_tuple(); }
    void perform() const { ++g_count; }
};

struct CounterProvider {
    std::atomic<int>* asked;
    MarkEntry placeholder(const TimelineContext&) const { return {Clock::now(), {-1}, Backdrop::follow}; }
    MarkEntry snapshot(const PlainConfig&, const TimelineContext& context) const
    {
        if (context.isPreview) ++g_previewsAsked;
        return placeholder({});
    }
    Timeline<MarkEntry> timeline(const PlainConfig&, const TimelineContext&) const
    {
        ++*asked;
        return {{{Clock::now(), {g_count.load()}, Backdrop::follow}}, ReloadPolicy::never()};
    }
};

view::View face(const MarkEntry& e, QColor colour)
{
    return view::ZStack({view::RoundedRectangle(22).fill(Color::rgb255(colour.red(), colour.green(), colour.blue())),
                         view::Text(QString("n%1").arg(e.data.n))
                             .font(view::Font::system(40, view::Weight::bold))
                             .foregroundColor(Color::rgb255(255, 255, 255))});
}

WidgetBundle testBundle()
{
    WidgetBundle b;
    // The whole counter widget is one button.
    b.add(AppIntentConfiguration<PlainConfig>("velk.test.counter", CounterProvider{&g_counterAsked},
                                              [](const MarkEntry& e) {
                                                  return view::Button(buttonAction(CountIntent{}),
                                                                      face(e, QColor(40, 120, 200)));
                                              })
              .configurationDisplayName("Counter")
              .supportedFamilies(WidgetFamily::small));
    b.add(AppIntentConfiguration<PlainConfig>("velk.test.other", CounterProvider{&g_otherAsked},
                                              [](const MarkEntry& e) { return face(e, QColor(200, 90, 40)); })
              .configurationDisplayName("Other")
              .supportedFamilies(WidgetFamily::medium));
    return b;
}

using test::kWaitLimitMs;

#ifdef VELK_HAVE_XCB
// True once a window manager has announced itself on the root window (it does so after it
// has taken over the placing of windows). One that announces nothing (xmonad as it comes) is
// running once it has taken the root's map requests.
bool windowManagerRunning(bool announces = true)
{
    int screen = 0;
    xcb_connection_t* c = xcb_connect(nullptr, &screen);
    bool running = false;
    if (!xcb_connection_has_error(c) && !announces) {
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
        xcb_get_window_attributes_reply_t* a =
            xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, root), nullptr);
        running = a && (a->all_event_masks & XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT);
        free(a);
    } else if (!xcb_connection_has_error(c)) {
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
        const char name[] = "_NET_SUPPORTING_WM_CHECK";
        xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, sizeof name - 1, name), nullptr);
        if (atom && atom->atom != XCB_ATOM_NONE) {
            xcb_get_property_reply_t* p =
                xcb_get_property_reply(c, xcb_get_property(c, 0, root, atom->atom, XCB_ATOM_WINDOW, 0, 1), nullptr);
            running = p && xcb_get_property_value_length(p) > 0;
            free(p);
        }
        free(atom);
    }
    xcb_disconnect(c);
    return running;
}

// Whether the window manager maps a window it is asked to map: one that has taken the display
// but does not answer yet (or died holding it) would leave the first test's windows unmapped.
bool windowManagerMapsWindows()
{
    int screen = 0;
    xcb_connection_t* c = xcb_connect(nullptr, &screen);
    bool mapped = false;
    if (!xcb_connection_has_error(c)) {
        const xcb_screen_t* root = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
        const xcb_window_t probe = xcb_generate_id(c);
        const uint32_t events = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        xcb_create_window(c, XCB_COPY_FROM_PARENT, probe, root->root, 0, 0, 8, 8, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          root->root_visual, XCB_CW_EVENT_MASK, &events);
        xcb_map_window(c, probe);
        xcb_flush(c);
        // A manager may announce itself before it answers requests, and drop those that come
        // in between (openbox does): the map is asked for again until one is answered.
        QElapsedTimer asked;
        asked.start();
        mapped = QTest::qWaitFor(
            [&] {
                if (asked.elapsed() > 500) {
                    xcb_map_window(c, probe);
                    xcb_flush(c);
                    asked.restart();
                }
                while (xcb_generic_event_t* e = xcb_poll_for_event(c)) {
                    const bool map = (e->response_type & 0x7f) == XCB_MAP_NOTIFY;
                    free(e);
                    if (map) return true;
                }
                return false;
            },
            kWaitLimitMs);
        xcb_destroy_window(c, probe);
        xcb_flush(c);
    }
    xcb_disconnect(c);
    return mapped;
}

// A window's property as 32-bit values, read back from the server on a connection of the
// test's own (what a window manager reads); none when it is not set.
std::vector<uint32_t> property32(xcb_connection_t* c, xcb_window_t window, const char* name)
{
    xcb_intern_atom_reply_t* atom =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(strlen(name)), name), nullptr);
    std::vector<uint32_t> values;
    if (atom) {
        xcb_get_property_reply_t* p = xcb_get_property_reply(
            c, xcb_get_property(c, 0, window, atom->atom, XCB_GET_PROPERTY_TYPE_ANY, 0, 64), nullptr);
        if (p && p->format == 32) {
            const auto* v = static_cast<const uint32_t*>(xcb_get_property_value(p));
            values.assign(v, v + xcb_get_property_value_length(p) / 4);
        }
        free(p);
    }
    free(atom);
    return values;
}

uint32_t atomNamed(xcb_connection_t* c, const char* name)
{
    xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(strlen(name)), name), nullptr);
    const uint32_t atom = r ? r->atom : 0;
    free(r);
    return atom;
}
#endif

// The window manager the tests run under: openbox, started by main(); the tests on other
// managers switch to theirs and back.
QProcess* g_wm = nullptr;
// Why the running manager ended by itself, when it did: the case it ran for fails with that.
QString g_wmEnded;

// A manager runs in a process group of its own, with whatever it starts (herbstluftwm's
// autostart and the herbstclient calls it makes, panels, helpers): those end with it. Left
// running, they went on acting on the display in the next cases; a herbstclient window one of
// them had left behind was mapped full screen by the next tiling managers, over the tiles.
void endGroup(QProcess* process)
{
    // Kept from the start: a process that has ended has no id any more.
    const qint64 group = process->property("group").toLongLong();
    if (process->state() != QProcess::NotRunning) {
        ::kill(pid_t(-group), SIGTERM);
        if (!process->waitForFinished(5000)) {
            ::kill(pid_t(-group), SIGKILL);
            process->waitForFinished();
        }
    }
    // What it started and left behind, the manager gone.
    if (group > 0) ::kill(pid_t(-group), SIGKILL);
}

#ifdef VELK_HAVE_XCB
// The display as a fresh server has it between two managers: every window of another program
// (one a manager or its helpers left behind) goes with its program's connection, and the root
// keeps none of the properties a manager set (a work area, a wallpaper's pixmap, desktops, an
// announcement naming a window that is gone); the server's own background again.
void clearDisplay()
{
    int screen = 0;
    xcb_connection_t* c = xcb_connect(nullptr, &screen);
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        return;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    // The test's own windows (the host's tiles among them) are made on the application's
    // connection.
    std::optional<uint32_t> ours;
    if (auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr)
        if (x11->connection()) ours = xcb_get_setup(x11->connection())->resource_id_base;
    const uint32_t mask = xcb_get_setup(c)->resource_id_mask;
    if (xcb_query_tree_reply_t* t = xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr)) {
        const xcb_window_t* children = xcb_query_tree_children(t);
        for (int i = 0; i < xcb_query_tree_children_length(t); ++i)
            if (!ours || (children[i] & ~mask) != *ours) xcb_kill_client(c, children[i]);
        free(t);
    }
    if (xcb_list_properties_reply_t* p = xcb_list_properties_reply(c, xcb_list_properties(c, root), nullptr)) {
        const xcb_atom_t keyboard = atomNamed(c, "_XKB_RULES_NAMES");
        const xcb_atom_t* atoms = xcb_list_properties_atoms(p);
        for (int i = 0; i < xcb_list_properties_atoms_length(p); ++i)
            if (atoms[i] != keyboard) xcb_delete_property(c, root, atoms[i]);
        free(p);
    }
    const uint32_t none = XCB_BACK_PIXMAP_NONE;
    xcb_change_window_attributes(c, root, XCB_CW_BACK_PIXMAP, &none);
    xcb_clear_area(c, 0, root, 0, 0, 0, 0);
    free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    xcb_disconnect(c);
}
#endif

void stopWindowManager()
{
    if (!g_wm) return;
    QObject::disconnect(g_wm, &QProcess::finished, nullptr, nullptr);
    endGroup(g_wm);
#ifdef VELK_HAVE_XCB
    // What it and its helpers left goes with them, so the next one starts as on a fresh
    // display and is waited for.
    clearDisplay();
#endif
}

// Ends the running manager as a crash would (nothing it set is taken away, the windows it held
// are handed back by the server), as the test's own doing: no case fails for it.
void killWindowManager()
{
    if (!g_wm) return;
    QObject::disconnect(g_wm, &QProcess::finished, nullptr, nullptr);
    ::kill(pid_t(g_wm->processId()), SIGKILL);
    g_wm->waitForFinished();
}

// Fails the case the running manager ran for where it ended by itself meanwhile, with its exit
// status (what it printed is in the test's output above).
void expectWindowManagerRan()
{
    if (!g_wmEnded.isEmpty()) ADD_FAILURE() << g_wmEnded.toStdString();
    g_wmEnded.clear();
}

// Writes `text` to the test home's file `name` (executable with `program`); its path, or
// none when it cannot be written.
std::optional<QString> testFile(const QString& name, const QByteArray& text, bool program = false)
{
    const QString path = qEnvironmentVariable("VELK_TEST_HOME") + "/" + name;
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(text) < 0) return std::nullopt;
    f.close();
    if (program) f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
    return path;
}

// Starts `name` (openbox, i3, fluxbox or one of the managers of WindowManagerTest) in
// place of the running manager; false when it is not installed or does not take over the
// display. `i3Config` is added to i3's configuration. With `replace`, the running manager is
// not stopped: the new one takes the screen from it (`--replace`), and the old one ends by
// itself.
bool useWindowManager(const QString& name, const QByteArray& i3Config = {}, bool replace = false)
{
    if (!replace) stopWindowManager();
    // awesome with nothing changed: its default rc.lua, every tag in the floating layout.
    const bool asItComes = name == "awesome as it comes";
    const QString program = QStandardPaths::findExecutable(asItComes ? "awesome" : name);
    if (program.isEmpty()) return false;
    QStringList args;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Their files in the test's home, not the user's.
    const QString home = qEnvironmentVariable("VELK_TEST_HOME");
    env.insert("HOME", home);
    if (name == "openbox") args = {"--sm-disable"};
    if (name == "bspwm") {
        // Three desktops, as its example configuration makes.
        const auto rc = testFile("bspwmrc", "#!/bin/sh\nbspc monitor -d I II III\n", true);
        if (!rc) return false;
        args = {"-c", *rc};
    }
    if (name == "awesome") {
        // Its own configuration, with every tag in the tiling layout (the first of its list,
        // which new tags take, is the floating one).
        const auto rc =
            testFile("awesome.lua", "dofile('/etc/xdg/awesome/rc.lua')\n"
                                    "local awful = require('awful')\n"
                                    "for s in screen do\n"
                                    "  for _, t in ipairs(s.tags) do t.layout = awful.layout.suit.tile end\n"
                                    "end\n");
        if (!rc) return false;
        args = {"-c", *rc};
    }
    if (name == "fluxbox") {
        // It sets the wallpaper through fbsetbg, which with no setter installed opens a message
        // window that would take the focus in the middle of a test: one that does nothing.
        QFile setter(home + "/bin/fbsetbg");
        if (!QDir().mkpath(home + "/bin") || !setter.open(QIODevice::WriteOnly) || setter.write("#!/bin/sh\n") < 0)
            return false;
        setter.close();
        setter.setPermissions(setter.permissions() | QFileDevice::ExeOwner);
        env.insert("PATH", home + "/bin:" + env.value("PATH"));
    }
    if (name == "i3") {
        const QString config = qEnvironmentVariable("VELK_TEST_HOME") + "/i3.conf";
        QFile f(config);
        if (!f.open(QIODevice::WriteOnly) || f.write("# i3 config file (v4)\nfont fixed\n" + i3Config) < 0)
            return false;
        args = {"-c", config};
    }
    if (replace) args << "--replace";
    QProcess* leaving = replace ? std::exchange(g_wm, nullptr) : nullptr;
    if (leaving) QObject::disconnect(leaving, &QProcess::finished, nullptr, nullptr);
    delete g_wm;
    g_wmEnded.clear();
    g_wm = new QProcess;
    g_wm->setProcessEnvironment(env);
    g_wm->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    g_wm->setStandardOutputFile(QProcess::nullDevice());
    g_wm->setChildProcessModifier([] { ::setpgid(0, 0); });
    QObject::connect(g_wm, &QProcess::finished, g_wm, [name](int code, QProcess::ExitStatus status) {
        g_wmEnded = status == QProcess::CrashExit
                        ? QString("%1 ended by itself during the case, crashed").arg(name)
                        : QString("%1 ended by itself during the case, exit status %2").arg(name).arg(code);
        std::fprintf(stderr, "%s\n", qPrintable(g_wmEnded));
    });
    g_wm->start(program, args);
    if (!g_wm->waitForStarted()) return false;
    g_wm->setProperty("group", g_wm->processId());
    if (leaving) {
        const bool left = leaving->state() == QProcess::NotRunning || leaving->waitForFinished(kWaitLimitMs);
        // Its helpers end with it.
        if (left) endGroup(leaving);
        delete leaving;
        if (!left) {
            std::fprintf(stderr, "the window manager %s replaced did not end\n", qPrintable(name));
            return false;
        }
    }
#ifdef VELK_HAVE_XCB
    // xmonad, as it comes, announces nothing.
    const bool announces = name != "xmonad";
    if (!QTest::qWaitFor([announces] { return windowManagerRunning(announces); }, kWaitLimitMs)) {
        std::fprintf(stderr, "%s did not take over the display%s\n", qPrintable(name),
                     g_wm->state() == QProcess::NotRunning ? " (it ended)" : "");
        return false;
    }
    if (!windowManagerMapsWindows()) {
        std::fprintf(stderr, "%s does not map windows\n", qPrintable(name));
        stopWindowManager();
        return false;
    }
#endif
    return true;
}

// The tile's window: these tests run on the X11 road.
WidgetWindow* windowOf(const WidgetHost& host, const QString& id)
{
    Tile* tile = host.tile(id);
    return tile ? qobject_cast<WidgetWindow*>(tile->tileObject()) : nullptr;
}

// `local` is relative to `origin`, the window's place when the gesture began.
void mouse(QWindow* w, QPoint origin, QEvent::Type type, QPoint local, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    QMouseEvent e(type, QPointF(local), QPointF(local), QPointF(origin + local), button, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &e);
}

// The first node of an inspected tree, depth first, that `accept` takes.
std::optional<QJsonObject> findNode(const QJsonObject& node, const std::function<bool(const QJsonObject&)>& accept)
{
    if (accept(node)) return node;
    for (const auto& child : node.value("children").toArray())
        if (auto found = findNode(child.toObject(), accept)) return found;
    return std::nullopt;
}

std::optional<QJsonObject> toggleOf(const QJsonObject& tree, const QString& reminderID)
{
    return findNode(tree, [&](const QJsonObject& n) {
        const QJsonObject action = n.value("action").toObject();
        return action.value("intentType") == "ToggleReminderIntent" &&
               action.value("parameters").toObject().value("reminderID") == reminderID;
    });
}

bool hasCheckmark(const QJsonObject& node)
{
    return findNode(node, [](const QJsonObject& n) { return n.value("symbol") == "checkmark"; }).has_value();
}

// The plug-in the program ships, loaded once: its module stays loaded for the process.
const LoadedPlugin& realWidgets()
{
    static const LoadedPlugin plugin = loadWidgetPlugin({QStringLiteral(VELK_WIDGETS_PLUGIN_FILE)});
    return plugin;
}

// The fixture calendars, consent and the 24-hour clock the real widgets are shown with.
void seedCalendars(const QString& calendars)
{
    ASSERT_TRUE(test::copyCalendarFixtures(calendars));
    test::grantCalendarAccess();
    Defaults::shared().setInteger("velk.timeformat", 24);
}

class DesktopTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        store = std::make_unique<PlacementStore>(dir.filePath("config/velk/widgets.json"));
        intents::IntentRegistry::shared().registerAction<CountIntent>();
    }
    std::unique_ptr<WidgetHost> startHost()
    {
        auto host = std::make_unique<WidgetHost>(bundle, intents::IntentRegistry::shared(), *store);
        host->start();
        return host;
    }

public:
    QTemporaryDir dir;
    WidgetBundle bundle = testBundle();
    std::unique_ptr<PlacementStore> store;
};

} // namespace

TEST_F(DesktopTest, PlacedWidgetsComeBackWhereTheyWereMovedTo)
{
    QString counter, other;
    QPoint moved;
    {
        auto host = startHost();
        counter = host->addWidget("velk.test.counter");
        other = host->addWidget("velk.test.other");
        ASSERT_FALSE(counter.isEmpty());
        EXPECT_TRUE(host->addWidget("velk.test.nothing").isEmpty());
        WidgetWindow* w = windowOf(*host, counter);
        ASSERT_TRUE(QTest::qWaitFor([&] { return w->isExposed(); }, kWaitLimitMs));
        // Placed side by side, never on top of one another.
        EXPECT_FALSE(w->geometry().intersects(windowOf(*host, other)->geometry()));
        EXPECT_EQ(w->size(), QSize(160, 160));
        EXPECT_EQ(windowOf(*host, other)->size(), QSize(344, 160));
        EXPECT_TRUE(w->flags() & Qt::WindowStaysOnBottomHint);

        const QPoint start = w->position();
        mouse(w, start, QEvent::MouseButtonPress, {20, 20}, Qt::LeftButton, Qt::LeftButton);
        mouse(w, start, QEvent::MouseMove, {70, 45}, Qt::NoButton, Qt::LeftButton);
        mouse(w, start, QEvent::MouseMove, {320, 220}, Qt::NoButton, Qt::LeftButton);
        mouse(w, start, QEvent::MouseButtonRelease, {320, 220}, Qt::LeftButton, Qt::NoButton);
        moved = start + QPoint(300, 200);
        EXPECT_EQ(host->placement(counter)->position, moved);
        ASSERT_TRUE(QTest::qWaitFor([&] { return w->position() == moved; }, kWaitLimitMs))
            << w->position().x() << "," << w->position().y();
        // A drag is not a tap.
        EXPECT_EQ(g_count.load(), 0);
        // Dropped past the screen's top edge: stored where the screen shows it, never at a place
        // the tile is not shown at.
        mouse(w, moved, QEvent::MouseButtonPress, {20, 20}, Qt::LeftButton, Qt::LeftButton);
        mouse(w, moved, QEvent::MouseMove, {20, -300}, Qt::NoButton, Qt::LeftButton);
        mouse(w, moved, QEvent::MouseButtonRelease, {20, -300}, Qt::LeftButton, Qt::NoButton);
        moved = QPoint(moved.x(), w->screen()->availableGeometry().top());
        EXPECT_EQ(host->placement(counter)->position, moved);
        ASSERT_TRUE(QTest::qWaitFor([&] { return w->position() == moved; }, kWaitLimitMs))
            << w->position().x() << "," << w->position().y();
        host->setScale(other, 1.5);
    }
    auto host = startHost();
    ASSERT_TRUE(host->tile(counter) && host->tile(other));
    WidgetWindow* w = windowOf(*host, counter);
    ASSERT_TRUE(QTest::qWaitFor([&] { return w->isExposed(); }, kWaitLimitMs));
    EXPECT_EQ(w->position(), moved);
    EXPECT_EQ(windowOf(*host, other)->size(), QSize(516, 240));
    const QPointer<WidgetWindow> removed = windowOf(*host, other);
    EXPECT_TRUE(host->removeWidget(other));
    EXPECT_EQ(store->load().placements.size(), 1u);

    // A removed tile lives on until the event loop deletes it, and a drag may end on it by
    // then: that reaches neither the host nor, once the host is gone, what is left of it.
    auto drag = [&] {
        ASSERT_TRUE(removed);
        const QPoint at = removed->position();
        mouse(removed, at, QEvent::MouseButtonPress, {20, 20}, Qt::LeftButton, Qt::LeftButton);
        mouse(removed, at, QEvent::MouseMove, {220, 120}, Qt::NoButton, Qt::LeftButton);
        mouse(removed, at, QEvent::MouseButtonRelease, {220, 120}, Qt::LeftButton, Qt::NoButton);
    };
    drag();
    EXPECT_EQ(host->placement(other), nullptr);
    EXPECT_EQ(store->load().placements.size(), 1u);
    host.reset();
    drag();
}

#ifdef VELK_HAVE_XCB
TEST_F(DesktopTest, TilesAskTheWindowManagerForBelowEveryDesktopAndNoTaskBar)
{
    QString a;
    {
        auto first = startHost();
        a = first->addWidget("velk.test.counter");
        // At the origin, where a new window starts: its place must still be asked for.
        first->moveWidget(a, {0, 0});
    }
    auto host = startHost();
    const QString b = host->addWidget("velk.test.other");
    ASSERT_TRUE(QTest::qWaitFor([&] { return windowOf(*host, a)->isExposed() && windowOf(*host, b)->isExposed(); },
                                kWaitLimitMs));
    int screen = 0;
    xcb_connection_t* c = xcb_connect(nullptr, &screen);
    ASSERT_FALSE(xcb_connection_has_error(c));
    // Sticky as well, which a manager may keep as _NET_WM_DESKTOP alone (openbox does): that is
    // checked below.
    const std::vector<uint32_t> wanted = {atomNamed(c, "_NET_WM_STATE_BELOW"),
                                          atomNamed(c, "_NET_WM_STATE_SKIP_TASKBAR"),
                                          atomNamed(c, "_NET_WM_STATE_SKIP_PAGER")};
    const bool managed = windowManagerRunning();
    for (const QString& id : {a, b}) {
        const auto window = xcb_window_t(windowOf(*host, id)->winId());
        // Not transient for the program: a manager may hide an inactive program's transients.
        EXPECT_TRUE(property32(c, window, "WM_TRANSIENT_FOR").empty()) << id.toStdString();
        // Its place given (user or program position), or a manager places it where it likes.
        const std::vector<uint32_t> sizeHints = property32(c, window, "WM_NORMAL_HINTS");
        EXPECT_TRUE(!sizeHints.empty() && (sizeHints[0] & (1u | 4u))) << id.toStdString();
        EXPECT_EQ(property32(c, window, "_NET_WM_WINDOW_TYPE"),
                  std::vector<uint32_t>{atomNamed(c, "_NET_WM_WINDOW_TYPE_UTILITY")});
        const std::vector<uint32_t> states = property32(c, window, "_NET_WM_STATE");
        for (uint32_t state : wanted)
            EXPECT_NE(std::find(states.begin(), states.end(), state), states.end()) << id.toStdString();
        // Every desktop, as set before the map and asked for again after it (a manager keeps
        // what it was asked last, and writes it back).
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return property32(c, window, "_NET_WM_DESKTOP") == std::vector<uint32_t>{0xFFFFFFFF}; },
            kWaitLimitMs))
            << id.toStdString() << (managed ? " under a window manager" : "");
    }
    xcb_disconnect(c);
}
#endif

#ifdef VELK_HAVE_XCB
namespace {
// What the X server says, on a connection of the test's own: where a window's corner is on the
// screen, the colour of a pixel on screen, which window has the keyboard.
class XServer {
public:
    XServer() : c_(xcb_connect(nullptr, nullptr)) {}
    ~XServer()
    {
        for (xcb_window_t w : made_)
            xcb_destroy_window(c_, w);
        xcb_disconnect(c_);
    }
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;
    bool ok() const { return !xcb_connection_has_error(c_); }
    xcb_connection_t* connection() const { return c_; }
    const xcb_screen_t* screen() const { return xcb_setup_roots_iterator(xcb_get_setup(c_)).data; }

    std::optional<QPoint> rootPosition(xcb_window_t window) const
    {
        xcb_translate_coordinates_reply_t* r =
            xcb_translate_coordinates_reply(c_, xcb_translate_coordinates(c_, window, screen()->root, 0, 0), nullptr);
        if (!r) return std::nullopt;
        const QPoint at(r->dst_x, r->dst_y);
        free(r);
        return at;
    }
    QColor pixel(QPoint at) const
    {
        xcb_get_image_reply_t* r = xcb_get_image_reply(
            c_,
            xcb_get_image(c_, XCB_IMAGE_FORMAT_Z_PIXMAP, screen()->root, int16_t(at.x()), int16_t(at.y()), 1, 1, ~0u),
            nullptr);
        QColor colour;
        if (r && xcb_get_image_data_length(r) >= 4) {
            uint32_t v = 0;
            memcpy(&v, xcb_get_image_data(r), 4);
            colour = QColor::fromRgb(QRgb(v & 0xFFFFFF));
        }
        free(r);
        return colour;
    }
    // The window's own size (a manager's frame aside).
    QSize size(xcb_window_t window) const
    {
        xcb_get_geometry_reply_t* r = xcb_get_geometry_reply(c_, xcb_get_geometry(c_, window), nullptr);
        const QSize size = r ? QSize(r->width, r->height) : QSize();
        free(r);
        return size;
    }
    uint8_t mapState(xcb_window_t window) const
    {
        xcb_get_window_attributes_reply_t* r =
            xcb_get_window_attributes_reply(c_, xcb_get_window_attributes(c_, window), nullptr);
        const uint8_t state = r ? r->map_state : uint8_t(XCB_MAP_STATE_UNMAPPED);
        free(r);
        return state;
    }
    // Where the window (or the frame a manager put it in) is in the stack: 0 at the bottom; -1
    // where it is not on the screen.
    int stackIndex(xcb_window_t window) const
    {
        const xcb_window_t root = screen()->root;
        for (xcb_window_t w = window; w != XCB_NONE;) {
            xcb_query_tree_reply_t* up = xcb_query_tree_reply(c_, xcb_query_tree(c_, w), nullptr);
            const xcb_window_t parent = up ? up->parent : xcb_window_t(XCB_NONE);
            free(up);
            if (parent == root) {
                xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c_, xcb_query_tree(c_, root), nullptr);
                int index = -1;
                if (tree) {
                    const xcb_window_t* children = xcb_query_tree_children(tree);
                    const int n = xcb_query_tree_children_length(tree);
                    index = int(std::find(children, children + n, w) - children);
                    if (index == n) index = -1;
                }
                free(tree);
                return index;
            }
            w = parent;
        }
        return -1;
    }
    // How far the frame a manager put the window in reaches past it, on its widest side (0 for a
    // window of the root's own).
    int frameWidth(xcb_window_t window) const
    {
        xcb_window_t top = window;
        for (;;) {
            xcb_query_tree_reply_t* up = xcb_query_tree_reply(c_, xcb_query_tree(c_, top), nullptr);
            const xcb_window_t parent = up ? up->parent : xcb_window_t(XCB_NONE);
            free(up);
            if (parent == XCB_NONE) return -1;
            if (parent == screen()->root) break;
            top = parent;
        }
        if (top == window) return 0;
        auto rect = [&](xcb_window_t w) {
            xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(c_, xcb_get_geometry(c_, w), nullptr);
            const QRect r = g ? QRect(rootPosition(w).value_or(QPoint()) - QPoint(g->border_width, g->border_width),
                                      QSize(g->width + 2 * g->border_width, g->height + 2 * g->border_width))
                              : QRect();
            free(g);
            return r;
        };
        const QRect frame = rect(top);
        // The window's inside, without a border of its own.
        xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(c_, xcb_get_geometry(c_, window), nullptr);
        const QRect inside = g ? QRect(rootPosition(window).value_or(QPoint()), QSize(g->width, g->height)) : QRect();
        free(g);
        return std::max({inside.left() - frame.left(), inside.top() - frame.top(), frame.right() - inside.right(),
                         frame.bottom() - inside.bottom()});
    }
    xcb_window_t focus() const
    {
        xcb_get_input_focus_reply_t* r = xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr);
        const xcb_window_t w = r ? r->focus : XCB_NONE;
        free(r);
        return w;
    }
    // A plain window filled with `colour`, of a type and states given before it is mapped; of
    // a `fixed` size, which tiling managers float rather than tile.
    xcb_window_t map(QRect rect, QColor colour, const char* type, const std::vector<const char*>& states = {},
                     bool fixed = false)
    {
        const xcb_window_t w = xcb_generate_id(c_);
        const uint32_t values[] = {colour.rgb() & 0xFFFFFF};
        xcb_create_window(c_, XCB_COPY_FROM_PARENT, w, screen()->root, int16_t(rect.x()), int16_t(rect.y()),
                          uint16_t(rect.width()), uint16_t(rect.height()), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          screen()->root_visual, XCB_CW_BACK_PIXEL, values);
        const uint32_t typeAtom = atomNamed(c_, type);
        xcb_change_property(c_, XCB_PROP_MODE_REPLACE, w, atomNamed(c_, "_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM, 32, 1,
                            &typeAtom);
        std::vector<uint32_t> stateAtoms;
        stateAtoms.reserve(states.size());
        for (const char* state : states)
            stateAtoms.push_back(atomNamed(c_, state));
        xcb_change_property(c_, XCB_PROP_MODE_REPLACE, w, atomNamed(c_, "_NET_WM_STATE"), XCB_ATOM_ATOM, 32,
                            uint32_t(stateAtoms.size()), stateAtoms.data());
        if (fixed) {
            // WM_NORMAL_HINTS: its place given by the user and the program (fvwm as it comes
            // places a window where it likes otherwise, over a tile say), its smallest and
            // largest size both its size.
            uint32_t hints[18] = {};
            hints[0] = 1u | 4u | 16u | 32u;
            hints[1] = uint32_t(rect.x());
            hints[2] = uint32_t(rect.y());
            hints[5] = hints[7] = uint32_t(rect.width());
            hints[6] = hints[8] = uint32_t(rect.height());
            xcb_change_property(c_, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 32, 18,
                                hints);
        }
        xcb_map_window(c_, w);
        xcb_flush(c_);
        made_.push_back(w);
        return w;
    }

private:
    xcb_connection_t* c_;
    std::vector<xcb_window_t> made_;
};

bool xdotool(const QStringList& args)
{
    return QProcess::execute(QStandardPaths::findExecutable("xdotool"), args) == 0;
}

QStringList pointerAt(QPoint at)
{
    return {"mousemove", QString::number(at.x()), QString::number(at.y())};
}

bool near(const QColor& a, const QColor& b)
{
    return std::abs(a.red() - b.red()) <= 8 && std::abs(a.green() - b.green()) <= 8 &&
           std::abs(a.blue() - b.blue()) <= 8;
}

// A window manager, and whether the host leaves the tiles to it (one that keeps a window below
// the others, and keeps it out of its tiling) or keeps them itself, unmanaged.
struct Manager {
    const char* name;
    bool managed;
    // It says it keeps windows below, and the host finds out otherwise once a tile is shown.
    bool saysBelowFalsely = false;
    // Two of the user's windows are on screen before the widgets are added, neither over them:
    // a manager that places new windows clear of the others would put the tiles elsewhere.
    bool userWindowsFirst = false;
    // Run with the pointer over a tile, with the user's window focused: the manager restarts.
    const char* restart = nullptr;
};

// GoogleTest names a failing case's manager through this.
void PrintTo(const Manager& manager, std::ostream* out) // NOLINT(readability-identifier-naming)
{
    *out << manager.name;
}

class WindowManagerTest : public DesktopTest, public ::testing::WithParamInterface<Manager> {
protected:
    void TearDown() override
    {
        expectWindowManagerRan();
        useWindowManager("openbox");
    }
};
} // namespace

// On each window manager: the tiles sit under a tiled or maximised window, a click on one (a
// tap) leaves the keyboard where it was, and each is on screen exactly where the file and the
// host place it, at the start, after a drag and across restarts, whatever the manager would
// have done with a new window there.
TEST_P(WindowManagerTest, TilesStayBelowUnfocusedAndWhereTheUserPutThem)
{
    if (QStandardPaths::findExecutable("xdotool").isEmpty()) GTEST_SKIP() << "xdotool is needed";
    const Manager manager = GetParam();
    if (!useWindowManager(manager.name)) GTEST_SKIP() << manager.name << " is not installed";
    XServer x;
    ASSERT_TRUE(x.ok());
    const xcb_window_t root = x.screen()->root;
    const std::vector<uint32_t> supported = property32(x.connection(), root, "_NET_SUPPORTED");
    auto lists = [&](const char* name) {
        return std::count(supported.begin(), supported.end(), atomNamed(x.connection(), name)) > 0;
    };
    // The host follows the new manager.
    ASSERT_TRUE(X11Stacking::instance());
    auto keepsBelow = [] { return X11Stacking::instance()->managerKeepsBelow(); };
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return keepsBelow() == (manager.managed || manager.saysBelowFalsely); }, kWaitLimitMs));
    // Why, as the host's start says it: bspwm lists the state, and tiles such windows all the same.
    if (std::string_view(manager.name) == "bspwm") {
        EXPECT_EQ(X11Stacking::instance()->whyUnmanaged(),
                  "the window manager says it keeps windows below the others, but lays them out in its tiling all "
                  "the same");
    }
    if (manager.userWindowsFirst) {
        // A band under the tiles' first free spots (the top row), and a block beside and below
        // it: the largest free room is below the band, not where the tiles go. Moved there once
        // mapped, where the manager may have placed them by its own rule.
        const std::vector<QRect> places = {QRect(0, 220, 600, 100), QRect(700, 450, 400, 200)};
        std::vector<xcb_window_t> user;
        user.reserve(places.size());
        for (const QRect& place : places)
            user.push_back(x.map(place, Qt::darkGray, "_NET_WM_WINDOW_TYPE_NORMAL", {}, true));
        for (std::size_t i = 0; i < user.size(); ++i) {
            const xcb_window_t window = user[i];
            ASSERT_TRUE(QTest::qWaitFor([&] { return x.mapState(window) == XCB_MAP_STATE_VIEWABLE; }, kWaitLimitMs));
            const uint32_t xy[] = {uint32_t(places[i].x()), uint32_t(places[i].y())};
            xcb_configure_window(x.connection(), window, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, xy);
            xcb_flush(x.connection());
        }
        // Inside the manager's frame, its border and title bar off the place asked.
        for (std::size_t i = 0; i < user.size(); ++i)
            ASSERT_TRUE(QTest::qWaitFor(
                [&] {
                    const QPoint off = x.rootPosition(user[i]).value_or(QPoint()) - places[i].topLeft();
                    return off.x() >= 0 && off.y() >= 0 && off.manhattanLength() <= 40;
                },
                kWaitLimitMs));
    }

    auto host = startHost();
    // The first free spot is the screen's top-left corner: where some managers place nothing.
    const QString counter = host->addWidget("velk.test.counter");
    const QString other = host->addWidget("velk.test.other");
    auto placesAgree = [&] {
        const std::vector<Placement> file = store->load().placements;
        if (placedListing(file) != placedListing(host->placements())) return false;
        for (const Placement& p : file) {
            WidgetWindow* w = windowOf(*host, p.id);
            if (!w || !w->isExposed() || x.rootPosition(xcb_window_t(w->winId())) != p.position) return false;
        }
        return true;
    };
    auto where = [&] {
        std::string text;
        for (const Placement& p : host->placements())
            if (WidgetWindow* w = windowOf(*host, p.id)) {
                const QPoint at = x.rootPosition(xcb_window_t(w->winId())).value_or(QPoint(-1, -1));
                text += QString("%1 at %2,%3 on screen, %4,%5 placed; ")
                            .arg(p.kind)
                            .arg(at.x())
                            .arg(at.y())
                            .arg(p.position.x())
                            .arg(p.position.y())
                            .toStdString();
            }
        return text;
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return keepsBelow() == manager.managed; }, kWaitLimitMs));
    ASSERT_TRUE(QTest::qWaitFor(placesAgree, kWaitLimitMs)) << where();
    // No title bar, nor any frame wider than a thin border.
    for (const Placement& p : host->placements())
        EXPECT_LE(x.frameWidth(xcb_window_t(windowOf(*host, p.id)->winId())), 2) << p.kind.toStdString();
    const QPoint first = host->placement(counter)->position;
    // Inside the counter's blue face, clear of its number.
    const QPoint probe = first + QPoint(12, 80);
    const QColor face(40, 120, 200);
    ASSERT_TRUE(QTest::qWaitFor([&] { return near(x.pixel(probe), face); }, kWaitLimitMs))
        << x.pixel(probe).name().toStdString() << " " << where();

    // A window of the user's (a dialog of a fixed size, which every manager here floats) has the
    // keyboard; a tap on a tile leaves it there (and counts), as the manager's active window too.
    const xcb_window_t dialog = x.map({900, 500, 200, 150}, Qt::darkRed, "_NET_WM_WINDOW_TYPE_DIALOG", {}, true);
    const bool activeListed = lists("_NET_ACTIVE_WINDOW");
    auto active = [&] {
        const std::vector<uint32_t> window = property32(x.connection(), root, "_NET_ACTIVE_WINDOW");
        return window.empty() ? xcb_window_t(XCB_NONE) : xcb_window_t(window[0]);
    };
    auto dialogFocused = [&] { return x.focus() == dialog && (!activeListed || active() == dialog); };
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return xdotool({activeListed ? "windowactivate" : "windowfocus", QString::number(dialog)}) &&
                   dialogFocused();
        },
        kWaitLimitMs))
        << "focus " << x.focus() << ", active " << active() << ", the dialog " << dialog;
    const int taps = g_count.load();
    ASSERT_TRUE(xdotool(pointerAt(probe) + QStringList{"click", "1"}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return g_count.load() == taps + 1; }, kWaitLimitMs));
    EXPECT_TRUE(dialogFocused()) << "focus " << x.focus() << ", active " << active();
    // Still below the user's window: a manager that raised the clicked tile would show it over it.
    const int tileIndex = x.stackIndex(xcb_window_t(windowOf(*host, counter)->winId()));
    EXPECT_GE(tileIndex, 0);
    EXPECT_LT(tileIndex, x.stackIndex(dialog));
    // The tile's menu, at the pointer.
    std::optional<QPoint> menuAt;
    QObject::connect(host.get(), &WidgetHost::menuRequested, host.get(),
                     [&](const QString& id, QPoint at) { menuAt = id == counter ? std::optional(at) : std::nullopt; });
    ASSERT_TRUE(xdotool({"click", "3"}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return menuAt.has_value(); }, kWaitLimitMs));
    EXPECT_EQ(*menuAt, probe);
    // By now the manager has long answered the first click too.
    EXPECT_TRUE(dialogFocused()) << "focus " << x.focus() << ", active " << active();

    if (manager.restart) {
        // The manager, restarting, may focus the window under the pointer: never a tile. (Over
        // the desktop sawfish then focuses none: the tiles are the desktop to it.)
        bool settled = false;
        const QMetaObject::Connection settling = QObject::connect(X11Stacking::instance(), &X11Stacking::managerSettled,
                                                                  host.get(), [&settled] { settled = true; });
        ASSERT_TRUE(xdotool(pointerAt(probe)));
        QProcess::execute("sh", {"-c", manager.restart});
        // Back in place, as the host sees it.
        EXPECT_TRUE(QTest::qWaitFor([&] { return settled; }, kWaitLimitMs));
        QObject::disconnect(settling);
        // A manager that frames the tiles is taken at its word again as it comes back, until
        // they are read back from it: a drag before then would be cut short as they change road.
        ASSERT_TRUE(QTest::qWaitFor([&] { return keepsBelow() == manager.managed; }, kWaitLimitMs));
        // Past its start, where it focuses what it takes in: it answers the map of a new window.
        ASSERT_TRUE(windowManagerMapsWindows());
        auto aTile = [&](xcb_window_t window) {
            for (const Placement& p : host->placements())
                if (xcb_window_t(windowOf(*host, p.id)->winId()) == window) return true;
            return false;
        };
        EXPECT_TRUE(QTest::qWaitFor([&] { return !aTile(x.focus()) && !aTile(active()); }, kWaitLimitMs))
            << "focus " << x.focus() << ", active " << active();
        ASSERT_TRUE(QTest::qWaitFor(placesAgree, kWaitLimitMs)) << where();
    }

    // On another workspace the tile is there still, and the user's window is not.
    const std::vector<uint32_t> desktops = property32(x.connection(), root, "_NET_NUMBER_OF_DESKTOPS");
    if (lists("_NET_CURRENT_DESKTOP") && !desktops.empty() && desktops[0] >= 2) {
        ASSERT_TRUE(xdotool({"set_desktop", "1"}));
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return x.mapState(dialog) != XCB_MAP_STATE_VIEWABLE && near(x.pixel(probe), face) && placesAgree(); },
            kWaitLimitMs))
            << where() << x.pixel(probe).name().toStdString();
        ASSERT_TRUE(xdotool({"set_desktop", "0"}));
        ASSERT_TRUE(QTest::qWaitFor([&] { return x.mapState(dialog) == XCB_MAP_STATE_VIEWABLE; }, kWaitLimitMs));
    }

    // Dragged by (130, 90): stored and shown there, not where a manager would shift it.
    ASSERT_TRUE(xdotool(pointerAt(probe) + QStringList{"mousedown", "1"} + pointerAt(probe + QPoint(30, 20)) +
                        pointerAt(probe + QPoint(130, 90)) + QStringList{"mouseup", "1"}));
    const QPoint dragged = first + QPoint(130, 90);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return host->placement(counter)->position == dragged && placesAgree(); }, kWaitLimitMs))
        << where();
    EXPECT_EQ(g_count.load(), taps + 1) << "a drag is not a tap";

    // Two restarts: every tile comes back exactly there.
    const std::vector<Placement> before = store->load().placements;
    for (int restart = 1; restart <= 2; ++restart) {
        SCOPED_TRACE(restart);
        host.reset();
        host = startHost();
        ASSERT_TRUE(QTest::qWaitFor(placesAgree, kWaitLimitMs)) << where();
        EXPECT_EQ(store->load().placements, before);
    }

    // A window over the whole screen (tiled, or maximised) covers the tiles.
    const QPoint moved = dragged + QPoint(12, 80);
    ASSERT_TRUE(QTest::qWaitFor([&] { return near(x.pixel(moved), face); }, kWaitLimitMs));
    x.map({0, 0, int(x.screen()->width_in_pixels), int(x.screen()->height_in_pixels)}, Qt::green,
          "_NET_WM_WINDOW_TYPE_NORMAL", {"_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ"});
    EXPECT_TRUE(QTest::qWaitFor([&] { return near(x.pixel(moved), Qt::green); }, kWaitLimitMs))
        << x.pixel(moved).name().toStdString();

    // As the host ends: every tile is off the screen, and a manager that held one has let it go
    // (WM_STATE Withdrawn or taken away) before the host destroys the windows.
    std::vector<xcb_window_t> windows;
    for (const Placement& p : host->placements())
        if (WidgetWindow* w = windowOf(*host, p.id)) windows.push_back(xcb_window_t(w->winId()));
    ASSERT_EQ(windows.size(), 2u);
    WidgetWindow::withdrawAll();
    for (xcb_window_t w : windows) {
        EXPECT_EQ(x.mapState(w), XCB_MAP_STATE_UNMAPPED);
        const std::vector<uint32_t> state = property32(x.connection(), w, "WM_STATE");
        EXPECT_TRUE(state.empty() || state[0] == 0) << state[0];
    }
    EXPECT_TRUE(host->removeWidget(other));
    EXPECT_TRUE(host->removeWidget(counter));
}

// The stacking managers keep the tiles below; i3, herbstluftwm, dwm, spectrwm and xmonad list
// no such state, and bspwm lists it but tiles such windows all the same. awesome floats a
// utility window in its tiling layouts and keeps it below. spectrwm keeps a window that takes
// the clicks over the whole screen at the bottom of the stack: the tiles are kept above it.
INSTANTIATE_TEST_SUITE_P(Managers, WindowManagerTest,
                         ::testing::Values(Manager{"openbox", true}, Manager{"i3", false}, Manager{"fluxbox", true},
                                           Manager{"bspwm", false}, Manager{"awesome", true},
                                           Manager{"herbstluftwm", false}, Manager{"dwm", false},
                                           Manager{"spectrwm", false}, Manager{"xmonad", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// As Debian ships them. awesome's default rc.lua floats every window and places each new one
// clear of the others, whatever place it gives as its own: the host moves each tile back. fvwm
// lists the state, then drops it from the tiles and frames them with a title bar (a click on
// one would raise it over the user's windows), and sawfish frames them with one too: read back,
// the tiles are left unmanaged. sawfish, as it restarts, focuses the window under the pointer.
INSTANTIATE_TEST_SUITE_P(AsTheyCome, WindowManagerTest,
                         ::testing::Values(Manager{"awesome as it comes", true, false, true},
                                           Manager{"fvwm", false, true},
                                           Manager{"sawfish", false, true, false, "sawfish-client -e '(restart)'"}),
                         [](const auto& info) {
                             std::string name = info.param.name;
                             std::replace(name.begin(), name.end(), ' ', '_');
                             return name;
                         });

// A manager may focus a tile all the same, or make it its active window: the keyboard and the
// manager's active window go back to the user's window at once.
TEST_F(DesktopTest, AFocusGivenToATileGoesBackToTheUsersWindow)
{
    if (QStandardPaths::findExecutable("xdotool").isEmpty()) GTEST_SKIP() << "xdotool is needed";
    // The user's window is known as the manager's active one.
    if (!windowManagerRunning()) GTEST_SKIP() << "no window manager runs";
    XServer x;
    ASSERT_TRUE(x.ok());
    const xcb_window_t root = x.screen()->root;
    auto host = startHost();
    WidgetWindow* w = windowOf(*host, host->addWidget("velk.test.counter"));
    ASSERT_TRUE(w);
    ASSERT_TRUE(QTest::qWaitFor([&] { return w->isExposed(); }, kWaitLimitMs));
    const auto tile = xcb_window_t(w->winId());
    auto active = [&] {
        const std::vector<uint32_t> window = property32(x.connection(), root, "_NET_ACTIVE_WINDOW");
        return window.empty() ? xcb_window_t(XCB_NONE) : xcb_window_t(window[0]);
    };
    const xcb_window_t dialog = x.map({900, 500, 200, 150}, Qt::darkRed, "_NET_WM_WINDOW_TYPE_DIALOG", {}, true);
    auto dialogFocused = [&] { return x.focus() == dialog && active() == dialog; };
    // Until the host has read the change of the active window: it knows the user's window from it.
    struct ActiveSeen : QAbstractNativeEventFilter {
        xcb_atom_t atom = XCB_ATOM_NONE;
        bool seen = false;
        bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override
        {
            const auto* e = static_cast<const xcb_property_notify_event_t*>(message);
            if (type == "xcb_generic_event_t" && (e->response_type & 0x7f) == XCB_PROPERTY_NOTIFY && e->atom == atom)
                seen = true;
            return false;
        }
    } activeSeen;
    activeSeen.atom = atomNamed(x.connection(), "_NET_ACTIVE_WINDOW");
    qApp->installNativeEventFilter(&activeSeen);
    const auto unfilter = qScopeGuard([&] { qApp->removeNativeEventFilter(&activeSeen); });
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return xdotool({"windowactivate", QString::number(dialog)}) && dialogFocused();
        },
        kWaitLimitMs))
        << "focus " << x.focus() << ", active " << active() << ", the dialog " << dialog << ", the tile " << tile;
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return std::exchange(activeSeen.seen, false) && dialogFocused(); }, kWaitLimitMs));

    // The keyboard set on the tile, as a manager would.
    xcb_set_input_focus(x.connection(), XCB_INPUT_FOCUS_POINTER_ROOT, tile, XCB_CURRENT_TIME);
    ASSERT_EQ(x.focus(), tile);
    EXPECT_TRUE(QTest::qWaitFor(dialogFocused, kWaitLimitMs)) << "focus " << x.focus() << ", active " << active();

    // The manager asked, as a pager asks, to make the tile its active window.
    xcb_client_message_event_t activate{};
    activate.response_type = XCB_CLIENT_MESSAGE;
    activate.format = 32;
    activate.window = tile;
    activate.type = atomNamed(x.connection(), "_NET_ACTIVE_WINDOW");
    activate.data.data32[0] = 2;
    xcb_send_event(x.connection(), 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&activate));
    xcb_flush(x.connection());
    // Whether the manager took it or not, the user's window is the active one once it has.
    ASSERT_TRUE(windowManagerMapsWindows());
    EXPECT_TRUE(QTest::qWaitFor(dialogFocused, kWaitLimitMs)) << "focus " << x.focus() << ", active " << active();
}

// Motions that come faster than the host reads them (here all of a burst, sent while the test's
// event loop waits for xdotool) are taken together: the tile ends where the newest of them puts
// it, held as well as dropped, and the file stores the place the server shows.
TEST_F(DesktopTest, ADragFollowsTheNewestMotionOfABurstAndIsStoredWhereItIsShown)
{
    if (QStandardPaths::findExecutable("xdotool").isEmpty()) GTEST_SKIP() << "xdotool is needed";
    XServer x;
    ASSERT_TRUE(x.ok());
    // As the program runs: Qt's own merging of motions off (else Qt hands over the newest of
    // the burst alone).
    QCoreApplication::setAttribute(Qt::AA_CompressHighFrequencyEvents, false);
    const auto merging = qScopeGuard([] { QCoreApplication::setAttribute(Qt::AA_CompressHighFrequencyEvents, true); });
    auto host = startHost();
    const QString id = host->addWidget("velk.test.counter");
    WidgetWindow* w = windowOf(*host, id);
    ASSERT_TRUE(w);
    const QPoint first = host->placement(id)->position;
    auto shownAt = [&] { return x.rootPosition(xcb_window_t(w->winId())).value_or(QPoint(-1, -1)); };
    auto where = [&] {
        const QPoint at = shownAt();
        const QPoint stored = host->placement(id)->position;
        return QString("shown at %1,%2, placed at %3,%4")
            .arg(at.x())
            .arg(at.y())
            .arg(stored.x())
            .arg(stored.y())
            .toStdString();
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return w->isExposed() && shownAt() == first; }, kWaitLimitMs)) << where();
    // `motions` steps from `from` by `by` in all, the last one exactly there.
    auto burst = [](QPoint from, QPoint by, int motions) {
        QStringList args;
        for (int i = 1; i <= motions; ++i)
            args += pointerAt(from + by * i / motions);
        return args;
    };
    const QPoint hold = first + QPoint(12, 80);
    const QPoint held = first + QPoint(300, 150);
    ASSERT_TRUE(xdotool(pointerAt(hold) + QStringList{"mousedown", "1"} + burst(hold, held - first, 150)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return shownAt() == held; }, kWaitLimitMs)) << where();
    EXPECT_EQ(host->placement(id)->position, first) << "stored only when dropped";

    const QPoint dropped = held + QPoint(-220, 70);
    ASSERT_TRUE(xdotool(burst(hold + held - first, dropped - held, 150) + QStringList{"mouseup", "1"}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return host->placement(id)->position == dropped; }, kWaitLimitMs)) << where();
    ASSERT_TRUE(QTest::qWaitFor([&] { return shownAt() == dropped; }, kWaitLimitMs)) << where();
    const std::vector<Placement> file = store->load().placements;
    ASSERT_EQ(file.size(), 1u);
    EXPECT_EQ(file[0].position, dropped);
    EXPECT_EQ(g_count.load(), 0) << "a drag is not a tap";
    EXPECT_TRUE(host->removeWidget(id));
}

namespace {
// The bottom edge of the first viewable window on the root, or framed by the manager, that
// keeps a band along the top of the screen for itself (a bar), read from the server.
std::optional<int> topBarBottom(const XServer& x)
{
    xcb_connection_t* c = x.connection();
    auto children = [&](xcb_window_t parent) {
        std::vector<xcb_window_t> list;
        if (xcb_query_tree_reply_t* t = xcb_query_tree_reply(c, xcb_query_tree(c, parent), nullptr)) {
            list.assign(xcb_query_tree_children(t), xcb_query_tree_children(t) + xcb_query_tree_children_length(t));
            free(t);
        }
        return list;
    };
    for (xcb_window_t frame : children(x.screen()->root)) {
        std::vector<xcb_window_t> windows = children(frame);
        windows.push_back(frame);
        for (xcb_window_t w : windows) {
            const std::vector<uint32_t> strut = property32(c, w, "_NET_WM_STRUT_PARTIAL");
            xcb_get_window_attributes_reply_t* a =
                xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, w), nullptr);
            const bool viewable = a && a->map_state == XCB_MAP_STATE_VIEWABLE;
            free(a);
            if (strut.size() < 12 || strut[2] == 0 || !viewable) continue;
            xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(c, xcb_get_geometry(c, w), nullptr);
            const std::optional<QPoint> at = x.rootPosition(w);
            std::optional<int> bottom;
            if (g && at) bottom = at->y() + g->height;
            free(g);
            return bottom;
        }
    }
    return std::nullopt;
}

class BarTest : public DesktopTest {
protected:
    void TearDown() override
    {
        expectWindowManagerRan();
        useWindowManager("openbox");
    }
};

class WindowManagerChangeTest : public DesktopTest {
protected:
    void TearDown() override
    {
        expectWindowManagerRan();
        useWindowManager("openbox");
    }
};
} // namespace

// i3 publishes no work area, and its bar keeps the top of the screen by its struts alone: a tile
// placed under the bar is shown just below it, its place kept; a widget added lands clear of it.
TEST_F(BarTest, TilesKeepClearOfABarWhereTheManagerPublishesNoWorkArea)
{
    if (QStandardPaths::findExecutable("i3bar").isEmpty() ||
        !useWindowManager("i3", "bar {\n  position top\n  tray_output none\n}\n"))
        GTEST_SKIP() << "i3 with i3bar is needed";
    XServer x;
    ASSERT_TRUE(x.ok());
    ASSERT_TRUE(QTest::qWaitFor([&] { return topBarBottom(x).has_value(); }, kWaitLimitMs)) << "no bar came";
    const int barBottom = *topBarBottom(x);
    ASSERT_GT(barBottom, 0);
    ASSERT_TRUE(property32(x.connection(), x.screen()->root, "_NET_WORKAREA").empty());
    // The host has seen i3 come (it keeps tiles unmanaged there) before it shows any.
    ASSERT_TRUE(X11Stacking::instance());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !X11Stacking::instance()->managerKeepsBelow(); }, kWaitLimitMs));

    auto host = startHost();
    const QString under = host->addWidget("velk.test.counter", QPoint(300, 0));
    ASSERT_FALSE(under.isEmpty());
    auto shownAt = [&](const QString& id) {
        WidgetWindow* w = windowOf(*host, id);
        return w && w->isExposed() ? x.rootPosition(xcb_window_t(w->winId())) : std::nullopt;
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return shownAt(under) == QPoint(300, barBottom); }, kWaitLimitMs))
        << "shown at y " << shownAt(under).value_or(QPoint(-1, -1)).y() << ", the bar ends at " << barBottom;
    EXPECT_EQ(host->placement(under)->position, QPoint(300, 0));
    EXPECT_EQ(store->load().placements.at(0).position, QPoint(300, 0));

    const QString added = host->addWidget("velk.test.other");
    const QPoint place = host->placement(added)->position;
    EXPECT_GE(place.y(), barBottom);
    ASSERT_TRUE(QTest::qWaitFor([&] { return shownAt(added) == place; }, kWaitLimitMs));
    // Nor on the tile shown below the bar.
    EXPECT_FALSE(QRect(place, QSize(344, 160)).intersects(QRect(QPoint(300, barBottom), QSize(160, 160))));

    // Dragged up past the bar and the screen's edge: stored where the screen shows it, below the
    // bar, as it would be shown after a restart.
    WidgetWindow* w = windowOf(*host, under);
    const QPoint shown(300, barBottom);
    mouse(w, shown, QEvent::MouseButtonPress, {20, 20}, Qt::LeftButton, Qt::LeftButton);
    mouse(w, shown, QEvent::MouseMove, {60, -100}, Qt::NoButton, Qt::LeftButton);
    mouse(w, shown, QEvent::MouseButtonRelease, {60, -100}, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(host->placement(under)->position, shown + QPoint(40, 0));
    ASSERT_TRUE(QTest::qWaitFor([&] { return shownAt(under) == shown + QPoint(40, 0); }, kWaitLimitMs));
}

namespace {
// A panel of the test's own: a dock window keeping `strut` (the twelve values of
// _NET_WM_STRUT_PARTIAL, in the root's pixels) from before it is mapped.
class Panel {
public:
    Panel(const XServer& x, QRect rect, const std::vector<uint32_t>& strut)
        : c_(x.connection()), window_(xcb_generate_id(c_))
    {
        const uint32_t values[] = {x.screen()->black_pixel};
        xcb_create_window(c_, XCB_COPY_FROM_PARENT, window_, x.screen()->root, int16_t(rect.x()), int16_t(rect.y()),
                          uint16_t(rect.width()), uint16_t(rect.height()), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          x.screen()->root_visual, XCB_CW_BACK_PIXEL, values);
        const uint32_t dock = atomNamed(c_, "_NET_WM_WINDOW_TYPE_DOCK");
        xcb_change_property(c_, XCB_PROP_MODE_REPLACE, window_, atomNamed(c_, "_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM, 32,
                            1, &dock);
        xcb_change_property(c_, XCB_PROP_MODE_REPLACE, window_, atomNamed(c_, "_NET_WM_STRUT_PARTIAL"),
                            XCB_ATOM_CARDINAL, 32, uint32_t(strut.size()), strut.data());
        xcb_map_window(c_, window_);
        xcb_flush(c_);
    }
    ~Panel()
    {
        xcb_destroy_window(c_, window_);
        xcb_flush(c_);
    }
    Panel(const Panel&) = delete;
    Panel& operator=(const Panel&) = delete;

private:
    xcb_connection_t* c_;
    xcb_window_t window_;
};

// On an X server with two screens side by side (host_screens_test: Xorg's dummy driver with two
// outputs); skipped on one.
class TwoScreensTest : public DesktopTest {
protected:
    void SetUp() override
    {
        DesktopTest::SetUp();
        const QList<QScreen*> all = QGuiApplication::screens();
        std::vector<QScreen*> screens(all.begin(), all.end());
        if (screens.size() < 2) GTEST_SKIP() << "two screens are needed (host_screens_test has them)";
        std::sort(screens.begin(), screens.end(),
                  [](QScreen* a, QScreen* b) { return a->geometry().x() < b->geometry().x(); });
        left = screens[0];
        right = screens[1];
    }
    void TearDown() override { useWindowManager("openbox"); }

public:
    QScreen* left = nullptr;
    QScreen* right = nullptr;
};
} // namespace

// A 40 pixel panel along the bottom of the second screen only. openbox publishes one work area
// for the whole root, which takes the panel's band off the first screen too (Qt gives the screens
// that, or whole); i3 publishes none. On both the panel keeps room on its own screen alone: a tile
// stored under it is shown above it, one as low on the first screen is shown where it is stored,
// a drag into the panel's band is stored clear of it, and a tile the panel pushes onto another
// is shown in free room until that one goes.
TEST_F(TwoScreensTest, APanelOnOneScreenKeepsTilesClearOfItThereOnly)
{
    for (const char* manager : {"openbox", "i3"}) {
        SCOPED_TRACE(manager);
        if (!useWindowManager(manager)) {
            ADD_FAILURE() << manager << " did not start";
            continue;
        }
        XServer x;
        ASSERT_TRUE(x.ok());
        const QRect l = left->geometry(), r = right->geometry();
        const int rootHeight = x.screen()->height_in_pixels;
        const Panel panel(x, QRect(r.left(), r.bottom() - 39, r.width(), 40),
                          {0, 0, 0, uint32_t(rootHeight - (r.bottom() - 39)), 0, 0, 0, 0, 0, 0, uint32_t(r.left()),
                           uint32_t(r.right())});
        const QRect clearRight = r.adjusted(0, 0, 0, -40);
        X11WorkArea* bars = X11WorkArea::instance();
        ASSERT_TRUE(bars);
        ASSERT_TRUE(QTest::qWaitFor([&] { return bars->clearArea(right) == clearRight; }, kWaitLimitMs))
            << "the second screen's clear area is " << bars->clearArea(right).height() << " high";
        EXPECT_EQ(bars->clearArea(left), l);
        if (std::string(manager) == "openbox") {
            // One work area for the root, the panel's band taken off both screens.
            ASSERT_TRUE(QTest::qWaitFor(
                [&] {
                    const std::vector<uint32_t> area = property32(x.connection(), x.screen()->root, "_NET_WORKAREA");
                    return area.size() >= 4 && int(area[3]) == rootHeight - 40;
                },
                kWaitLimitMs));
        } else {
            EXPECT_TRUE(property32(x.connection(), x.screen()->root, "_NET_WORKAREA").empty());
        }

        auto host = startHost();
        auto shownAt = [&](const QString& id) {
            WidgetWindow* w = windowOf(*host, id);
            return w && w->isExposed() ? x.rootPosition(xcb_window_t(w->winId())) : std::nullopt;
        };
        auto waitShown = [&](const QString& id, QPoint at) {
            return QTest::qWaitFor([&] { return shownAt(id) == at; }, kWaitLimitMs);
        };
        const QPoint underPanel = r.topLeft() + QPoint(100, r.height() - 100);
        const QPoint aboveIt(underPanel.x(), clearRight.bottom() + 1 - 160);
        const QPoint lowOnLeft = l.topLeft() + QPoint(100, l.height() - 170);
        const QString pushed = host->addWidget("velk.test.counter", underPanel);
        const QString low = host->addWidget("velk.test.counter", lowOnLeft);
        ASSERT_TRUE(waitShown(pushed, aboveIt)) << "shown at y " << shownAt(pushed).value_or(QPoint()).y();
        ASSERT_TRUE(waitShown(low, lowOnLeft)) << "shown at y " << shownAt(low).value_or(QPoint()).y();
        EXPECT_EQ(host->placement(pushed)->position, underPanel);

        // Another placed where the panel pushes the first: the first moves to free room on its
        // screen, and comes back once the other goes. Neither's place changes.
        const QPoint onIt = aboveIt - QPoint(0, 120);
        const QString other = host->addWidget("velk.test.counter", onIt);
        ASSERT_TRUE(waitShown(other, onIt));
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                const std::optional<QPoint> at = shownAt(pushed);
                return at && clearRight.contains(QRect(*at, QSize(160, 160))) &&
                       !QRect(*at, QSize(160, 160)).intersects(QRect(onIt, QSize(160, 160)));
            },
            kWaitLimitMs))
            << "shown at " << shownAt(pushed).value_or(QPoint()).x() << "," << shownAt(pushed).value_or(QPoint()).y();
        EXPECT_EQ(host->placement(pushed)->position, underPanel);
        ASSERT_TRUE(host->removeWidget(other));
        ASSERT_TRUE(waitShown(pushed, aboveIt));

        // Dragged down into the panel's band: stored where the screen shows it, above the panel.
        WidgetWindow* w = windowOf(*host, pushed);
        mouse(w, aboveIt, QEvent::MouseButtonPress, {20, 20}, Qt::LeftButton, Qt::LeftButton);
        mouse(w, aboveIt, QEvent::MouseMove, {50, 120}, Qt::NoButton, Qt::LeftButton);
        mouse(w, aboveIt, QEvent::MouseButtonRelease, {50, 120}, Qt::LeftButton, Qt::NoButton);
        EXPECT_EQ(host->placement(pushed)->position, aboveIt + QPoint(30, 0));
        EXPECT_TRUE(waitShown(pushed, aboveIt + QPoint(30, 0)));
        // On the first screen the same band is the tile's: stored where it is dropped.
        w = windowOf(*host, low);
        mouse(w, lowOnLeft, QEvent::MouseButtonPress, {20, 20}, Qt::LeftButton, Qt::LeftButton);
        mouse(w, lowOnLeft, QEvent::MouseMove, {50, 30}, Qt::NoButton, Qt::LeftButton);
        mouse(w, lowOnLeft, QEvent::MouseButtonRelease, {50, 30}, Qt::LeftButton, Qt::NoButton);
        EXPECT_EQ(host->placement(low)->position, lowOnLeft + QPoint(30, 10));
        EXPECT_TRUE(waitShown(low, lowOnLeft + QPoint(30, 10)));
        const std::vector<Placement> file = store->load().placements;
        ASSERT_EQ(file.size(), 2u);
        EXPECT_EQ(file[0].position, aboveIt + QPoint(30, 0));
        EXPECT_EQ(file[1].position, lowOnLeft + QPoint(30, 10));
        EXPECT_TRUE(host->removeWidget(pushed));
        EXPECT_TRUE(host->removeWidget(low));
    }
}

// New widgets fill the main screen (the first, at 0,0) in rows, then go on to the one beside it
// once it is full: never over the first ones.
TEST_F(TwoScreensTest, NewWidgetsGoOnToTheSecondScreenOnceTheMainOneIsFull)
{
    ASSERT_EQ(QGuiApplication::primaryScreen(), left);
    auto host = startHost();
    const QRect l = left->geometry(), r = right->geometry();
    std::vector<QRect> placed;
    // Three medium widgets to a row and four rows on 1280x800.
    for (int i = 0; i < 12; ++i) {
        const QString id = host->addWidget("velk.test.other");
        ASSERT_FALSE(id.isEmpty());
        placed.emplace_back(host->placement(id)->position, QSize(344, 160));
        EXPECT_TRUE(l.contains(placed.back())) << i;
    }
    for (const QPoint at : {r.topLeft() + QPoint(16, 16), r.topLeft() + QPoint(16 + 344 + 16, 16)}) {
        const QString id = host->addWidget("velk.test.other");
        EXPECT_EQ(host->placement(id)->position, at);
        placed.emplace_back(host->placement(id)->position, QSize(344, 160));
    }
    for (size_t i = 0; i < placed.size(); ++i)
        for (size_t j = 0; j < i; ++j)
            EXPECT_FALSE(placed[i].intersects(placed[j])) << i << " and " << j;
}

// A 40 pixel panel along the bottom of the screen, under openbox (which publishes the work area
// it leaves) and a tile just above its band: another dragged into the band below that tile's
// column is stored and shown where the screen has room for it, not under that tile.
TEST_F(BarTest, ADropIntoAPanelsBandIsStoredClearOfItAndOfTheTileAboveIt)
{
    if (!useWindowManager("openbox")) GTEST_SKIP() << "openbox is not installed";
    XServer x;
    ASSERT_TRUE(x.ok());
    QScreen* screen = QGuiApplication::primaryScreen();
    const QRect g = screen->geometry();
    const Panel panel(x, QRect(g.left(), g.bottom() - 39, g.width(), 40),
                      {0, 0, 0, 40, 0, 0, 0, 0, 0, 0, uint32_t(g.left()), uint32_t(g.right())});
    const QRect clear = g.adjusted(0, 0, 0, -40);
    X11WorkArea* bars = X11WorkArea::instance();
    ASSERT_TRUE(bars);
    ASSERT_TRUE(QTest::qWaitFor([&] { return bars->clearArea(screen) == clear; }, kWaitLimitMs));

    auto host = startHost();
    auto shownAt = [&](const QString& id) {
        WidgetWindow* w = windowOf(*host, id);
        return w && w->isExposed() ? x.rootPosition(xcb_window_t(w->winId())) : std::nullopt;
    };
    auto waitShown = [&](const QString& id, QPoint at) {
        return QTest::qWaitFor([&] { return shownAt(id) == at; }, kWaitLimitMs);
    };
    const QPoint above(600, clear.bottom() + 1 - 160 - 16);
    const QPoint start(100, 100);
    const QString column = host->addWidget("velk.test.counter", above);
    const QString dropped = host->addWidget("velk.test.counter", start);
    ASSERT_TRUE(waitShown(column, above));
    ASSERT_TRUE(waitShown(dropped, start));

    // Dropped with its top 10 pixels into the band, straight below the other: inside the screen
    // it would lie over that one.
    WidgetWindow* w = windowOf(*host, dropped);
    const QPoint drag = QPoint(above.x(), clear.bottom() + 1 + 10) - start;
    mouse(w, start, QEvent::MouseButtonPress, {20, 20}, Qt::LeftButton, Qt::LeftButton);
    mouse(w, start, QEvent::MouseMove, QPoint(20, 20) + drag, Qt::NoButton, Qt::LeftButton);
    mouse(w, start, QEvent::MouseButtonRelease, QPoint(20, 20) + drag, Qt::LeftButton, Qt::NoButton);
    const QPoint corner = clear.topLeft() + QPoint(16, 16);
    EXPECT_EQ(host->placement(dropped)->position, corner);
    EXPECT_TRUE(waitShown(dropped, corner))
        << "shown at " << shownAt(dropped).value_or(QPoint()).x() << "," << shownAt(dropped).value_or(QPoint()).y();
    EXPECT_TRUE(waitShown(column, above));
    EXPECT_EQ(host->placement(column)->position, above);
    const std::vector<Placement> file = store->load().placements;
    ASSERT_EQ(file.size(), 2u);
    EXPECT_EQ(file[1].position, corner);
}

// openbox with a 300 pixel dock on the left is killed, and the dock goes: the work area openbox
// published stays on the root, naming a manager that is gone. Tiles are not kept out of the band
// it leaves out, nor new widgets; it counts again only while a running manager lists it, and not
// once the manager that runs lists what it supports without it.
TEST_F(BarTest, AWorkAreaLeftByAManagerThatDiedKeepsNoBandClosed)
{
    if (!useWindowManager("openbox")) GTEST_SKIP() << "openbox is not installed";
    XServer x;
    ASSERT_TRUE(x.ok());
    QScreen* screen = QGuiApplication::primaryScreen();
    const QRect g = screen->geometry();
    const QRect leftOut = g.adjusted(300, 0, 0, 0);
    X11WorkArea* bars = X11WorkArea::instance();
    ASSERT_TRUE(bars);
    xcb_connection_t* c = x.connection();
    const xcb_window_t root = x.screen()->root;
    {
        const Panel dock(x, QRect(g.left(), g.top(), 300, g.height()),
                         {300, 0, 0, 0, uint32_t(g.top()), uint32_t(g.bottom()), 0, 0, 0, 0, 0, 0});
        ASSERT_TRUE(QTest::qWaitFor([&] { return bars->clearArea(screen) == leftOut; }, kWaitLimitMs));
        killWindowManager();
    }
    const std::vector<uint32_t> left = property32(c, root, "_NET_WORKAREA");
    ASSERT_GE(left.size(), 4u);
    ASSERT_EQ(left[0], 300u) << "the work area openbox published is not on the root any more";
    ASSERT_TRUE(QTest::qWaitFor([&] { return bars->clearArea(screen) == g; }, kWaitLimitMs))
        << "kept clear of " << bars->clearArea(screen).x();

    auto host = startHost();
    auto shownAt = [&](const QString& id) {
        WidgetWindow* w = windowOf(*host, id);
        return w && w->isExposed() ? x.rootPosition(xcb_window_t(w->winId())) : std::nullopt;
    };
    auto waitShown = [&](const QString& id, QPoint at) {
        return QTest::qWaitFor([&] { return shownAt(id) == at; }, kWaitLimitMs);
    };
    const QPoint inBand(100, 100);
    const QString id = host->addWidget("velk.test.counter", inBand);
    EXPECT_TRUE(waitShown(id, inBand)) << "shown at x " << shownAt(id).value_or(QPoint()).x();
    // Beside it, in the band.
    const QString added = host->addWidget("velk.test.counter");
    EXPECT_EQ(host->placement(added)->position, g.topLeft() + QPoint(100 + 160 + 16, 16));
    ASSERT_TRUE(host->removeWidget(added));

    // A manager of the test's own announces itself, listing the work area: it counts.
    const xcb_window_t check = x.map({-10, -10, 1, 1}, Qt::black, "_NET_WM_WINDOW_TYPE_NORMAL");
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, check, atomNamed(c, "_NET_SUPPORTING_WM_CHECK"), XCB_ATOM_WINDOW, 32,
                        1, &check);
    auto supports = [&](std::vector<uint32_t> atoms) {
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, root, atomNamed(c, "_NET_SUPPORTED"), XCB_ATOM_ATOM, 32,
                            uint32_t(atoms.size()), atoms.data());
        xcb_flush(c);
    };
    const uint32_t state = atomNamed(c, "_NET_WM_STATE");
    supports({state, atomNamed(c, "_NET_WORKAREA")});
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, root, atomNamed(c, "_NET_SUPPORTING_WM_CHECK"), XCB_ATOM_WINDOW, 32,
                        1, &check);
    xcb_flush(c);
    ASSERT_TRUE(QTest::qWaitFor([&] { return bars->clearArea(screen) == leftOut; }, kWaitLimitMs));
    EXPECT_TRUE(waitShown(id, QPoint(300, 100)));
    // Its list without it (as a manager that replaced the one that published it): it does not.
    supports({state});
    ASSERT_TRUE(QTest::qWaitFor([&] { return bars->clearArea(screen) == g; }, kWaitLimitMs));
    EXPECT_TRUE(waitShown(id, inBand));
    EXPECT_EQ(host->placement(id)->position, inBand);
    host.reset();
    xcb_delete_property(c, root, atomNamed(c, "_NET_SUPPORTING_WM_CHECK"));
    xcb_delete_property(c, root, atomNamed(c, "_NET_SUPPORTED"));
    xcb_flush(c);
}

// openbox restarts itself (what its Restart menu item does) and is replaced by i3 and back, then
// each dies and the other is started, then tiling managers that size every window they take
// (xmonad, dwm) come after openbox: each leaving manager lets go of the windows it had
// (unmapping or moving them on its way out, or the server hands them back) while it may still
// hold the screen, and the new one takes them in (a tiling one at the size of its cell, until
// the host takes the tiles back). After each change every tile the host shows is on screen at
// its stored place and at its own size, painted, and the stored places are untouched.
TEST_F(WindowManagerChangeTest, TilesStayOnScreenAtTheirPlacesWhenTheManagerRestartsOrIsReplaced)
{
    if (QStandardPaths::findExecutable("i3").isEmpty()) GTEST_SKIP() << "i3 is needed";
    if (!useWindowManager("openbox")) GTEST_SKIP() << "openbox is not installed";
    XServer x;
    ASSERT_TRUE(x.ok());
    X11Stacking* stacking = X11Stacking::instance();
    ASSERT_TRUE(stacking);
    ASSERT_TRUE(QTest::qWaitFor([&] { return stacking->managerKeepsBelow(); }, kWaitLimitMs));
    int settled = 0;
    QObject counting;
    QObject::connect(stacking, &X11Stacking::managerSettled, &counting, [&settled] { ++settled; });
    // A manager announces itself by naming its check window on the root: a new value there is
    // the new manager (or the restarted one) in place.
    xcb_connection_t* c = x.connection();
    const uint32_t propertyChanges = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(c, x.screen()->root, XCB_CW_EVENT_MASK, &propertyChanges);
    const uint32_t checkAtom = atomNamed(c, "_NET_SUPPORTING_WM_CHECK");
    auto announced = [&] {
        bool seen = false;
        while (xcb_generic_event_t* e = xcb_poll_for_event(c)) {
            if ((e->response_type & 0x7f) == XCB_PROPERTY_NOTIFY) {
                const auto* p = reinterpret_cast<const xcb_property_notify_event_t*>(e);
                seen = seen || (p->atom == checkAtom && p->state == XCB_PROPERTY_NEW_VALUE);
            }
            free(e);
        }
        return seen;
    };

    auto host = startHost();
    for (const auto& [kind, at] :
         {std::pair{"velk.test.counter", QPoint(300, 200)}, std::pair{"velk.test.other", QPoint(560, 420)},
          std::pair{"velk.test.counter", QPoint(1000, 260)}})
        ASSERT_FALSE(host->addWidget(kind, at).isEmpty());
    const std::vector<Placement> stored = store->load().placements;
    ASSERT_EQ(stored.size(), 3u);
    // Painted too: inside each face, clear of its number.
    const QPoint probe(12, 80);
    auto faceOf = [](const Placement& p) {
        return p.kind == "velk.test.counter" ? QColor(40, 120, 200) : QColor(200, 90, 40);
    };
    auto onScreen = [&] {
        for (const Placement& p : stored) {
            WidgetWindow* w = windowOf(*host, p.id);
            if (!w || !w->isVisible()) return false;
            const auto window = xcb_window_t(w->winId());
            if (x.mapState(window) != XCB_MAP_STATE_VIEWABLE || x.rootPosition(window) != p.position) return false;
            if (x.size(window) != w->tileSize()) return false;
            if (!near(x.pixel(p.position + probe), faceOf(p))) return false;
        }
        return true;
    };
    auto where = [&] {
        std::string text;
        for (const Placement& p : stored)
            if (WidgetWindow* w = windowOf(*host, p.id)) {
                const auto window = xcb_window_t(w->winId());
                const QPoint at = x.rootPosition(window).value_or(QPoint(-1, -1));
                const QSize size = x.size(window);
                text += QString("%1: map state %2 at %3,%4 %8x%9, placed at %5,%6, %7 inside; ")
                            .arg(p.id)
                            .arg(x.mapState(window))
                            .arg(at.x())
                            .arg(at.y())
                            .arg(p.position.x())
                            .arg(p.position.y())
                            .arg(x.pixel(p.position + probe).name())
                            .arg(size.width())
                            .arg(size.height())
                            .toStdString();
            }
        return text;
    };
    ASSERT_TRUE(QTest::qWaitFor(onScreen, kWaitLimitMs)) << where();

    struct Change {
        const char* what;
        std::function<bool()> make;
        bool keepsBelow; // what the new manager supports
        bool announces = true;
    };
    const auto restartOpenbox = [] { return QProcess::execute("openbox", {"--restart"}) == 0; };
    std::vector<Change> changes;
    for (int i = 1; i <= 5; ++i)
        changes.push_back({"openbox --restart", restartOpenbox, true});
    changes.push_back({"i3 --replace", [] { return useWindowManager("i3", {}, true); }, false});
    // i3 restarts in place (what Mod+Shift+r does): its answer may never come, as the restart
    // drops the connection it was asked on.
    changes.push_back({"i3-msg restart", [] { return QProcess::execute("i3-msg", {"restart"}) >= 0; }, false});
    changes.push_back({"openbox --replace", [] { return useWindowManager("openbox", {}, true); }, true});
    // A manager that dies leaves its announcement naming a window that is gone, and the server
    // hands back the windows it framed; the next one comes to a desktop as that left it.
    changes.push_back({"openbox killed, i3 started",
                       [] {
                           killWindowManager();
                           return useWindowManager("i3", {}, true);
                       },
                       false});
    changes.push_back({"i3 killed, openbox started",
                       [] {
                           killWindowManager();
                           return useWindowManager("openbox", {}, true);
                       },
                       true});
    // Tiling managers take the windows they find mapped and give each the size of its cell:
    // xmonad as it comes (which announces nothing) and dwm.
    if (!QStandardPaths::findExecutable("xmonad").isEmpty()) {
        changes.push_back({"openbox killed, xmonad started",
                           [] {
                               killWindowManager();
                               return useWindowManager("xmonad", {}, true);
                           },
                           false, false});
        changes.push_back({"xmonad killed, openbox started",
                           [] {
                               killWindowManager();
                               return useWindowManager("openbox", {}, true);
                           },
                           true});
        changes.push_back({"xmonad --replace", [] { return useWindowManager("xmonad", {}, true); }, false, false});
        changes.push_back({"xmonad killed, openbox started",
                           [] {
                               killWindowManager();
                               return useWindowManager("openbox", {}, true);
                           },
                           true});
    }
    // dwm takes no --replace: the one before ends first.
    if (!QStandardPaths::findExecutable("dwm").isEmpty())
        changes.push_back({"openbox killed, dwm started",
                           [] {
                               killWindowManager();
                               return useWindowManager("dwm");
                           },
                           false});
    int step = 0;
    for (const Change& change : changes) {
        SCOPED_TRACE(QString("%1 (change %2)").arg(change.what).arg(++step).toStdString());
        announced();
        const int before = settled;
        ASSERT_TRUE(change.make());
        if (change.announces) {
            ASSERT_TRUE(QTest::qWaitFor(announced, kWaitLimitMs)) << "no window manager announced itself";
        }
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return settled > before && stacking->managerKeepsBelow() == change.keepsBelow; }, kWaitLimitMs));
        ASSERT_TRUE(QTest::qWaitFor(onScreen, kWaitLimitMs)) << where();
    }
    EXPECT_EQ(store->load().placements, stored);
    EXPECT_EQ(host->placements(), stored);
}

// A manager that says it keeps windows below and then keeps each where it likes, moving none
// on request (as a tiling manager may): a tile dropped elsewhere is not shown there, and the
// drop is not kept either; the file and the screen keep the place from before it. The manager
// here is the test's own: it maps what is mapped and leaves every move undone.
TEST_F(WindowManagerChangeTest, ADropTheManagerDoesNotFollowIsNotStored)
{
    stopWindowManager();
    XServer x;
    ASSERT_TRUE(x.ok());
    xcb_connection_t* wm = x.connection();
    const xcb_window_t root = x.screen()->root;
    const uint32_t redirect = XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT;
    xcb_generic_error_t* taken =
        xcb_request_check(wm, xcb_change_window_attributes_checked(wm, root, XCB_CW_EVENT_MASK, &redirect));
    ASSERT_EQ(taken, nullptr) << "another window manager runs";
    const xcb_window_t check = x.map({-10, -10, 1, 1}, Qt::black, "_NET_WM_WINDOW_TYPE_NORMAL");
    const uint32_t below = atomNamed(wm, "_NET_WM_STATE_BELOW");
    xcb_change_property(wm, XCB_PROP_MODE_REPLACE, check, atomNamed(wm, "_NET_SUPPORTING_WM_CHECK"), XCB_ATOM_WINDOW,
                        32, 1, &check);
    xcb_change_property(wm, XCB_PROP_MODE_REPLACE, root, atomNamed(wm, "_NET_SUPPORTED"), XCB_ATOM_ATOM, 32, 1, &below);
    xcb_change_property(wm, XCB_PROP_MODE_REPLACE, root, atomNamed(wm, "_NET_SUPPORTING_WM_CHECK"), XCB_ATOM_WINDOW, 32,
                        1, &check);
    xcb_flush(wm);
    // Maps what is asked to be mapped; every configure request is dropped.
    auto manage = [&] {
        while (xcb_generic_event_t* e = xcb_poll_for_event(wm)) {
            if ((e->response_type & 0x7f) == XCB_MAP_REQUEST)
                xcb_map_window(wm, reinterpret_cast<const xcb_map_request_event_t*>(e)->window);
            free(e);
        }
        xcb_flush(wm);
    };
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            manage();
            return X11Stacking::instance()->managerKeepsBelow();
        },
        kWaitLimitMs));

    auto host = startHost();
    const QPoint place(300, 200);
    const QString id = host->addWidget("velk.test.counter", place);
    WidgetWindow* w = windowOf(*host, id);
    auto shown = [&] { return x.rootPosition(xcb_window_t(w->winId())); };
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            manage();
            return w->isExposed() && shown() == place;
        },
        kWaitLimitMs));

    mouse(w, place, QEvent::MouseButtonPress, {20, 20}, Qt::LeftButton, Qt::LeftButton);
    mouse(w, place, QEvent::MouseMove, {120, 70}, Qt::NoButton, Qt::LeftButton);
    mouse(w, place, QEvent::MouseMove, {220, 120}, Qt::NoButton, Qt::LeftButton);
    mouse(w, place, QEvent::MouseButtonRelease, {220, 120}, Qt::LeftButton, Qt::NoButton);
    // Taken at once, as most managers follow; then given up, as this one has not.
    EXPECT_EQ(host->placement(id)->position, place + QPoint(200, 100));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            manage();
            return host->placement(id)->position == place && store->load().placements.at(0).position == place;
        },
        kWaitLimitMs))
        << host->placement(id)->position.x() << "," << host->placement(id)->position.y();
    EXPECT_EQ(shown(), place);
    host.reset();
    // The test's manager ends with its connection; openbox comes back in TearDown.
    xcb_delete_property(wm, root, atomNamed(wm, "_NET_SUPPORTING_WM_CHECK"));
    xcb_delete_property(wm, root, atomNamed(wm, "_NET_SUPPORTED"));
    xcb_flush(wm);
}
#endif

TEST_F(DesktopTest, AReloadByKindOverDBusAsksOnlyThatKind)
{
    auto host = startHost();
    auto* service = new HostService(host.get());
    QString error;
    ASSERT_TRUE(service->registerOnSessionBus(&error)) << error.toStdString();
    // One host per session: a second one (on a connection of its own, as another process
    // would have) is turned away.
    HostService second(host.get());
    EXPECT_FALSE(second.registerOn(QDBusConnection::connectToBus(QDBusConnection::SessionBus, "second"), &error));
    EXPECT_EQ(error, QStringLiteral("a widget host is already running in this session (process %1); velk-widgets "
                                    "quit ends it")
                         .arg(QCoreApplication::applicationPid()));

    const QString a = host->addWidget("velk.test.counter");
    const QString b = host->addWidget("velk.test.other");
    ASSERT_TRUE(QTest::qWaitFor([&] { return host->timeline(a)->hasTimeline() && host->timeline(b)->hasTimeline(); },
                                kWaitLimitMs));
    const int counterBefore = host->timeline(a)->requestCount();
    const int otherBefore = host->timeline(b)->requestCount();

    // The very client the app and the intents use.
    WidgetCenter::shared().reloadTimelines("velk.test.other");
    ASSERT_TRUE(QTest::qWaitFor([&] { return host->timeline(b)->requestCount() == otherBefore + 1; }, kWaitLimitMs));
    QCoreApplication::processEvents();
    EXPECT_EQ(host->timeline(a)->requestCount(), counterBefore);

    WidgetCenter::shared().reloadAllTimelines();
    EXPECT_TRUE(QTest::qWaitFor([&] { return host->timeline(a)->requestCount() == counterBefore + 1; }, kWaitLimitMs));

    QDBusMessage call = QDBusMessage::createMethodCall(WidgetCenter::kService, WidgetCenter::kPath,
                                                       WidgetCenter::kInterface, "PlacedWidgets");
    const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, 5000);
    ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    EXPECT_TRUE(reply.arguments().value(0).toString().contains(a));
    QDBusConnection::sessionBus().unregisterService(WidgetCenter::kService);
    QDBusConnection::sessionBus().unregisterObject(WidgetCenter::kPath);
}

TEST_F(DesktopTest, ATapRunsTheButtonsIntentThenShowsTheReloadedEntry)
{
    auto host = startHost();
    const QString id = host->addWidget("velk.test.counter");
    WidgetWindow* w = windowOf(*host, id);
    ASSERT_TRUE(QTest::qWaitFor([&] { return w->isExposed() && host->timeline(id)->hasTimeline(); }, kWaitLimitMs));
    const int before = g_count.load();
    auto shownText = [&] { return host->timeline(id)->entry().data().toObject().value("n").toInt(); };
    EXPECT_EQ(shownText(), before);
    const int paints = w->paintCount();
    EXPECT_FALSE(w->updatesEverySecond());

    mouse(w, w->position(), QEvent::MouseButtonPress, {80, 80}, Qt::LeftButton, Qt::LeftButton);
    mouse(w, w->position(), QEvent::MouseButtonRelease, {80, 80}, Qt::LeftButton, Qt::NoButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return shownText() == before + 1; }, kWaitLimitMs));
    EXPECT_EQ(g_count.load(), before + 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return w->paintCount() > paints; }, kWaitLimitMs));

    // Nothing changes, so nothing is drawn again: a reload that brings the same entry is no
    // reason to draw. The entry is handed over, and the window decides, as the request ends.
    const int updates = w->updateCount();
    const int asked = host->timeline(id)->requestCount() + 1;
    host->reloadTimelines("velk.test.counter");
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !host->timeline(id)->isRunning() && host->timeline(id)->requestCount() == asked; }, kWaitLimitMs));
    EXPECT_EQ(w->updateCount(), updates);
}

// The server's exposures made by a window's map are answered by a paint, but only one the
// window has not had since (Qt exposes the whole window for the map as well): an exposure of
// another request, or after the map's series ended, is left to Qt.
TEST_F(DesktopTest, ExposuresOfTheMapAreAnsweredByOnePaint)
{
    auto host = startHost();
    const QString id = host->addWidget("velk.test.counter");
    WidgetWindow* w = windowOf(*host, id);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return w->isExposed() && w->paintCount() > 0 && host->timeline(id)->hasTimeline(); }, kWaitLimitMs));
    QEvent request(QEvent::UpdateRequest);
    QCoreApplication::sendEvent(w, &request); // whatever was still to draw
    const int paints = w->paintCount();

    w->mapped(7);
    EXPECT_FALSE(w->exposedByMap(8, true));
    EXPECT_TRUE(w->exposedByMap(7, false));
    EXPECT_TRUE(w->exposedByMap(7, true));
    EXPECT_FALSE(w->exposedByMap(7, true)); // the series has ended
    QCoreApplication::sendEvent(w, &request);
    EXPECT_EQ(w->paintCount(), paints + 1);
    QCoreApplication::sendEvent(w, &request);
    EXPECT_EQ(w->paintCount(), paints + 1);
}

#ifdef VELK_HAVE_XCB
namespace {
// The colour of one pixel of the screen as shown, read from the X server: the root window holds
// what is on screen, a compositor's picture where one runs.
std::optional<QRgb> screenPixel(xcb_connection_t* c, QPoint at)
{
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    xcb_get_image_reply_t* r = xcb_get_image_reply(
        c, xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, screen->root, int16_t(at.x()), int16_t(at.y()), 1, 1, ~0u),
        nullptr);
    std::optional<QRgb> rgb;
    if (r && xcb_get_image_data_length(r) >= 4) {
        const uint8_t* p = xcb_get_image_data(r); // 24 bits in 32, least significant byte first
        rgb = qRgb(p[2], p[1], p[0]);
    }
    free(r);
    return rgb;
}

xcb_window_t selectionOwner(xcb_connection_t* c, const char* name)
{
    xcb_get_selection_owner_reply_t* r =
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, atomNamed(c, name)), nullptr);
    const xcb_window_t owner = r ? r->owner : xcb_window_t(XCB_NONE);
    free(r);
    return owner;
}
} // namespace

// Tiles are translucent windows with clear corners, which only a compositor blends with the
// desktop; where none runs the server shows them black. There a tile is cut to its rounded
// shape, and the cut is given up while a compositor runs (which blends the clear pixels).
TEST_F(DesktopTest, TileCornersShowTheDesktopWithOrWithoutACompositor)
{
    const QString xcompmgr = QStandardPaths::findExecutable("xcompmgr");
    if (xcompmgr.isEmpty()) GTEST_SKIP() << "no xcompmgr";
    int screenNumber = 0;
    xcb_connection_t* c = xcb_connect(nullptr, &screenNumber);
    ASSERT_FALSE(xcb_connection_has_error(c));
    ASSERT_EQ(screenNumber, 0);
    ASSERT_EQ(selectionOwner(c, "_NET_WM_CM_S0"), xcb_window_t(XCB_NONE)) << "a compositor runs already";
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    ASSERT_EQ(screen->root_depth, 24);
    // A desktop of one colour, in place of the server's black and white weave.
    const QRgb desktop = qRgb(0x33, 0x66, 0x99);
    const uint32_t desktopPixel = desktop & 0xFFFFFF;
    xcb_change_window_attributes(c, screen->root, XCB_CW_BACK_PIXEL, &desktopPixel);
    xcb_clear_area(c, 0, screen->root, 0, 0, 0, 0);
    xcb_flush(c);

    auto host = startHost();
    const QString id = host->addWidget("velk.test.counter");
    host->moveWidget(id, {400, 300});
    WidgetWindow* w = windowOf(*host, id);
    ASSERT_TRUE(QTest::qWaitFor([&] { return w->isExposed() && w->paintCount() > 0; }, kWaitLimitMs));
    // Where the window is on screen, as the server has it (inside a manager's frame or not).
    auto origin = [&] {
        xcb_translate_coordinates_reply_t* r = xcb_translate_coordinates_reply(
            c, xcb_translate_coordinates(c, xcb_window_t(w->winId()), screen->root, 0, 0), nullptr);
        const QPoint at = r ? QPoint(r->dst_x, r->dst_y) : QPoint();
        free(r);
        return at;
    };
    const QRgb tile = qRgb(40, 120, 200);
    // Each corner's outermost pixel, beside the desktop just outside the tile and the tile's own
    // colour just inside its left edge.
    auto cornersShow = [&](std::optional<QRgb> expected) {
        const QPoint o = origin();
        const QSize s = w->size();
        if (!expected) expected = screenPixel(c, o - QPoint(6, 6));
        if (screenPixel(c, o + QPoint(8, s.height() / 2)) != tile) return false;
        for (const QPoint corner :
             {QPoint(0, 0), QPoint(s.width() - 1, 0), QPoint(0, s.height() - 1), QPoint(s.width() - 1, s.height() - 1)})
            if (screenPixel(c, o + corner) != expected) return false;
        return true;
    };
    // Whether the server has the window cut to a shape, and to which.
    auto shaped = [&] {
#ifdef VELK_HAVE_XCB_SHAPE
        xcb_shape_query_extents_reply_t* r =
            xcb_shape_query_extents_reply(c, xcb_shape_query_extents(c, xcb_window_t(w->winId())), nullptr);
        const bool cut = r && r->bounding_shaped;
        free(r);
        return cut;
#else
        return !w->mask().isEmpty();
#endif
    };
    auto checkShape = [&] {
#ifdef VELK_HAVE_XCB_SHAPE
        // As the server has it: the rounded rectangle's rows, the corners left out.
        xcb_shape_get_rectangles_reply_t* r = xcb_shape_get_rectangles_reply(
            c, xcb_shape_get_rectangles(c, xcb_window_t(w->winId()), XCB_SHAPE_SK_BOUNDING), nullptr);
        ASSERT_NE(r, nullptr);
        QRegion cut;
        const xcb_rectangle_t* rects = xcb_shape_get_rectangles_rectangles(r);
        for (int i = 0; i < xcb_shape_get_rectangles_rectangles_length(r); ++i)
            cut += QRect(rects[i].x, rects[i].y, rects[i].width, rects[i].height);
        free(r);
        EXPECT_EQ(cut, roundedRegion(w->size(), Tile::kCornerRadius));
#endif
    };
    // No compositor: cut, so the desktop shows at the corners (black without the cut).
    EXPECT_TRUE(QTest::qWaitFor([&] { return shaped() && cornersShow(desktop); }, kWaitLimitMs));
    checkShape();

    {
        QProcess compositor;
        compositor.start(xcompmgr, {});
        ASSERT_TRUE(QTest::qWaitFor([&] { return selectionOwner(c, "_NET_WM_CM_S0") != XCB_NONE; }, kWaitLimitMs))
            << compositor.readAllStandardError().toStdString();
        // Whole again, the clear corners blended with the desktop as the compositor draws it
        // (with no wallpaper set, xcompmgr fills the desktop grey).
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                const QPoint outside = origin() - QPoint(6, 6);
                return !shaped() && screenPixel(c, outside) != desktop && cornersShow(std::nullopt);
            },
            kWaitLimitMs));
        compositor.terminate();
        ASSERT_TRUE(compositor.waitForFinished(kWaitLimitMs));
    }
    // The compositor gone, the tile is cut again and the server draws the desktop itself.
    EXPECT_TRUE(QTest::qWaitFor([&] { return shaped() && cornersShow(desktop); }, kWaitLimitMs));
    checkShape();
    // The server's own background again for the tests after.
    const uint32_t none = XCB_BACK_PIXMAP_NONE;
    xcb_change_window_attributes(c, screen->root, XCB_CW_BACK_PIXMAP, &none);
    xcb_clear_area(c, 0, screen->root, 0, 0, 0, 0);
    xcb_disconnect(c);
}
#endif

// What the first paint does not need (menus, clock watch) comes once every placed widget is
// painted, or after a while when one never is (covered, on a desktop without a compositor).
// The providers are asked from the start either way.
TEST_F(DesktopTest, StartUpEndsOnceThePlacedWidgetsArePainted)
{
    for (const bool covered : {false, true}) {
        SCOPED_TRACE(covered ? "one never painted" : "all painted");
        ASSERT_TRUE(store->save(
            {{"A", "velk.test.counter", QPoint(10, 10), 1, {}}, {"B", "velk.test.other", QPoint(200, 10), 1, {}}},
            nullptr, std::nullopt));
        WidgetHost host(bundle, intents::IntentRegistry::shared(), *store);
        // Only the paint ends the wait, unless a widget is never painted.
        host.setStartUpWaitMs(covered ? 50 : 10 * 60 * 1000);
        bool painted = false, startedUp = false, paintedFirst = false;
        QObject::connect(&host, &WidgetHost::firstPaintDone, &host, [&] { painted = true; });
        QObject::connect(&host, &WidgetHost::startedUp, &host, [&] {
            startedUp = true;
            paintedFirst = painted;
        });
        host.start();
        EXPECT_GT(host.timeline("A")->requestCount(), 0);
        EXPECT_GT(host.timeline("B")->requestCount(), 0);
        // As far as the host can tell, B is never painted.
        if (covered) windowOf(host, "B")->notifier()->disconnect(&host);
        ASSERT_TRUE(QTest::qWaitFor([&] { return startedUp; }, kWaitLimitMs));
        EXPECT_EQ(paintedFirst, !covered);
    }
}

// The reminders checklist from the plug-in, on the fixture calendars: a tap on an open
// reminder's check circle completes it in its .ics file, and the widget then draws it done.
TEST_F(DesktopTest, ATapOnAReminderCheckCircleCompletesItInItsFile)
{
    const LoadedPlugin& plugin = realWidgets();
    ASSERT_TRUE(plugin.ok()) << plugin.error.toStdString();
    const QString calendars = qEnvironmentVariable("XDG_DATA_HOME") + "/velk/calendars";
    seedCalendars(calendars);
    ClockPin pin(test::kFixtureNow);

    WidgetHost host(plugin.bundle, intents::IntentRegistry::shared(), *store);
    host.start();
    const QString id = host.addWidget("velk.reminders.checklist");
    ASSERT_FALSE(id.isEmpty());
    WidgetWindow* w = windowOf(host, id);
    ASSERT_TRUE(QTest::qWaitFor([&] { return w->isExposed() && host.timeline(id)->hasTimeline(); }, 30000));

    const std::optional<QJsonObject> toggle = toggleOf(view::inspect(w->tree()), "call-1");
    ASSERT_TRUE(toggle) << QJsonDocument(view::inspect(w->tree())).toJson().toStdString();
    EXPECT_FALSE(hasCheckmark(*toggle));
    const int paintsBefore = w->paintCount();
    const QJsonObject f = toggle->value("frame").toObject();
    const QPoint centre(int(f.value("x").toDouble() + f.value("w").toDouble() / 2),
                        int(f.value("y").toDouble() + f.value("h").toDouble() / 2));
    mouse(w, w->position(), QEvent::MouseButtonPress, centre, Qt::LeftButton, Qt::LeftButton);
    mouse(w, w->position(), QEvent::MouseButtonRelease, centre, Qt::LeftButton, Qt::NoButton);

    QFile ics(calendars + "/Personal/call-bank.ics");
    auto icsText = [&] {
        if (!ics.open(QIODevice::ReadOnly)) return QByteArray();
        QByteArray text = ics.readAll();
        ics.close();
        return text;
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return icsText().contains("STATUS:COMPLETED"); }, 30000))
        << icsText().toStdString();
    EXPECT_TRUE(icsText().contains("SUMMARY:Call the bank"));

    // The host reloads the tapped widget: its check is drawn and its title struck through.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const auto t = toggleOf(view::inspect(w->tree()), "call-1");
            return t && hasCheckmark(*t);
        },
        30000))
        << QJsonDocument(view::inspect(w->tree())).toJson().toStdString();
    const auto title =
        findNode(view::inspect(w->tree()), [](const QJsonObject& n) { return n.value("text") == "Call the bank"; });
    ASSERT_TRUE(title);
    EXPECT_TRUE(title->value("flags").toArray().contains(QJsonValue("strikethrough")));
    EXPECT_TRUE(QTest::qWaitFor([&] { return w->paintCount() > paintsBefore; }, kWaitLimitMs));
}

// The look the app stores reaches the tiles at the host's next reload of every widget (the
// app asks for one when it applies a look): the host reads it once for that wave, and a tile
// laid out again in between keeps the wave's look.
TEST_F(DesktopTest, AStoredLookShowsOnTheTilesAtTheNextReloadOfEveryWidget)
{
    const LoadedPlugin& plugin = realWidgets();
    ASSERT_TRUE(plugin.ok()) << plugin.error.toStdString();
    ClockPin pin(test::kFixtureNow);
    ThemeStore app;
    app.setSettings({QStringLiteral("green"), ThemeSettings::SurfaceStyle::solid});
    WidgetHost host(plugin.bundle, intents::IntentRegistry::shared(), *store);
    host.start();
    const QString id = host.addWidget("velk.clock.matrixSmall");
    WidgetWindow* w = windowOf(host, id);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return w->isExposed() && w->paintCount() > 0 && host.timeline(id)->hasTimeline(); }, kWaitLimitMs));
    // The ink of a theme, as the tile's tree shows it.
    auto shows = [&](const char* theme) {
        const QString ink = VelkThemes::all().value(QString::fromLatin1(theme)).t.hex();
        return QString::fromUtf8(QJsonDocument(view::inspect(w->tree())).toJson()).contains(ink, Qt::CaseInsensitive);
    };
    EXPECT_TRUE(shows("green"));

    app.setSettings({QStringLiteral("amber"), ThemeSettings::SurfaceStyle::solid});
    EXPECT_TRUE(shows("green")) << "a layout between waves reads no store";
    host.reloadAllTimelines();
    EXPECT_TRUE(QTest::qWaitFor([&] { return shows("amber") && !shows("green"); }, kWaitLimitMs));
    Defaults::shared().remove(ThemeStore::kKey);
}

// Opening "Add Widget" draws each widget's preview snapshot once, off the GUI thread, as
// the icon of its entry; the placed widgets' timelines are not asked for it.
TEST_F(DesktopTest, TheAddMenuShowsAPreviewOfEachWidget)
{
    auto host = startHost();
    auto* menus = new HostMenus(host.get());
    QList<QAction*> entries;
    for (QAction* group : menus->addMenu()->actions())
        if (group->menu()) entries += group->menu()->actions();
    ASSERT_EQ(entries.size(), 2);
    for (QAction* a : entries)
        EXPECT_TRUE(a->icon().isNull());
    const int counterAsked = g_counterAsked.load();

    emit menus->addMenu()->aboutToShow();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return std::all_of(entries.begin(), entries.end(), [](QAction* a) { return !a->icon().isNull(); }); },
        kWaitLimitMs));
    EXPECT_EQ(g_previewsAsked.load(), 2);
    EXPECT_EQ(g_counterAsked.load(), counterAsked);
    // Kept at the menu's icon size, in the widget's proportions: a wide widget is centred with
    // clear bands above and below.
    const QImage small = menus->previews().preview("velk.test.counter");
    const QImage medium = menus->previews().preview("velk.test.other");
    EXPECT_EQ(small.size(), QSize(48, 48));
    EXPECT_EQ(medium.size(), QSize(48, 48));
    EXPECT_GT(qAlpha(small.pixel(24, 2)), 0);
    EXPECT_EQ(qAlpha(medium.pixel(24, 2)), 0);
    EXPECT_GT(qAlpha(medium.pixel(24, 24)), 0);
    // Drawn at that size, not shrunk to a small icon.
    QMenu* group = menus->addMenu()->actions().first()->menu();
    ASSERT_TRUE(group);
    group->ensurePolished();
    group->adjustSize();
    EXPECT_GE(group->actionGeometry(entries.first()).height(), 48);

    // Opened again, nothing is drawn again.
    emit menus->addMenu()->aboutToShow();
    QCoreApplication::processEvents();
    EXPECT_EQ(menus->previews().started(), 2);
    EXPECT_EQ(g_previewsAsked.load(), 2);
}

// Every widget the plug-in offers draws a preview from its sample data (none throws, none is
// blank).
TEST_F(DesktopTest, EveryShippedWidgetHasAPreview)
{
    const LoadedPlugin& plugin = realWidgets();
    ASSERT_TRUE(plugin.ok()) << plugin.error.toStdString();
    // The plug-in on disk offers every widget the tree declares.
    ASSERT_EQ(plugin.bundle.kinds(), test::declaredKinds());
    for (const WidgetDefinition& widget : plugin.bundle.widgets()) {
        const QImage image = renderPreview(widget, QSize(48, 48), desktopEnvironment());
        ASSERT_FALSE(image.isNull()) << widget.kind().toStdString();
        EXPECT_EQ(image.size(), QSize(48, 48));
        const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
        const QColor centre = argb.pixelColor(argb.width() / 2, argb.height() / 2);
        EXPECT_GT(centre.alpha(), 0) << widget.kind().toStdString();
    }
}

// The ten clocks show minutes: half a minute on, nothing is drawn again; at the next minute
// each is drawn once more.
TEST_F(DesktopTest, ClocksRepaintOnlyWhenTheMinuteChanges)
{
    const LoadedPlugin& plugin = realWidgets();
    ASSERT_TRUE(plugin.ok()) << plugin.error.toStdString();
    ClockPin pin(test::kFixtureNow);
    auto host = std::make_unique<WidgetHost>(plugin.bundle, intents::IntentRegistry::shared(), *store);
    host->start();
    QStringList ids;
    for (const WidgetDefinition& widget : plugin.bundle.widgets())
        if (widget.kind().startsWith("velk.clock.")) ids << host->addWidget(widget.kind());
    ASSERT_EQ(ids.size(), 10);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return std::all_of(ids.begin(), ids.end(), [&](const QString& id) {
                return windowOf(*host, id)->isExposed() && windowOf(*host, id)->paintCount() > 0 &&
                       host->timeline(id)->hasTimeline();
            });
        },
        30000));
    // What the windows themselves ask to draw; the window system may add exposures of its own.
    auto updates = [&] {
        std::map<QString, int> counts;
        for (const QString& id : ids)
            counts[host->placement(id)->kind] = windowOf(*host, id)->updateCount();
        return counts;
    };
    const auto before = updates();
    for (const QString& id : ids)
        EXPECT_FALSE(windowOf(*host, id)->updatesEverySecond()) << host->placement(id)->kind.toStdString();

    Clock::pin(test::kFixtureNow.addingSeconds(30));
    host->reevaluateAll();
    EXPECT_EQ(updates(), before);

    std::map<QString, int> paintsBefore;
    for (const QString& id : ids)
        paintsBefore[id] = windowOf(*host, id)->paintCount();
    Clock::pin(test::kFixtureNow.addingSeconds(60));
    host->reevaluateAll();
    for (const auto& [kind, count] : updates())
        EXPECT_EQ(count, before.at(kind) + 1) << kind.toStdString();
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return std::all_of(ids.begin(), ids.end(),
                               [&](const QString& id) { return windowOf(*host, id)->paintCount() > paintsBefore[id]; });
        },
        kWaitLimitMs));
    // An update request with nothing new since the last paint (an exposure drew the change
    // first, as at start when the entries come before the windows are mapped) draws nothing.
    for (const QString& id : ids) {
        const int painted = windowOf(*host, id)->paintCount();
        QEvent request(QEvent::UpdateRequest);
        QCoreApplication::sendEvent(windowOf(*host, id), &request);
        EXPECT_EQ(windowOf(*host, id)->paintCount(), painted) << host->placement(id)->kind.toStdString();
    }
}

// Six of the shipped widgets on the fixture day, for a person to look at.
TEST_F(DesktopTest, ScreenshotOfSixWidgets)
{
    const LoadedPlugin& plugin = realWidgets();
    ASSERT_TRUE(plugin.ok()) << plugin.error.toStdString();
    seedCalendars(qEnvironmentVariable("XDG_DATA_HOME") + "/velk/calendars");
    ClockPin pin(test::kFixtureNow);
    auto host = std::make_unique<WidgetHost>(plugin.bundle, intents::IntentRegistry::shared(), *store);
    host->start();
    QStringList ids;
    for (const char* kind : {"velk.clock.analogClassic", "velk.clock.matrixSmall", "velk.clock.world",
                             "velk.reminders.checklist", "velk.calendar.monthGrid", "velk.calendar.agenda"})
        ids << host->addWidget(kind);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            for (const QString& id : ids)
                if (!windowOf(*host, id)->isExposed() || windowOf(*host, id)->paintCount() == 0 ||
                    !host->timeline(id)->hasTimeline())
                    return false;
            return true;
        },
        30000));
    // Painted windows are on the server: the grab is a request after theirs on the same
    // connection.
    const QString out = qEnvironmentVariable("VELK_BINARY_DIR", QDir::tempPath()) + "/host-desktop.png";
    EXPECT_TRUE(QGuiApplication::primaryScreen()->grabWindow(0).save(out));

    // And the add menu's clocks with their previews, beside them.
    auto* menus = new HostMenus(host.get());
    QMenu* clocks = menus->addMenu()->actions().first()->menu();
    emit menus->addMenu()->aboutToShow();
    clocks->popup(QPoint(700, 100));
    const QList<QAction*> clockEntries = clocks->actions();
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return std::all_of(clockEntries.begin(), clockEntries.end(),
                               [](QAction* a) { return !a->icon().isNull(); });
        },
        20000));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return clocks->windowHandle() && clocks->windowHandle()->isExposed(); }, kWaitLimitMs));
    // Drawn now, with the icons that arrived.
    clocks->repaint();
    EXPECT_TRUE(QGuiApplication::primaryScreen()->grabWindow(0).save(out.chopped(4) + "-add-menu.png"));
    // The other groups' previews are still being drawn on the host's pool: a loaded machine
    // may take longer than the host's quit waits, and a preview drawn after the application
    // object is gone aborts the program.
    EXPECT_TRUE(QTest::qWaitFor([&] { return host->pool()->activeThreadCount() == 0; }, 60000));
}

namespace {
// The host's log lines, kept while one of these lives (and passed on as before).
class HostLogLines {
public:
    HostLogLines() { previous_ = qInstallMessageHandler(&HostLogLines::handle); }
    ~HostLogLines()
    {
        qInstallMessageHandler(previous_);
        lines().clear();
    }
    QStringList all() const { return lines(); }

private:
    static QStringList& lines()
    {
        static QStringList l;
        return l;
    }
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message)
    {
        if (context.category && qstrcmp(context.category, "com.harrowcrest.velk.host") == 0) lines() << message;
        if (previous_) previous_(type, context, message);
    }
    static inline QtMessageHandler previous_ = nullptr;
};
} // namespace

// Without the placements' hold (its file could not be made on a full disk), a drag is put back
// and the menu's Remove leaves the widget, each said in the host's log whether or not a tray
// shows it. Every change asks for the hold again: once room is made, the next one is saved.
TEST_F(DesktopTest, ARefusedChangeIsSaidAndTheNextChangeAsksForTheHoldAgain)
{
    ASSERT_TRUE(store->save({{"A", "velk.test.counter", QPoint(40, 40), 1, {}}}));
    const QString why = "cannot make " + store->path() + ".host: No space left on device";
    bool roomMade = false;
    int asked = 0;
    auto host = std::make_unique<WidgetHost>(bundle, intents::IntentRegistry::shared(), *store);
    host->keepFileAsIs(why, [&](QString* reason) {
        ++asked;
        if (!roomMade) *reason = why;
        return roomMade;
    });
    const HostLogLines log;
    host->start();
    WidgetWindow* w = windowOf(*host, "A");
    ASSERT_TRUE(w);
    ASSERT_TRUE(QTest::qWaitFor([&] { return w->isExposed(); }, kWaitLimitMs));
    const QString refused = "not changed: " + why + "; nothing was written";
    auto drag = [&](QPoint by) {
        const QPoint start = w->position();
        mouse(w, start, QEvent::MouseButtonPress, {20, 20}, Qt::LeftButton, Qt::LeftButton);
        mouse(w, start, QEvent::MouseMove, QPoint(20, 20) + by, Qt::NoButton, Qt::LeftButton);
        mouse(w, start, QEvent::MouseButtonRelease, QPoint(20, 20) + by, Qt::LeftButton, Qt::NoButton);
    };

    drag({200, 100});
    EXPECT_EQ(host->placement("A")->position, QPoint(40, 40));
    EXPECT_TRUE(QTest::qWaitFor([&] { return w->position() == QPoint(40, 40); }, kWaitLimitMs))
        << w->position().x() << "," << w->position().y();
    EXPECT_EQ(log.all().count(refused), 1) << log.all().join('\n').toStdString();

    // The widget's menu, as a right click opens it; its last entry removes the widget.
    HostMenus menus(host.get());
    menus.showWidgetMenu("A", QPoint(60, 60));
    QMenu* menu = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            for (QWidget* top : QApplication::topLevelWidgets())
                if (auto* m = qobject_cast<QMenu*>(top);
                    m && m->isVisible() && !m->actions().isEmpty() && m->actions().last()->text() == "Remove Widget")
                    menu = m;
            return menu != nullptr;
        },
        kWaitLimitMs));
    menu->actions().last()->trigger();
    menu->close();
    EXPECT_NE(host->tile("A"), nullptr);
    EXPECT_EQ(store->load().placements.size(), 1u);
    EXPECT_EQ(log.all().count(refused), 2) << log.all().join('\n').toStdString();
    EXPECT_EQ(asked, 2);

    // Room made: the next change takes the hold and is saved.
    roomMade = true;
    drag({200, 100});
    EXPECT_EQ(asked, 3);
    EXPECT_EQ(host->placement("A")->position, QPoint(240, 140));
    ASSERT_EQ(store->load().placements.size(), 1u);
    EXPECT_EQ(store->load().placements.front().position, QPoint(240, 140));
    EXPECT_EQ(log.all().count(refused), 2) << log.all().join('\n').toStdString();
    // And asked no more.
    drag({10, 10});
    EXPECT_EQ(asked, 3);
    EXPECT_EQ(store->load().placements.front().position, QPoint(250, 150));
}

int main(int argc, char** argv)
{
    velk::waitForOtherThreadsAtExit();
    QTemporaryDir home;
    velk::test::pinTestEnvironment(home);
    ::testing::InitGoogleTest(&argc, argv);
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        std::fprintf(stderr, "host_desktop_test needs an X display (CTest runs it under xvfb-run)\n");
        return 77;
    }
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    // A real window manager, so positions and stacking go through one as on a desktop.
    if (!useWindowManager("openbox")) std::fprintf(stderr, "the tests run without a window manager\n");
    int rc = 0;
    {
        QApplication app(argc, argv);
        rc = RUN_ALL_TESTS();
    }
    stopWindowManager();
    return rc;
}
