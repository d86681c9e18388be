/*
 * Keeps stacks of dialogs, sheets and pages over the app's content and routes results and back
 * presses through them. A host opens an OverlayEntry and appends it to its model; complete()
 * settles the entry's promise once, and forget() drops the entry after its exit motion, or at once
 * if no surface draws it. Entries and the host's base content each have a PageRoute, which answers
 * a back press with its layers first and its pop scope second. Shared tables of hosts and surfaces
 * let code find the host, route or entry of an item by walking up its parents.
 */
#include "widgets/overlay_host.h"

#include "l10n/l10n.h"

#include <QMetaMethod>
#include <QQmlComponent>
#include <QQmlEngine>

#include <algorithm>

namespace {

OverlayHost *overlayRootHost = nullptr;
QList<OverlayHost *> &overlayHosts()
{
    static QList<OverlayHost *> hosts;
    return hosts;
}
// Maps the item that draws an entry to that entry; setSurface() keeps it up to date, and entryOf()
// and routeOf() read it.
QHash<const QQuickItem *, OverlayEntry *> &overlaySurfaces()
{
    static QHash<const QQuickItem *, OverlayEntry *> surfaces;
    return surfaces;
}
OverlayHost::NotifierSink &overlayNotifierSink()
{
    static OverlayHost::NotifierSink sink;
    return sink;
}

// The first navigator among the children of item (the navigator covering it).
OverlayHost *overlayHostChild(QQuickItem *item)
{
    const QList<QQuickItem *> children = item->childItems();
    // Searched from the last child, which Qt draws on top of its siblings when their z is equal.
    for (auto it = children.crbegin(); it != children.crend(); ++it) {
        if (auto host = qobject_cast<OverlayHost *>(*it))
            return host;
    }
    return nullptr;
}

// The context may be a plain QObject, so its QObject parents are climbed until one is an item; a
// null context gives null.
QQuickItem *overlayItemOf(QObject *context)
{
    for (QObject *o = context; o; o = o->parent()) {
        if (auto item = qobject_cast<QQuickItem *>(o))
            return item;
    }
    return nullptr;
}

} // namespace

// ---- metrics ----

double OverlayMetrics::dialogContentWidth(double viewWidth)
{
    // Leaves 40 in all for the margins: a view of 320 gives 280, one of 800 gives the cap of 300,
    // and one of 30 gives 0 rather than a negative width.
    return std::max(0.0, std::min(viewWidth - 40, 300.0));
}

double OverlayMetrics::dialogContentMaxHeight(double viewHeight)
{
    return std::max(0.0, std::min(viewHeight - 40, 500.0));
}

// ---- PageRoute ----

PageRoute::PageRoute(QObject *parent) : QObject(parent) {}

int PageRoute::addLayer(std::function<void()> onRemoved)
{
    const int id = m_nextId++;
    m_layers.push_back({id, std::move(onRemoved)});
    emit layersChanged();
    return id;
}

// The owner takes its own layer away, so onRemoved is not called here; only back() calls it. An
// unknown id, such as that of a layer back() has already removed, is ignored.
void PageRoute::removeLayer(int id)
{
    const auto it = std::find_if(m_layers.begin(), m_layers.end(), [id](const Layer &l) { return l.id == id; });
    if (it == m_layers.end())
        return;
    m_layers.erase(it);
    emit layersChanged();
}

// The returned token names this scope. A later scope gets a higher one, so an old owner that
// clears late cannot remove its successor.
int PageRoute::setPopScope(PopAsk ask)
{
    m_popAsk = std::move(ask);
    ++m_popToken;
    emit popScopeChanged();
    return m_popToken;
}

void PageRoute::clearPopScope(int token)
{
    if (token != m_popToken || !m_popAsk)
        return;
    m_popAsk = nullptr;
    // A question the scope can no longer answer keeps the page.
    answerPop(false);
    // A new token makes askScope() ignore a yes that arrives after the scope has gone.
    ++m_popToken;
    emit popScopeChanged();
}

// One press does one thing: with two layers and a pop scope, the first two presses remove the
// layers from the top, the third asks the scope. Leave is returned only when neither is there, and
// the caller then has to close the page itself.
PageRoute::BackStep PageRoute::back()
{
    if (!m_layers.empty()) {
        // The layer is taken out before anyone is told, so the handlers already see the shorter
        // list and may add or remove layers themselves.
        Layer layer = std::move(m_layers.back());
        m_layers.pop_back();
        emit layersChanged();
        if (layer.onRemoved)
            layer.onRemoved();
        return BackStep::RemovedLayer;
    }
    if (m_popAsk) {
        // Further presses while a question is open count as handled but do not ask again.
        if (!m_asking)
            fireAndForget(askScope(m_popAsk), QStringLiteral("pop scope"));
        return BackStep::AskedScope;
    }
    return BackStep::Leave;
}

// The callable is taken by value, so it lives in the coroutine even if the scope is cleared during
// the wait. After the wait the route itself may be gone, hence the guarded pointer in place of
// this.
QCoro::Task<> PageRoute::askScope(PopAsk ask)
{
    QPointer<PageRoute> self(this);
    const int token = m_popToken;
    m_asking = true;
    bool mayLeave = false;
    try {
        mayLeave = co_await ask();
    } catch (...) {
        // Without this reset a scope that threw once would never be asked again.
        if (self)
            self->m_asking = false;
        throw;
    }
    if (!self)
        co_return;
    self->m_asking = false;
    // The scope must still be there (the page did not go meanwhile).
    if (mayLeave && self->m_popToken == token)
        self->leave();
}

void PageRoute::leave()
{
    emit leaveRequested(std::nullopt);
}

void PageRoute::close(const QVariant &result)
{
    // An invalid QVariant means closed without a result, which is kept apart from a result that is
    // set.
    emit leaveRequested(result.isValid() ? std::optional<QVariant>(result) : std::nullopt);
}

int PageRoute::addQmlLayer()
{
    // The id is known only once the layer exists; the callback reads it back.
    auto id = std::make_shared<int>(0);
    *id = addLayer([this, id]() { emit layerRemoved(*id); });
    return *id;
}

int PageRoute::setQmlPopScope()
{
    return setPopScope([this]() { return askQml(); });
}

QCoro::Task<bool> PageRoute::askQml()
{
    const Promise<bool> answer;
    // Stored before the signal, so a handler that calls answerPop() straight away finds the
    // question. The local copy is the one awaited, since answerPop() empties the member.
    m_qmlAnswer = answer;
    emit popAsked();
    co_return co_await answer;
}

void PageRoute::answerPop(bool mayLeave)
{
    if (!m_qmlAnswer)
        return;
    const Promise<bool> answer = *m_qmlAnswer;
    // Emptied before completing, so whatever the answer sets off finds no open question, and a
    // second call does nothing.
    m_qmlAnswer.reset();
    answer.complete(mayLeave);
}

// ---- OverlayEntry ----

OverlayEntry::OverlayEntry(Options options, QObject *parent) : QObject(parent), m_options(std::move(options)), m_route(this)
{
    // The objects the view brings along become children of the entry and are deleted with it;
    // those already gone are skipped.
    for (const QPointer<QObject> &object : std::as_const(m_options.view.owned))
        if (object)
            object->setParent(this);
    // Goes to complete() and not to dismiss(), so a pop scope that says yes also closes an entry
    // that is not dismissible.
    connect(&m_route, &PageRoute::leaveRequested, this, [this](const std::optional<QVariant> &value) { complete(value); });
}

SheetType OverlayEntry::sheetType() const
{
    switch (m_options.kind) {
    case OverlayKind::BottomSheet:
        return SheetType::BottomSheet;
    case OverlayKind::SideSheet:
        return SheetType::SideSheet;
    // Dialogs count as pages here, like both page kinds.
    default:
        return SheetType::Page;
    }
}

void OverlayEntry::setSurface(QQuickItem *item)
{
    if (m_surface == item)
        return;
    if (m_surface)
        overlaySurfaces().remove(m_surface);
    m_surface = item;
    if (item) {
        overlaySurfaces().insert(item, this);
        // Drops the table row when the item dies first. The captured pointer serves only as a key
        // and is not dereferenced.
        connect(item, &QObject::destroyed, this, [item]() { overlaySurfaces().remove(item); });
    }
    emit surfaceChanged();
}

void OverlayEntry::close(const QVariant &result)
{
    complete(result.isValid() ? std::optional<QVariant>(result) : std::nullopt);
}

void OverlayEntry::dismiss(bool force)
{
    // Back presses come without force and leave such an entry open; closeAll() and the host's
    // destructor force it.
    if (!m_options.dismissible && !force)
        return;
    complete(std::nullopt);
}

void OverlayEntry::complete(std::optional<QVariant> value)
{
    // The first result wins; later closes change nothing and emit nothing.
    if (m_result.isCompleted())
        return;
    m_result.complete(value);
    emit closingChanged();
    // The flag tells a real result from none, as the value alone would be an empty QVariant in
    // both cases when the result is missing or null.
    emit finished(value.value_or(QVariant()), value.has_value());
}

void OverlayEntry::finishExit()
{
    emit exitFinished();
}

QCoro::Task<std::optional<QVariant>> OverlayEntry::wait()
{
    // The coroutine holds its own copy of the promise, so it need not touch the entry after it has
    // been suspended.
    const Promise<std::optional<QVariant>> promise = m_result;
    co_return co_await promise;
}

// ---- OverlayEntryModel ----

int OverlayEntryModel::rowCount(const QModelIndex &parent) const
{
    // A flat list: rows have no children of their own.
    return parent.isValid() ? 0 : int(m_entries.size());
}

QVariant OverlayEntryModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    OverlayEntry *entry = m_entries.at(index.row());
    switch (role) {
    case EntryRole:
        return QVariant::fromValue(entry);
    case KindRole:
        return int(entry->kind());
    default:
        return {};
    }
}

QHash<int, QByteArray> OverlayEntryModel::roleNames() const
{
    return {{EntryRole, "entry"}, {KindRole, "kind"}};
}

void OverlayEntryModel::append(OverlayEntry *entry)
{
    const int row = int(m_entries.size());
    beginInsertRows({}, row, row);
    m_entries.append(entry);
    endInsertRows();
}

// Only empties the list. The entries belong to the host, which deletes them itself.
void OverlayEntryModel::clear()
{
    if (m_entries.isEmpty())
        return;
    beginResetModel();
    m_entries.clear();
    endResetModel();
}

void OverlayEntryModel::remove(OverlayEntry *entry)
{
    const int row = int(m_entries.indexOf(entry));
    if (row < 0)
        return;
    beginRemoveRows({}, row, row);
    m_entries.removeAt(row);
    endRemoveRows();
}

// ---- OverlayHost ----

OverlayHost::OverlayHost(QQuickItem *parent) : QQuickItem(parent), m_model(this), m_baseRoute(this)
{
    overlayHosts().append(this);
    // The base content asks to go (its pop scope said yes): the owner of
    // the navigator decides (pop its page, hide or leave the window).
    connect(&m_baseRoute, &PageRoute::leaveRequested, this, [this]() { emit backUnhandled(); });
}

OverlayHost::~OverlayHost()
{
    // Out of the table first, so closeAll() no longer reaches a host that is being destroyed.
    overlayHosts().removeAll(this);
    if (overlayRootHost == this) {
        overlayRootHost = nullptr;
        if (globalState().ui() == this)
            globalState().setUi(nullptr);
    }
    // Whoever still waits hears none; the drawn surfaces go before their entries.
    const QList<OverlayEntry *> open = m_model.entries();
    // Runs over a copy, because dismissing an entry without a surface calls forget() and takes it
    // out of the model. Its pending deleteLater() is dropped by Qt when the entry is deleted
    // below.
    for (OverlayEntry *entry : open)
        entry->dismiss(true);
    m_model.clear();
    qDeleteAll(open);
}

OverlayHost *OverlayHost::rootHost()
{
    return overlayRootHost;
}

// Works on copies of both lists, which closing can change, and closes the entries of each host
// from the top down, even those that are not dismissible.
void OverlayHost::closeAll()
{
    const QList<OverlayHost *> hosts = overlayHosts();
    for (OverlayHost *host : hosts) {
        const QList<OverlayEntry *> open = host->openEntries();
        for (auto it = open.crbegin(); it != open.crend(); ++it)
            (*it)->dismiss(true);
    }
}

// At every level up from the context, the item itself may be a host or have one among its
// children. The second case finds the host that lies beside a page's content as its sibling. The
// root host is the fallback, and it may be null.
OverlayHost *OverlayHost::nearest(QObject *context)
{
    for (QQuickItem *item = overlayItemOf(context); item; item = item->parentItem()) {
        if (auto host = qobject_cast<OverlayHost *>(item))
            return host;
        if (OverlayHost *host = overlayHostChild(item))
            return host;
    }
    return overlayRootHost;
}

// The surface is looked up before the hosts, so content inside an overlay gets the route of its
// entry and content below gets the base route. Unlike nearest(), there is no fallback to the root.
PageRoute *OverlayHost::routeOf(QObject *context)
{
    for (QQuickItem *item = overlayItemOf(context); item; item = item->parentItem()) {
        if (OverlayEntry *entry = overlaySurfaces().value(item))
            return entry->route();
        if (OverlayHost *host = overlayHostChild(item))
            return host->baseRoute();
    }
    return nullptr;
}

OverlayEntry *OverlayHost::entryOf(QObject *context)
{
    for (QQuickItem *item = overlayItemOf(context); item; item = item->parentItem()) {
        if (OverlayEntry *entry = overlaySurfaces().value(item))
            return entry;
    }
    return nullptr;
}

void OverlayHost::setRoot(bool root)
{
    if (m_root == root)
        return;
    m_root = root;
    if (root) {
        overlayRootHost = this;
        globalState().setUi(this);
    } else if (overlayRootHost == this) {
        // Done only if this host is still the root, so giving up the flag late does not unseat
        // another host that has taken over.
        overlayRootHost = nullptr;
        if (globalState().ui() == this)
            globalState().setUi(nullptr);
    }
    emit rootChanged();
}

double OverlayHost::viewWidth() const
{
    return m_viewWidth.value_or(width());
}

void OverlayHost::setViewWidth(double w)
{
    // An unset override differs from every number, so setting the value that width() already has
    // still pins it.
    if (m_viewWidth == w)
        return;
    m_viewWidth = w;
    emit viewWidthChanged();
}

void OverlayHost::resetViewWidth()
{
    m_viewWidth.reset();
    emit viewWidthChanged();
}

void OverlayHost::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    // While an override is set, a change of the real width does not alter viewWidth().
    if (!m_viewWidth && newGeometry.width() != oldGeometry.width())
        emit viewWidthChanged();
}

// Entries that are closing stay in the model during their exit motion and are passed over, so a
// back press in that time goes to the entry below.
OverlayEntry *OverlayHost::top() const
{
    const QList<OverlayEntry *> &all = m_model.entries();
    for (auto it = all.crbegin(); it != all.crend(); ++it) {
        if (!(*it)->closing())
            return *it;
    }
    return nullptr;
}

OverlayEntry *OverlayHost::open(OverlayEntry::Options options)
{
    auto entry = new OverlayEntry(std::move(options), this);
    // Entries are handed to QML; this keeps its garbage collector from deleting what forget() and
    // the destructor free.
    QQmlEngine::setObjectOwnership(entry, QQmlEngine::CppOwnership);
    connect(entry, &OverlayEntry::closingChanged, this, [this, entry]() {
        emit countChanged();
        // Nothing draws it: forget at once. Otherwise after its exit motion.
        if (!entry->surface())
            forget(entry);
    });
    connect(entry, &OverlayEntry::exitFinished, this, [this, entry]() { forget(entry); });
    m_model.append(entry);
    emit countChanged();
    return entry;
}

// An entry that has already left the model is ignored, so closing and the end of the exit motion
// may both lead here.
void OverlayHost::forget(OverlayEntry *entry)
{
    if (!m_model.entries().contains(entry))
        return;
    m_model.remove(entry);
    entry->setSurface(nullptr);
    // Deferred, because complete() can be still running on this entry and emits finished after
    // closingChanged.
    entry->deleteLater();
    emit countChanged();
}

QCoro::Task<std::optional<QVariant>> OverlayHost::openAndWait(OverlayEntry::Options options)
{
    // The promise is taken out of the entry before waiting, since the entry may be deleted before
    // the waiting code runs on.
    const Promise<std::optional<QVariant>> result = open(std::move(options))->result();
    co_return co_await result;
}

bool OverlayHost::back()
{
    if (handleBack())
        return true;
    emit backUnhandled();
    return false;
}

// Order: the top entry, then a nested host, then the base route. False means that nothing here
// used the press.
bool OverlayHost::handleBack()
{
    if (OverlayEntry *entry = top()) {
        // The press counts as handled even if dismiss() refuses, so a dialog that is not
        // dismissible also blocks back for the page below it.
        if (entry->route()->back() == PageRoute::BackStep::Leave)
            entry->dismiss();
        return true;
    }
    // A navigator shown inside the area this one covers (the current page's
    // own) goes first.
    if (OverlayHost *inner = visibleNestedHost(); inner && inner->handleBack())
        return true;
    return m_baseRoute.back() != PageRoute::BackStep::Leave;
}

// Searches the items under this host's parent, depth first and in child order, skipping this host
// and hidden branches. It stops at the first host and does not look inside it; deeper ones are
// reached through that host's own handleBack().
OverlayHost *OverlayHost::visibleNestedHost() const
{
    QQuickItem *area = parentItem();
    if (!area)
        return nullptr;
    std::function<OverlayHost *(QQuickItem *)> search = [&](QQuickItem *item) -> OverlayHost * {
        for (QQuickItem *child : item->childItems()) {
            if (child == this || !child->isVisible())
                continue;
            if (auto host = qobject_cast<OverlayHost *>(child))
                return host;
            if (OverlayHost *found = search(child))
                return found;
        }
        return nullptr;
    };
    return search(area);
}

// Takes a component, a URL or a string read as a URL, tried in that order.
QmlView OverlayHost::viewOf(const QVariant &content, const QVariantMap &properties)
{
    if (auto component = qvariant_cast<QQmlComponent *>(content))
        return QmlView(component, properties);
    if (content.metaType() == QMetaType::fromType<QUrl>())
        return QmlView(content.toUrl(), properties);
    return QmlView(QUrl(content.toString()), properties);
}

OverlayEntry *OverlayHost::openDialog(const QVariant &content, const QVariantMap &properties, bool dismissible)
{
    OverlayEntry::Options options;
    options.kind = OverlayKind::Dialog;
    options.view = viewOf(content, properties);
    options.dismissible = dismissible;
    return open(std::move(options));
}

OverlayEntry *OverlayHost::openSheet(const QVariant &content, const QVariantMap &properties, bool scrollControlled)
{
    OverlayEntry::Options options;
    options.kind = isMobileView() ? OverlayKind::BottomSheet : OverlayKind::SideSheet;
    options.view = viewOf(content, properties);
    options.scrollControlled = scrollControlled;
    options.maxWidth = OverlayMetrics::kDefaultSideSheetWidth;
    // The side sheet's barrier is always blurred; a bottom sheet's never.
    options.blur = options.kind == OverlayKind::SideSheet;
    return open(std::move(options));
}

OverlayEntry *OverlayHost::openExtend(const QVariant &content, const QVariantMap &properties, double maxWidth, bool blur)
{
    OverlayEntry::Options options;
    // The same call fits both layouts: a full page on a mobile view, a side sheet otherwise. A
    // maxWidth of 0 or less selects the default width.
    options.kind = isMobileView() ? OverlayKind::Page : OverlayKind::SideSheet;
    options.view = viewOf(content, properties);
    options.maxWidth = maxWidth > 0 ? maxWidth : OverlayMetrics::kDefaultSideSheetWidth;
    options.blur = blur;
    // Pushed here on mobile; otherwise a side sheet over the whole window.
    OverlayHost *host = options.kind == OverlayKind::SideSheet && rootHost() ? rootHost() : this;
    return host->open(std::move(options));
}

OverlayEntry *OverlayHost::push(const QVariant &content, const QVariantMap &properties)
{
    OverlayEntry::Options options;
    options.kind = OverlayKind::Page;
    options.view = viewOf(content, properties);
    return open(std::move(options));
}

OverlayEntry *OverlayHost::openContainer(const QVariant &content, const QVariantMap &properties, const QRectF &origin)
{
    OverlayEntry::Options options;
    options.kind = OverlayKind::ContainerPage;
    options.view = viewOf(content, properties);
    options.origin = origin;
    return open(std::move(options));
}

OverlayEntry::Options OverlayHost::messageOptions(const MessageDialogView &message, bool dismissible)
{
    // Two parallel lists: the label and the result of one button share an index.
    QVariantList labels;
    QVariantList results;
    for (const DialogAction &action : message.actions) {
        labels.append(action.label);
        results.append(action.result);
    }
    OverlayEntry::Options options;
    options.kind = OverlayKind::Dialog;
    options.dismissible = dismissible;
    options.message = true;
    options.view = QmlView(QUrl(QStringLiteral("qrc:/qt/qml/Dravik/Widgets/MessageDialog.qml")),
                           QVariantMap{{QStringLiteral("title"), message.title},
                                       {QStringLiteral("message"), message.message},
                                       {QStringLiteral("actionLabels"), labels},
                                       {QStringLiteral("actionResults"), results}});
    return options;
}

bool OverlayHost::hasCurrentContext() const
{
    return true;
}

void OverlayHost::setNotifierSink(NotifierSink sink)
{
    overlayNotifierSink() = std::move(sink);
}

void OverlayHost::showNotifier(const QString &text, MessageLevel level)
{
    // The sink is shared by all hosts; until one is set, the text is dropped.
    if (overlayNotifierSink())
        overlayNotifierSink()(text, level);
}

QCoro::Task<std::optional<QVariant>> OverlayHost::showCommonDialog(std::shared_ptr<const DialogView> view, QObject *context,
                                                                   bool dismissible)
{
    OverlayHost *host = context ? nearest(context) : this;
    if (!host)
        host = this;
    OverlayEntry::Options options;
    options.kind = OverlayKind::Dialog;
    options.dismissible = dismissible;
    // messageOptions() builds a whole new set of options, so dismissible has to be passed to it
    // again.
    if (auto message = std::dynamic_pointer_cast<const MessageDialogView>(view))
        options = messageOptions(*message, dismissible);
    else if (auto qml = std::dynamic_pointer_cast<const QmlDialogView>(view))
        options.view = qml->view;
    co_return co_await host->openAndWait(std::move(options));
}

// ---- Overlays ----

int Overlays::sheetTypeOf(QObject *item) const
{
    OverlayEntry *entry = OverlayHost::entryOf(item);
    // An item outside any overlay counts as being on a page.
    return entry ? int(entry->sheetType()) : int(SheetType::Page);
}

double Overlays::sheetTopPadding(QObject *item) const
{
    return sheetTypeOf(item) == int(SheetType::BottomSheet) ? 64 : 10;
}

// Closes the overlay around the item with the result, and does nothing for an item outside one, so
// the same content can be used in both places.
void Overlays::safeNestedPop(QObject *item, const QVariant &result) const
{
    if (OverlayEntry *entry = OverlayHost::entryOf(item))
        entry->close(result);
}

namespace {

// QObject::isSignalConnected (which also sees QML's on<Signal> handlers) is
// protected: reached through a member pointer taken in a derived class.
struct SignalPeek : QObject {
    static constexpr auto connected = &SignalPeek::isSignalConnected;
};

} // namespace

// Tells whether anything listens to a signal of that name, inherited signals included. With
// overloads, one connected overload is enough; an unknown name gives false.
bool Overlays::handles(QObject *item, const QString &signal)
{
    if (!item)
        return false;
    const QMetaObject *meta = item->metaObject();
    const QByteArray name = signal.toUtf8();
    for (int i = 0; i < meta->methodCount(); ++i) {
        const QMetaMethod method = meta->method(i);
        if (method.methodType() == QMetaMethod::Signal && method.name() == name && (item->*SignalPeek::connected)(method))
            return true;
    }
    return false;
}

bool Overlays::isMobileView(QObject *item) const
{
    OverlayHost *host = OverlayHost::nearest(item);
    return host ? host->isMobileView() : false;
}

OverlayEntry *Overlays::showMessage(QObject *item, const QString &message, const QString &title, bool cancelable)
{
    // The root comes first, so the message covers the whole window even when asked for from a
    // nested host.
    OverlayHost *host = OverlayHost::rootHost() ? OverlayHost::rootHost() : OverlayHost::nearest(item);
    if (!host)
        return nullptr;
    const AppLocalizations &texts = appLocalizations();
    MessageDialogView view;
    view.title = title.isEmpty() ? texts.tip() : title;
    view.message = message;
    // Cancel yields false and confirm true; closing the dialog without a button yields no result
    // at all.
    if (cancelable)
        view.actions.append({texts.cancel(), QVariant(false)});
    view.actions.append({texts.confirm(), QVariant(true)});
    return host->open(OverlayHost::messageOptions(view, true));
}

double Overlays::listHeaderPaddingFactor(double textScale) const
{
    static const double factor = std::min(1.0, (textScale - 1) * 0.5 + 1);
    return factor;
}
