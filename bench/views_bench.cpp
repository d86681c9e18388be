// Frame times and resident memory of the busy pages under load, each against
// the floor Qt Quick gives: a bare ListView/GridView of plain Text delegates
// over the same data, fed at the same rate, in the same run.
//
//   proxies       one group of 1,000 proxies scrolling at a steady speed while
//                 a delay test answers 50 results a second
//   connections   5,000 live connections polled every second, 10 % changing,
//                 scrolling at a steady speed
//   logs          100,000 held lines, 1,000 new lines a second, a filter typed
//   dashboard     connected, the traffic pill and card updating every second
//
// The real page is its QML module over its real view-model and cells, fed
// with generated data; nothing else of the app runs. Each case and variant
// runs in a process of its own (offscreen, the software renderer), so its
// resident memory is its own; "empty" variants give the fixed cost of the
// page and of the floor without data. Frames are asked for back to back; a
// frame time is the time between two frameSwapped signals, and the CPU of a
// frame the CPU time the GUI and render threads used in between.
//
//   views_bench [--loops=basic,threaded] [--cases=proxies,...] [--seconds=6] [--frames=300]
//   views_bench --child=CASE --variant=page|floor|page-empty|floor-empty   (one measurement)

#include "enums/enums.h"
#include "pagekit/lists/keyed_list_model.h"
#include "models/props.h"
#include "providers/app_cells.h"
#include "providers/derived_cells.h"
#include "providers/logs.h"
#include "providers/profile_cells.h"
#include "providers/state_container.h"
#include "view-gallery/dashboard_demo.h"
#include "pages/connection/connection_rules.h"
#include "pages/connection/connections_page.h"
#include "pages/logs/logs_page_model.h"
#include "pages/proxies/proxies_tab_model.h"
#include "pages/proxies/proxy_card_model.h"
#include "widgets/theme.h"

#include <QAbstractListModel>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QPointer>
#include <QProcess>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QRandomGenerator>
#include <QThread>
#include <QTimer>
#include <QtQml/QQmlExtensionPlugin>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <mutex>
#include <pthread.h>

// Run plainly, the program is a parent that starts itself again for each loop, case and variant,
// one child at a time, and reads the figures back from a single line of the child's standard
// output. In the child, a set-up function fills a Run with generated data, a window and the timers
// that feed it. A Driver then keeps frames coming, each swap asking for the next, while child
// waits in nested event loops and finally prints percentiles and memory. The set-up functions
// install data sources before they load QML, and the Driver is made once the window exists.
Q_IMPORT_QML_PLUGIN(Dravik_WidgetsPlugin)
Q_IMPORT_QML_PLUGIN(Dravik_ProxiesPlugin)
Q_IMPORT_QML_PLUGIN(Dravik_ConnectionPlugin)
Q_IMPORT_QML_PLUGIN(Dravik_LogsPlugin)
Q_IMPORT_QML_PLUGIN(Dravik_DashboardPlugin)
Q_IMPORT_QML_PLUGIN(Dravik_ConfigPlugin)
Q_IMPORT_QML_PLUGIN(Dravik_GalleryPlugin)

namespace {

constexpr int kProxies = 1000;
// Turned into a timer interval by whole division: 1000 / 50 gives one result every 20 ms.
constexpr int kDelayResultsPerSecond = 50;
constexpr int kConnections = 5000;
// Both the number of lines held at the start and the capacity, so the store is full from the
// outset and new lines push old ones out.
constexpr int kLogLines = 100000;
constexpr int kLogLinesPerSecond = 1000;
// Slow against the length of the lists: the proxy floor grid has 500 rows of 86 px, 43,000 px in
// all, so one way down its 42,280 px of travel takes about 70 s.
constexpr double kScrollPxPerSecond = 600;

// ---------------------------------------------------------------- floor model

// Two text columns per row; changes are fine-grained (dataChanged, inserts
// at the end, removals at the front) except a filter, which resets.
class FloorModel : public QAbstractListModel {
public:
    using Row = std::pair<QString, QString>;
    // A flat list: a valid parent is a row, and rows have no children.
    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(m_rows.size()); }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || index.row() >= m_rows.size())
            return {};
        // Every role but UserRole gives the second column, the built-in ones such as DisplayRole
        // included.
        return role == Qt::UserRole ? m_rows[index.row()].first : m_rows[index.row()].second;
    }
    // The names must match the required properties a and b of the floor delegates, which the view
    // fills by role name.
    QHash<int, QByteArray> roleNames() const override { return {{Qt::UserRole, "a"}, {Qt::UserRole + 1, "b"}}; }
    void reset(QList<Row> rows)
    {
        beginResetModel();
        m_rows = std::move(rows);
        endResetModel();
    }
    void setRow(int i, Row row)
    {
        // An index outside the list is dropped without a signal, so a feed may name a row that is
        // no longer there.
        if (i < 0 || i >= m_rows.size())
            return;
        m_rows[i] = std::move(row);
        // No role list is given, which tells the view that both columns may have changed.
        emit dataChanged(index(i), index(i));
    }
    void append(const QList<Row> &rows, int capacity)
    {
        // An empty batch would announce a range whose last row lies before its first, which
        // beginInsertRows does not accept. It happens in the logs case when none of the ten new
        // lines matches the filter.
        if (rows.isEmpty())
            return;
        // The last row is inclusive: ten rows added to 100,000 are announced as 100,000 to
        // 100,009.
        beginInsertRows({}, int(m_rows.size()), int(m_rows.size() + rows.size() - 1));
        m_rows.append(rows);
        endInsertRows();
        // Trimming comes after the insert as a second change, so the model is over capacity for a
        // moment. With 100,010 rows and a capacity of 100,000, rows 0 to 9 go.
        if (m_rows.size() > capacity) {
            const int drop = int(m_rows.size() - capacity);
            beginRemoveRows({}, 0, drop - 1);
            m_rows.remove(0, drop);
            endRemoveRows();
        }
    }

private:
    QList<Row> m_rows;
};

// The object name is how the Driver and the logs case find the list. The property follow stays
// false until the logs case sets it; the list then jumps to its end whenever the row count
// changes. The window has the same 1000 by 720 size as the page's, so both draw the same area.
const char *kFloorList = R"(
import QtQuick
Window {
    width: 1000; height: 720; color: "white"
    ListView {
        objectName: "floorList"
        anchors.fill: parent
        clip: true
        model: floorModel
        property bool follow: false
        onCountChanged: if (follow) positionViewAtEnd()
        delegate: Item {
            required property string a
            required property string b
            width: ListView.view.width
            height: 56
            Text { x: 16; y: 8; width: parent.width - 32; text: a; elide: Text.ElideRight }
            Text { x: 16; y: 30; width: parent.width - 32; text: b; color: "gray"; elide: Text.ElideRight }
        }
    }
})";

// Two columns: (1000 - 10) / 2 gives cells 495 px wide. It carries the same object name as the
// list, so scrolling works the same way for either.
const char *kFloorGrid = R"(
import QtQuick
Window {
    width: 1000; height: 720; color: "white"
    GridView {
        objectName: "floorList"
        anchors.fill: parent
        clip: true
        cellWidth: Math.floor((width - 10) / 2)
        cellHeight: 86
        model: floorModel
        delegate: Item {
            required property string a
            required property string b
            width: GridView.view.cellWidth
            height: 86
            Text { x: 12; y: 12; width: parent.width - 24; text: a; elide: Text.ElideRight }
            Text { anchors.right: parent.right; anchors.rightMargin: 12; y: 56; text: b }
        }
    }
})";

// ------------------------------------------------------------ frame recording

qint64 threadCpuNs(clockid_t clock)
{
    // Starts at zero, so a clock that cannot be read gives 0 and not leftover memory.
    timespec ts{};
    clock_gettime(clock, &ts);
    return qint64(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

// Resident memory of this process in KiB, taken from the VmRSS line the Linux kernel provides, or
// -1 if the file or the line is missing.
qint64 rssKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    return -1;
}

// Nearest-rank percentile in the unit of the input. It takes a copy because it sorts, which leaves
// the caller's frames in the order they came. No values give 0, as happens for the empty variants,
// which record no frames. p has to be above 0.
double percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    // The rank is rounded up and made zero-based: of 250 frames, p = 0.99 gives 247.5, so rank 248
    // and index 247. The min keeps the index inside the list.
    const size_t i = std::min(v.size() - 1, size_t(std::ceil(p * double(v.size())) - 1));
    return v[i];
}

// The item of that object name under root, through the visual children (the
// delegates of views have no object parent).
QQuickItem *findItem(QQuickItem *root, const QString &name)
{
    if (!root)
        return nullptr;
    if (root->objectName() == name)
        return root;
    // Depth first, and the first match wins, so the names searched for should be unique within the
    // window.
    for (QQuickItem *child : root->childItems())
        if (QQuickItem *found = findItem(child, name))
            return found;
    return nullptr;
}

// Asks for frames back to back, scrolls the list at a steady speed and
// records the time and CPU of each frame once recording.
class Driver : public QObject {
public:
    // Must be made on the GUI thread: the constructor takes that thread's CPU clock, and the
    // object's own thread is later compared with the one that swapped the frame.
    Driver(QQuickWindow *window) : m_window(window)
    {
        // A clock id, unlike CLOCK_THREAD_CPUTIME_ID, can be read from another thread, which is
        // how the render thread gets at the GUI thread's CPU time.
        pthread_getcpuclockid(pthread_self(), &m_guiClock);
        m_clock.start();
        // With the threaded loop the signal comes from the render thread. A direct connection
        // takes the time there, at the swap; a queued one would add the GUI thread's delay and
        // could not read the render thread's own CPU clock.
        connect(window, &QQuickWindow::frameSwapped, this, [this]() { onSwapped(); }, Qt::DirectConnection);
    }
    // The flickable of that name, scrolled once it exists.
    void scroll(const QString &name) { m_flickName = name; }
    // True also when no scrolling was asked for; false means the named item has not been found, or
    // has gone since.
    bool scrolled() const { return m_flickName.isEmpty() || m_flick; }
    void record(bool on)
    {
        std::lock_guard lock(m_mutex);
        m_recording = on;
        // The next swap then only sets the starting point, so the gap before recording began does
        // not count as a frame. Ten swaps after this give nine intervals.
        m_last = -1;
    }
    int recorded()
    {
        std::lock_guard lock(m_mutex);
        return int(m_interval.size());
    }
    // Atomic and read without the lock; it turns true at the first swap seen on a thread other
    // than the GUI thread.
    bool threadedRender() const { return m_otherThread; }
    std::vector<double> intervals()
    {
        std::lock_guard lock(m_mutex);
        // Returns a copy made under the lock, since the render thread may still be delivering
        // swaps.
        return m_interval;
    }
    std::vector<double> cpu()
    {
        std::lock_guard lock(m_mutex);
        return m_cpu;
    }

private:
    // Runs on whichever thread swapped the frame, so it touches just the clocks and the locked
    // figures and leaves the items and the window to tick.
    void onSwapped()
    {
        const qint64 now = m_clock.nsecsElapsed();
        const bool gui = QThread::currentThread() == thread();
        qint64 cpu = threadCpuNs(m_guiClock);
        // With the basic loop the GUI thread renders too, and its clock already holds all the
        // work; adding the current thread's time there would count it twice.
        if (!gui) {
            m_otherThread = true;
            cpu += threadCpuNs(CLOCK_THREAD_CPUTIME_ID);
        }
        {
            std::lock_guard lock(m_mutex);
            if (m_recording && m_last >= 0) {
                // Nanoseconds to milliseconds: 16,700,000 ns becomes 16.7. The CPU figure can
                // exceed the interval when both threads are busy at once.
                m_interval.push_back((now - m_last) / 1e6);
                m_cpu.push_back((cpu - m_lastCpu) / 1e6);
            }
            m_last = now;
            m_lastCpu = cpu;
        }
        // Items and the window may be changed only on the GUI thread, so the rest is queued there.
        // With the basic loop queuing also lets the current frame finish before the next is asked
        // for.
        QMetaObject::invokeMethod(this, [this]() { tick(); }, Qt::QueuedConnection);
    }
    void tick()
    {
        // Looked up again at each frame until found, because the page may build its view some time
        // after the window loads. The pointer clears itself if the item is destroyed, and the
        // search then starts over.
        if (!m_flick && !m_flickName.isEmpty())
            m_flick = findItem(m_window->contentItem(), m_flickName);
        if (m_flick) {
            // Read by property name, so a ListView and a GridView both work without their private
            // C++ types.
            const double extent = m_flick->property("contentHeight").toDouble() - m_flick->property("height").toDouble();
            if (extent > 0) {
                // Down and up again at a steady speed.
                const double travelled = std::fmod(m_clock.elapsed() / 1000.0 * kScrollPxPerSecond, 2 * extent);
                // A triangle wave. With an extent of 1,000 px, 600 px travelled gives 600 on the
                // way down, and 1,400 gives 2,000 - 1,400 = 600 on the way up. The position
                // follows the clock and not the frame count, so a slow page covers the same
                // distance in fewer, larger steps.
                const double y = travelled < extent ? travelled : 2 * extent - travelled;
                // A view's content need not start at 0: originY can move as rows come and go or
                // heights are estimated anew, so the offset is counted from there.
                m_flick->setProperty("contentY", m_flick->property("originY").toDouble() + y);
            }
        }
        // Keeps the chain going even when nothing on the page changed. Without this request no
        // further swap would come, and neither would the next tick.
        m_window->update();
    }

    QQuickWindow *m_window;
    QString m_flickName;
    QPointer<QObject> m_flick;
    clockid_t m_guiClock{};
    QElapsedTimer m_clock;
    // Guards the recording flag, the last time and CPU, and the two lists, which the swapping
    // thread writes and the GUI thread reads or resets.
    std::mutex m_mutex;
    bool m_recording = false;
    std::atomic<bool> m_otherThread{false};
    // -1 means there is no earlier frame to measure from.
    qint64 m_last = -1;
    qint64 m_lastCpu = 0;
    std::vector<double> m_interval;
    std::vector<double> m_cpu;
};

// -------------------------------------------------------------------- cases

// What a case leaves running: the window and whatever feeds it.
struct Run {
    // Declared first and so destroyed last, after the model and the window that depend on it.
    QQmlEngine engine;
    FloorModel floor;
    std::unique_ptr<QQuickWindow> window;
    QString scrollName;
    std::vector<std::unique_ptr<QTimer>> timers;
    std::vector<std::function<void()>> cleanups;
    ~Run()
    {
        // The order matters. Timers go first, as their callbacks use the window's items and the
        // model; then the window, whose QML reads the data sources; and last the cleanups, which
        // release those sources. A successful child leaves through _Exit, so this runs only when a
        // case fails.
        timers.clear();
        window.reset();
        for (auto &f : cleanups)
            f();
    }
    // The returned timer stays owned by the Run. Callbacks may hold the Run by reference, because
    // the timers end before its other members do. The first call comes after ms, once an event
    // loop is running.
    QTimer *every(int ms, std::function<void()> fn)
    {
        auto t = std::make_unique<QTimer>();
        QObject::connect(t.get(), &QTimer::timeout, std::move(fn));
        t->start(ms);
        timers.push_back(std::move(t));
        return timers.back().get();
    }
    bool load(const QByteArray &qml)
    {
        // Set before the component is created, so the floor's model binding finds it the first
        // time it is evaluated. Pages get it too and have no use for it.
        engine.rootContext()->setContextProperty(QStringLiteral("floorModel"), &floor);
        QQmlComponent component(&engine);
        component.setData(qml, QUrl(QStringLiteral("qrc:/bench/Case.qml")));
        return finish(component);
    }
    // A page of a module filling the window, as the app lays it out.
    bool loadPage(const char *module, const char *view)
    {
        // Builds a small QML document: "Dravik.Logs" and "LogsView" give an import of that module
        // and a window with one LogsView filling it. A misspelt name shows up at run time, as an
        // error printed by finish.
        return load(QByteArrayLiteral("import QtQuick\nimport QtQuick.Controls\nimport Dravik.Widgets\nimport ") + module
                    + QByteArrayLiteral("\nWindow {\n    width: 1000; height: 720; color: Theme.colors.surface\n    ") + view
                    + QByteArrayLiteral(" { anchors.fill: parent }\n}\n"));
    }
    bool loadUrl(const QUrl &url, const QVariantMap &props)
    {
        QQmlComponent component(&engine, url);
        // The properties are set as part of creation, so the window's bindings start from these
        // values and required properties are satisfied.
        QObject *made = component.createWithInitialProperties(props);
        if (!made) {
            std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
            return false;
        }
        window.reset(qobject_cast<QQuickWindow *>(made));
        window->show();
        window->requestActivate();
        return true;
    }
    bool finish(QQmlComponent &component)
    {
        QObject *made = component.create();
        if (!made) {
            std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
            return false;
        }
        window.reset(qobject_cast<QQuickWindow *>(made));
        window->show();
        window->requestActivate();
        return window != nullptr;
    }
};

// The profile list of the proxies case: none stored.
class NoProfiles final : public ProfilesStore {
public:
    std::unique_ptr<QObject> watchAll(std::function<void(const QList<Profile> &)> onData) override
    {
        // The empty list is delivered at once, during the call, so the receiver has its first
        // value without waiting for an event loop. The object returned has nothing to stop when it
        // is destroyed.
        onData({});
        return std::make_unique<QObject>();
    }
    QCoro::Task<void> put(Profile) override { co_return; }
    QCoro::Task<void> setAll(QList<Profile>) override { co_return; }
    QCoro::Task<void> remove(qint64) override { co_return; }
};

class NoSetupReader final : public SetupStateReader {
public:
    QCoro::Task<std::optional<Script>> script(qint64) override { co_return std::nullopt; }
    QCoro::Task<QList<Rule>> customRules(qint64) override { co_return QList<Rule>{}; }
    QCoro::Task<QList<ProxyGroup>> customGroups(qint64) override { co_return QList<ProxyGroup>{}; }
};

// The app's cells for the proxies page: runtime groups, delays and
// selections through the derived cells the page reads in the app.
struct ProxyCells {
    // The members are in order of dependence: profileCells holds a pointer to remote, and derived
    // holds pointers into container and to profileCells. Each is built after what it points to and
    // destroyed before it; moving one up would break that.
    StateContainer container;
    RemoteConfigHolder remote;
    std::shared_ptr<Profiles> profiles = std::make_shared<Profiles>(std::make_shared<NoProfiles>());
    ProfileCells profileCells{profiles, container.settings.currentProfileId, &remote};
    DerivedCells derived{DerivedInputs{&container.runtime, &container.settings, &profileCells,
                                       [](qint64) { return std::make_shared<StoredListCell<Rule>>(QStringLiteral("added")); },
                                       std::make_shared<NoSetupReader>(), nullptr}};
    // Disposes of the derived cells while the cells they read from still exist.
    ~ProxyCells() { derived.dispose(); }
};

// Place and number together make each name unique: 0 is "Hong Kong 001 · IPLC 1" and 8 is "Japan
// 002 · IPLC 3". The same index gives the same name each time, which is how delay results find
// their proxy.
QString proxyName(int i)
{
    static const char *places[] = {"Hong Kong", "Japan", "Singapore", "United States", "Taiwan", "Germany", "Netherlands"};
    return QStringLiteral("%1 %2 · IPLC %3").arg(QString::fromLatin1(places[i % 7])).arg(i / 7 + 1, 3, 10, QLatin1Char('0')).arg(i % 3 + 1);
}

bool setUpProxies(Run &run, bool page, bool empty)
{
    const int count = empty ? 0 : kProxies;
    if (!page) {
        QList<FloorModel::Row> rows;
        for (int i = 0; i < count; ++i)
            rows.append({proxyName(i), QString()});
        run.floor.reset(rows);
        run.scrollName = QStringLiteral("floorList");
        if (!run.load(kFloorGrid))
            return false;
        // No data, no feed: the random index below needs a positive upper bound. The row is drawn
        // from the whole list, so many results land outside the visible part.
        if (count > 0)
            run.every(1000 / kDelayResultsPerSecond, [&run, count]() {
                const int i = int(QRandomGenerator::global()->bounded(count));
                run.floor.setRow(i, {proxyName(i), QStringLiteral("%1 ms").arg(QRandomGenerator::global()->bounded(40, 400))});
            });
        return true;
    }
    // Shared, because the lambdas below refer to the derived cells inside it and run long after
    // this function returns. The cleanup further down holds the reference that keeps it alive.
    auto cells = std::make_shared<ProxyCells>();
    QList<Group> groups;
    Group group;
    group.name = QStringLiteral("Proxy");
    group.type = GroupType::Selector;
    group.hidden = false;
    for (int i = 0; i < count; ++i)
        group.all.append(Proxy{proxyName(i), QStringLiteral("Trojan"), std::nullopt});
    // The empty variant leaves out the group altogether and does not show an empty one.
    if (count > 0) {
        group.now = group.all.first().name;
        groups.append(group);
    }
    // Filled before the page loads, so the time to build the group is not part of the recorded
    // frames.
    cells->container.runtime.groups->set(cells::share(groups));

    auto sources = std::make_shared<ProxyCardSources>();
    DerivedCells &d = cells->derived;
    sources->storedName = [&d](const QString &g) -> ProxyCardSources::CellOf<std::optional<QString>> { return d.proxyName(g); };
    sources->effectiveName = [&d](const QString &g) -> ProxyCardSources::CellOf<std::optional<QString>> { return d.selectedProxyName(g); };
    sources->delay = [&d](const QString &p, const std::optional<QString> &url) -> ProxyCardSources::CellOf<std::optional<int>> {
        return d.delay({p, url});
    };
    sources->pending = [&d](const QString &p, const std::optional<QString> &url) -> ProxyCardSources::CellOf<bool> {
        return d.delayTestPending({p, url});
    };
    ProxyCardModel::setDefaultSources(sources);
    auto tab = std::make_shared<ProxiesTabSources>();
    tab->tabState = d.proxiesTabState;
    auto patch = cells->container.settings.patchClashConfig;
    tab->mode = [patch]() { return patch->value().mode; };
    tab->watchMode = [patch](std::function<void()> changed) { return patch->listen(std::move(changed)); };
    tab->selectedName = [&d](const QString &g) { return d.selectedProxyName(g)->value(); };
    // Nothing is stored, so a change of group is simply ignored.
    tab->updateCurrentGroupName = [](const QString &) {};
    tab->currentProfileId = []() { return std::optional<qint64>(); };
    ProxiesTabModel::setDefaultSources(tab);
    run.cleanups.push_back([cells]() mutable { cells.reset(); });

    // The part after the underscore is the name of the group made above. If the two differ, the
    // Driver finds nothing to scroll and the child ends with an error.
    run.scrollName = QStringLiteral("groupGrid_Proxy");
    if (!run.loadPage("Dravik.Proxies", "ProxiesTabView"))
        return false;
    if (count > 0) {
        // Delays are kept per proxy and test URL, so the results are filed under the URL the
        // derived cells give as the effective one. It is read once; a later change would not be
        // followed.
        const QString url = d.effectiveTestUrl->value();
        auto delays = cells->container.runtime.delayDataSource;
        run.every(1000 / kDelayResultsPerSecond, [delays, url, count]() {
            const int i = int(QRandomGenerator::global()->bounded(count));
            delays->setDelay(Delay{proxyName(i), url, QRandomGenerator::global()->bounded(100, 1300)});
        });
    }
    return true;
}

// Connections with an id, a host, traffic and a chain; the traffic of 10 %
// of them changes at each poll, half of those replaced by new ones.
struct ConnectionFeed {
    QList<TrackerInfo> infos;
    // Counts up and does not go back, so a connection that replaces another has a new id and looks
    // like a different connection, not a changed one.
    int next = 0;
    TrackerInfo make()
    {
        const int i = next++;
        TrackerInfo t;
        t.id = QStringLiteral("c%1").arg(i);
        t.upload = QRandomGenerator::global()->bounded(1, 1 << 20);
        t.download = QRandomGenerator::global()->bounded(1, 1 << 24);
        // Each connection starts one second after the one before, which gives them distinct,
        // ordered start times.
        t.start = DateTime::fromMillisecondsSinceEpoch(1'700'000'000'000LL + i * 1000LL);
        t.metadata.network = QStringLiteral("tcp");
        t.metadata.host = QStringLiteral("host%1.example.com").arg(i % 700);
        t.metadata.destinationIP = QStringLiteral("203.0.113.%1").arg(i % 250);
        t.metadata.destinationPort = QStringLiteral("443");
        t.metadata.process = QStringLiteral("browser");
        t.chains = {proxyName(i % 40), QStringLiteral("Proxy")};
        t.rule = QStringLiteral("DomainSuffix");
        t.rulePayload = QStringLiteral("example.com");
        return t;
    }
    void fill(int count)
    {
        for (int i = 0; i < count; ++i)
            infos.append(make());
    }
    // Indexes changed in place (traffic) and replaced.
    QList<int> step()
    {
        QList<int> touched;
        // 5,000 connections give 500 changes a poll: 250 with more traffic and 250 replaced.
        // Indexes are drawn independently, so one may come up twice and the number of distinct
        // rows is somewhat lower. Fewer than ten connections give no change, which also keeps the
        // random bound below from being 0.
        const int changing = int(infos.size()) / 10;
        for (int k = 0; k < changing; ++k) {
            const int i = int(QRandomGenerator::global()->bounded(int(infos.size())));
            if (k % 2 == 0) {
                infos[i].download += QRandomGenerator::global()->bounded(1, 1 << 22);
                infos[i].upload += QRandomGenerator::global()->bounded(1, 1 << 18);
            } else {
                // Replaced at the same index, so the number of connections stays constant and the
                // floor can treat it as a changed row.
                infos[i] = make();
            }
            touched.append(i);
        }
        return touched;
    }
    // The texts come from the functions of the app itself, so their cost falls on the floor as
    // well.
    static FloorModel::Row rowOf(const TrackerInfo &t) { return {TrackerInfoExt::desc(t), connections::rowSubtitle(t)}; }
};

bool setUpConnections(Run &run, bool page, bool empty)
{
    auto feed = std::make_shared<ConnectionFeed>();
    feed->fill(empty ? 0 : kConnections);
    if (!page) {
        QList<FloorModel::Row> rows;
        for (const TrackerInfo &t : feed->infos)
            rows.append(ConnectionFeed::rowOf(t));
        run.floor.reset(rows);
        run.scrollName = QStringLiteral("floorList");
        if (!run.load(kFloorList))
            return false;
        // The floor is fed by a timer, while the page has none here: the feed moves on each time
        // the page asks for connections, so the page sets its own pace.
        run.every(1000, [&run, feed]() {
            for (int i : feed->step())
                run.floor.setRow(i, ConnectionFeed::rowOf(feed->infos[i]));
        });
        return true;
    }
    ConnectionsSeams seams;
    seams.getConnections = [feed]() -> QCoro::Task<QList<TrackerInfo>> {
        feed->step();
        // A copy: g++ would move the member itself out through co_return.
        QList<TrackerInfo> answer = feed->infos;
        co_return answer;
    };
    seams.developerMode = []() { return false; };
    ConnectionsPage::setDefaultSeams(seams);
    run.scrollName = QStringLiteral("connectionList");
    return run.loadPage("Dravik.Connection", "ConnectionsView");
}

// Builds line i from its number alone, so the page and the floor get the same lines. Two of every
// five are of level info. Minutes and seconds come from i and the hour is fixed, so the time
// stamps repeat after 3,600 lines.
Log logLine(qint64 i)
{
    static const LogLevel levels[] = {LogLevel::info, LogLevel::info, LogLevel::debug, LogLevel::warning, LogLevel::error};
    Log log;
    log.logLevel = levels[i % 5];
    log.payload = QStringLiteral("[TCP] 127.0.0.1:%1 --> host%2.example.com:443 match DomainSuffix(example.com) using Proxy[%3]")
                      .arg(40000 + i % 20000)
                      .arg(i % 997)
                      .arg(proxyName(int(i % 40)));
    log.dateTime = QStringLiteral("2026-12-17 10:%1:%2").arg((i / 60) % 60, 2, 10, QLatin1Char('0')).arg(i % 60, 2, 10, QLatin1Char('0'));
    return log;
}

// The filter typed a character at a time, cleared once whole.
QString typedFilter(int step)
{
    static const QString whole = QStringLiteral("host12");
    // The whole text has six characters, so the cycle is eight steps: 1 to 6 give "h" to "host12",
    // and 7 and 8 both give an empty filter. At 250 ms a step that is two seconds. The first four
    // steps match every line, while "host12" matches 11 of the 997 hosts, about 1,100 of 100,000
    // lines.
    const int n = step % (whole.size() + 2);
    return n <= whole.size() ? whole.left(n) : QString();
}

bool setUpLogs(Run &run, bool page, bool empty)
{
    const int count = empty ? 0 : kLogLines;
    // Carries on from the first fill into the feed, so new lines continue the numbering without a
    // gap.
    auto next = std::make_shared<qint64>(0);
    if (!page) {
        // The unfiltered lines are kept apart from the model, since loosening the filter has to
        // bring back rows the model has dropped.
        auto all = std::make_shared<QList<Log>>();
        auto filter = std::make_shared<QString>();
        for (; *next < count; ++*next)
            all->append(logLine(*next));
        auto rowOf = [](const Log &l) { return FloorModel::Row{l.payload, enumName(l.logLevel) + QLatin1Char(' ') + l.dateTime}; };
        // Goes through all held lines and resets the model, so each keystroke costs a full pass
        // and a rebuild of the visible delegates.
        auto refilter = [&run, all, filter, rowOf]() {
            QList<FloorModel::Row> rows;
            for (const Log &l : *all)
                if (filter->isEmpty() || l.payload.contains(*filter, Qt::CaseInsensitive))
                    rows.append(rowOf(l));
            run.floor.reset(rows);
        };
        refilter();
        // No name means the Driver does not scroll; the list is moved by new lines arriving at its
        // end.
        run.scrollName.clear();
        if (!run.load(kFloorList))
            return false;
        QObject *list = run.window->findChild<QObject *>(QStringLiteral("floorList"));
        list->setProperty("follow", true);
        QMetaObject::invokeMethod(list, "positionViewAtEnd");
        if (empty)
            return true;
        // 1000 * 10 / 1000 gives a tick every 10 ms with ten lines each. Batches keep the rate at
        // 1,000 lines a second without needing a timer that fires every millisecond.
        run.every(1000 * 10 / kLogLinesPerSecond, [&run, all, filter, next, rowOf]() {
            QList<FloorModel::Row> rows;
            for (int k = 0; k < 10; ++k, ++*next) {
                all->append(logLine(*next));
                if (filter->isEmpty() || all->last().payload.contains(*filter, Qt::CaseInsensitive))
                    rows.append(rowOf(all->last()));
            }
            // Drops what exceeds the capacity: 100,010 lines lose the first 10. The max keeps the
            // count from going negative while there are fewer. The model trims by its own row
            // count, which is smaller under a filter, and the next refilter builds it afresh from
            // this list.
            all->remove(0, std::max<qsizetype>(0, all->size() - kLogLines));
            run.floor.append(rows, kLogLines);
        });
        auto step = std::make_shared<int>(0);
        run.every(250, [filter, step, refilter]() {
            *filter = typedFilter(++*step);
            refilter();
        });
        return true;
    }
    QList<Log> lines;
    for (; *next < count; ++*next)
        lines.append(logLine(*next));
    // The lines are handed over in one piece as the starting content, so filling the store does
    // not go through addLog 100,000 times.
    auto logs = std::make_shared<Logs>(FixedList<Log>(kLogLines, std::move(lines)));
    LogsPageModel::setSource(logs);
    // Runs after the window is gone, so the page does not lose its source while it is still shown.
    run.cleanups.push_back([]() { LogsPageModel::setSource(nullptr); });
    run.scrollName.clear();
    if (!run.loadPage("Dravik.Logs", "LogsView"))
        return false;
    if (empty)
        return true;
    run.every(1000 * 10 / kLogLinesPerSecond, [logs, next]() {
        for (int k = 0; k < 10; ++k, ++*next)
            logs->addLog(logLine(*next));
    });
    // The page's model is reached through its QML property. If the object name or the property
    // changes, this gives null and the case is reported as not loaded, so a run without typing
    // cannot pass for a result.
    QObject *view = run.window->findChild<QObject *>(QStringLiteral("logsView"));
    auto *model = view ? view->property("model").value<QObject *>() : nullptr;
    if (!model)
        return false;
    auto step = std::make_shared<int>(0);
    // Called by name through the meta-object, so search must stay invokable and take one QString.
    // The bare model pointer holds because the timers are destroyed before the window.
    run.every(250, [model, step]() { QMetaObject::invokeMethod(model, "search", Q_ARG(QString, typedFilter(++*step))); });
    return true;
}

bool setUpDashboard(Run &run, bool page, bool empty)
{
    auto traffic = std::make_shared<qint64>(0);
    if (!page) {
        // The floor keeps its two rows even when empty; that variant just lacks the updates.
        run.floor.reset({{QStringLiteral("↑ 0 B/s"), QStringLiteral("↓ 0 B/s")}, {QStringLiteral("01:02:05"), QString()}});
        run.scrollName.clear();
        if (!run.load(kFloorList))
            return false;
        if (!empty)
            run.every(1000, [&run, traffic]() {
                ++*traffic;
                run.floor.setRow(0, {QStringLiteral("↑ %1 KB/s").arg(*traffic % 97), QStringLiteral("↓ %1 KB/s").arg(*traffic * 13 % 997)});
                run.floor.setRow(1, {QStringLiteral("01:02:%1").arg(*traffic % 60, 2, 10, QLatin1Char('0')), QString()});
            });
        return true;
    }
    std::shared_ptr<DashboardDemo> demo = makeDashboardDemo(empty ? QStringLiteral("signed-in") : QStringLiteral("connected"));
    // Installed before the window loads, and taken back in the cleanup before the demo that owns
    // the model is released.
    DashboardModel::setInstance(demo->model.get());
    run.cleanups.push_back([demo]() mutable {
        DashboardModel::setInstance(nullptr);
        demo.reset();
    });
    run.scrollName.clear();
    if (!run.loadUrl(QUrl(QStringLiteral("qrc:/qt/qml/Dravik/Gallery/DashboardDemoWindow.qml")),
                     {{QStringLiteral("pageLabel"), empty ? QStringLiteral("dashboard-signed-in") : QStringLiteral("dashboard-connected")},
                      {QStringLiteral("width"), 1000},
                      {QStringLiteral("height"), 720}}))
        return false;
    if (!empty) {
        auto cells = demo->cells;
        run.every(1000, [cells, traffic]() {
            ++*traffic;
            FixedList<Traffic> list = cells.traffics->value();
            // The same figures as the floor shows, in bytes: after 100 ticks 100 % 97 = 3 KB/s up
            // and 1,300 % 997 = 303 KB/s down.
            cells.traffics->set(list.append(Traffic{double(*traffic % 97 * 1024), double(*traffic * 13 % 997 * 1024)}));
            // Counted in milliseconds, so each tick adds one second; a run time not yet set counts
            // as 0.
            cells.runTime->set(cells.runTime->value().value_or(0) + 1000);
        });
    }
    return true;
}

// Runs the event loop for ms (sleeping while there is nothing to do).
void wait(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

int child(const QString &caseName, const QString &variant, int seconds, int frames)
{
    // The variant is read in two halves: "page-empty" is a page without data. Any name that does
    // not begin with "page" is measured as the floor.
    const bool page = variant.startsWith(QLatin1String("page"));
    const bool empty = variant.endsWith(QLatin1String("-empty"));
    Run run;
    run.engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    QElapsedTimer setup;
    setup.start();
    bool ok = false;
    if (caseName == QLatin1String("proxies"))
        ok = setUpProxies(run, page, empty);
    else if (caseName == QLatin1String("connections"))
        ok = setUpConnections(run, page, empty);
    else if (caseName == QLatin1String("logs"))
        ok = setUpLogs(run, page, empty);
    else if (caseName == QLatin1String("dashboard"))
        ok = setUpDashboard(run, page, empty);
    if (!ok || !run.window) {
        std::fprintf(stderr, "case %s/%s did not load\n", qPrintable(caseName), qPrintable(variant));
        return 1;
    }
    // Made after the Run and so destroyed before it, which ends the swap connection while the
    // window still exists.
    Driver driver(run.window.get());
    // Without data there is nothing to scroll.
    if (!empty)
        driver.scroll(run.scrollName);
    // Asks for the first frame; from then on each swap asks for the next.
    run.window->update();
    // Settle: the first polls, the throttles and the first scroll pages.
    wait(empty ? 1500 : 2500);
    // The empty variants are there for their memory alone, so they record nothing and report 0
    // frames and times of 0.
    if (!empty) {
        driver.record(true);
        QElapsedTimer clock;
        clock.start();
        wait(seconds * 1000);
        // A page too slow for that many frames gives what it managed in
        // ten times the time (the frame count says so).
        while (driver.recorded() < frames && clock.elapsed() < seconds * 1000 * 10)
            wait(100);
        driver.record(false);
    }
    // A case that was meant to scroll but stood still would look faster than it is, so it fails
    // and prints no figures.
    if (!driver.scrolled()) {
        std::fprintf(stderr, "no %s to scroll\n", qPrintable(run.scrollName));
        return 1;
    }
    // What the page showed, for a look at the run (stderr).
    if (QQuickItem *view = findItem(run.window->contentItem(), QStringLiteral("connectionsView")))
        if (QObject *p = view->property("page").value<QObject *>())
            std::fprintf(stderr, "connections shown: %d (attached %d, foreground %d, active %d, app state %d)\n", p->property("shownCount").toInt(), p->property("attached").toBool(), p->property("foreground").toBool(), p->property("pageActive").toBool(), int(QGuiApplication::applicationState()));
    const std::vector<double> iv = driver.intervals();
    const std::vector<double> cpu = driver.cpu();
    // The parent splits this line at spaces and equals signs and looks the values up by key, so no
    // value may contain a space and the keys must match those in measure. Times are in
    // milliseconds and memory in MiB.
    std::printf("VB case=%s variant=%s loop=%s frames=%zu p50=%.2f p99=%.2f cpu50=%.2f cpu99=%.2f rss=%.1f\n",
                qPrintable(caseName), qPrintable(variant), driver.threadedRender() ? "threaded" : "basic", iv.size(),
                percentile(iv, 0.5), percentile(iv, 0.99), percentile(cpu, 0.5), percentile(cpu, 0.99), rssKiB() / 1024.0);
    // _Exit does not flush the standard streams, and output to a pipe is buffered; without this
    // the line would be lost.
    std::fflush(stdout);
    std::fflush(stderr);
    // The figures are out. Tearing the window down can deadlock Qt 6.4's
    // threaded software render loop (the GUI thread waits for a render
    // thread that waits for it), which left the parent waiting out its
    // time-out with no figures: leave without it.
    std::_Exit(0);
}

// ------------------------------------------------------------------- parent

struct Figure {
    int frames = 0;
    double p50 = 0, p99 = 0, cpu50 = 0, cpu99 = 0, rss = 0;
    // The loop the child saw in use, which may differ from the one asked for.
    QString loop;
};

// Runs one child to its end and gives its figures, or nothing if it timed out or printed no result
// line.
std::optional<Figure> measure(const QString &loop, const QString &caseName, const QString &variant, int seconds, int frames)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("QT_QUICK_BACKEND"), QStringLiteral("software"));
    // Qt reads this when the child's first Quick window is set up, so it has to be in the
    // environment before the child starts.
    env.insert(QStringLiteral("QSG_RENDER_LOOP"), loop);
    env.insert(QStringLiteral("QT_QUICK_CONTROLS_STYLE"), QStringLiteral("Material"));
    p.setProcessEnvironment(env);
    p.start(QCoreApplication::applicationFilePath(),
            {QStringLiteral("--child=") + caseName, QStringLiteral("--variant=") + variant, QStringLiteral("--seconds=%1").arg(seconds),
             QStringLiteral("--frames=%1").arg(frames)});
    // For 6 seconds this allows 240 + 120 = 360 s. The child may record for up to ten times its
    // seconds, here 60 s, and the rest leaves room for loading and settling on a slow machine.
    if (!p.waitForFinished(seconds * 1000 * 40 + 120000)) {
        p.kill();
        // Waits for the killed process to end, so it does not take CPU from the next measurement.
        p.waitForFinished();
        std::fprintf(stderr, "%s/%s/%s: timed out\n", qPrintable(loop), qPrintable(caseName), qPrintable(variant));
        return std::nullopt;
    }
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    for (const QString &line : out.split(QLatin1Char('\n'))) {
        if (!line.startsWith(QLatin1String("VB ")))
            continue;
        QHash<QString, QString> kv;
        // "p50=4.20" becomes the key p50 and the value 4.20. A key that is missing later reads as
        // 0.
        for (const QString &part : line.mid(3).split(QLatin1Char(' ')))
            kv.insert(part.section(QLatin1Char('='), 0, 0), part.section(QLatin1Char('='), 1));
        Figure f;
        f.frames = kv.value(QStringLiteral("frames")).toInt();
        f.p50 = kv.value(QStringLiteral("p50")).toDouble();
        f.p99 = kv.value(QStringLiteral("p99")).toDouble();
        f.cpu50 = kv.value(QStringLiteral("cpu50")).toDouble();
        f.cpu99 = kv.value(QStringLiteral("cpu99")).toDouble();
        f.rss = kv.value(QStringLiteral("rss")).toDouble();
        f.loop = kv.value(QStringLiteral("loop"));
        return f;
    }
    // The end of the child's error output is the part most likely to name the cause, so just the
    // last 2,000 bytes are shown.
    std::fprintf(stderr, "%s/%s/%s: no result (exit %d)\n%s\n", qPrintable(loop), qPrintable(caseName), qPrintable(variant),
                 p.exitCode(), p.readAllStandardError().right(2000).constData());
    return std::nullopt;
}

QString option(const QStringList &args, const QString &name, const QString &fallback)
{
    for (const QString &a : args)
        if (a.startsWith(QLatin1String("--") + name + QLatin1Char('=')))
            return a.mid(name.size() + 3);
    return fallback;
}

} // namespace

int main(int argc, char **argv)
{
    // Read before any application object exists, because --child decides which kind is made and Qt
    // removes the arguments it knows from argv.
    const QStringList args = [&] {
        QStringList out;
        for (int i = 1; i < argc; ++i)
            out << QString::fromLocal8Bit(argv[i]);
        return out;
    }();
    // Text that is not a number becomes 0.
    const int seconds = option(args, QStringLiteral("seconds"), QStringLiteral("6")).toInt();
    const int frames = option(args, QStringLiteral("frames"), QStringLiteral("300")).toInt();
    const QString childCase = option(args, QStringLiteral("child"), QString());
    if (!childCase.isEmpty()) {
        QGuiApplication app(argc, argv);
        // Has to come before any QML that imports Qt Quick Controls is loaded, as the style cannot
        // be changed afterwards.
        QQuickStyle::setStyle(QStringLiteral("Material"));
        return child(childCase, option(args, QStringLiteral("variant"), QStringLiteral("page")), seconds, frames);
    }

    // The parent opens no window and so needs no display; the core application is enough for
    // processes and its own file path.
    QCoreApplication app(argc, argv);
    const QStringList loops = option(args, QStringLiteral("loops"), QStringLiteral("basic,threaded")).split(QLatin1Char(','));
    const QStringList cases =
        option(args, QStringLiteral("cases"), QStringLiteral("proxies,connections,logs,dashboard")).split(QLatin1Char(','));
    std::printf("views: frame time = time between frames asked for back to back (ms); cpu = GUI + render thread CPU per frame "
                "(ms); memory = resident after the run (MiB); %d s and at least %d frames each\n",
                seconds, frames);
    int failures = 0;
    for (const QString &loop : loops) {
        for (const QString &c : cases) {
            // The four variants run one after another, so they do not compete for the CPU.
            const auto page = measure(loop, c, QStringLiteral("page"), seconds, frames);
            const auto floor = measure(loop, c, QStringLiteral("floor"), seconds, frames);
            const auto pageEmpty = measure(loop, c, QStringLiteral("page-empty"), seconds, frames);
            const auto floorEmpty = measure(loop, c, QStringLiteral("floor-empty"), seconds, frames);
            // The comparison needs all four figures. One missing skips this case and is remembered
            // for the exit code, while the other cases still run.
            if (!page || !floor || !pageEmpty || !floorEmpty) {
                ++failures;
                continue;
            }
            // Shows when Qt chose another loop than asked, for example "threaded (ran basic)", so
            // the figures are not credited to the wrong one.
            const QString used = page->loop == loop ? loop : loop + QStringLiteral(" (ran ") + page->loop + QLatin1Char(')');
            std::printf("%-11s %-9s page  frames %4d  p50 %6.2f  p99 %6.2f  cpu p50 %5.2f p99 %6.2f  memory %6.1f\n", qPrintable(c),
                        qPrintable(used), page->frames, page->p50, page->p99, page->cpu50, page->cpu99, page->rss);
            std::printf("%-11s %-9s floor frames %4d  p50 %6.2f  p99 %6.2f  cpu p50 %5.2f p99 %6.2f  memory %6.1f\n", qPrintable(c),
                        qPrintable(used), floor->frames, floor->p50, floor->p99, floor->cpu50, floor->cpu99, floor->rss);
            // What the page costs beyond the floor before any data. With 120 MiB for the empty
            // page and 80 for the empty floor it is 40, and a floor of 100 MiB with data then
            // allows the page 1.5 x 100 + 40 = 190 MiB.
            const double fixed = pageEmpty->rss - floorEmpty->rss;
            const double pageData = page->rss - pageEmpty->rss;
            const double floorData = floor->rss - floorEmpty->rss;
            std::printf("%-11s %-9s p99 page/floor = %.2fx (aim: within 1.50x); memory page %.1f vs 1.5 x floor %.1f + fixed cost %.1f "
                        "= %.1f MiB (%s); data: page %.1f, floor %.1f MiB\n",
                        qPrintable(c), qPrintable(used), page->p99 / floor->p99, page->rss, floor->rss, fixed, 1.5 * floor->rss + fixed,
                        page->rss <= 1.5 * floor->rss + fixed ? "within" : "over", pageData, floorData);
            std::fflush(stdout);
        }
    }
    // Tells whether every measurement was made. Missing an aim is printed but does not change the
    // exit code.
    return failures == 0 ? 0 : 1;
}
