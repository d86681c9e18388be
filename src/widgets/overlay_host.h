#pragma once
// Navigators and their overlays: the place where dialogs, sheets and pushed
// pages are shown, and the back rule of a page.
//
// An OverlayHost ("Navigator" in QML) covers an area of the window (the root
// one the whole window, a nested one a page area). It keeps a stack of
// OverlayEntry objects, each one open surface: a dialog, a bottom sheet, a
// side sheet or a pushed page. QML draws the stack (Navigator.qml: a Repeater
// over entries()); C++ awaits an entry's result. Without QML (tests) the host
// works the same: entries open, close and report, nothing is drawn.
//
// Back rule of a page (PageRoute): the first back action removes the newest
// temporary layer (BackLayerScope); then a pop scope (CommonPopScope) is asked
// whether the page may go; otherwise the page goes. A dialog or sheet that is
// not dismissible ignores back.

#include "common/global_state.h"
#include "foundation/async.h"

#include <QAbstractListModel>
#include <QHash>
#include <QPointer>
#include <QQuickItem>
#include <QRectF>
#include <QUrl>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <vector>

class QQmlComponent;
class OverlayHost;

// The surface a piece of sheet content is shown in ("SheetType" in QML).
namespace SheetTypes {
Q_NAMESPACE
QML_NAMED_ELEMENT(SheetType)
enum Value { BottomSheet, SideSheet, Page };
Q_ENUM_NS(Value)
} // namespace SheetTypes
using SheetType = SheetTypes::Value;

// What an open surface is ("OverlayKind" in QML).
namespace OverlayKinds {
Q_NAMESPACE
QML_NAMED_ELEMENT(OverlayKind)
enum Value {
    Dialog,       // modal dialog, fade and scale, 38 % barrier with blur
    BottomSheet,  // mobile layout: modal bottom sheet
    SideSheet,    // wider layouts: modal sheet from the right edge
    Page,         // pushed page (shared-axis on mobile, fade on desktop)
    ContainerPage // pushed page growing out of a row (fade container transform)
};
Q_ENUM_NS(Value)
} // namespace OverlayKinds
using OverlayKind = OverlayKinds::Value;

// A view built from QML: a component (by URL, or a component object) and the
// initial values of its properties. Has a constructor on purpose, so it may be
// written inside a co_await expression.
struct QmlView {
    QmlView() = default;
    QmlView(QUrl source, QVariantMap properties = {}) : source(std::move(source)), properties(std::move(properties)) {}
    QmlView(QQmlComponent *component, QVariantMap properties = {}) : component(component), properties(std::move(properties)) {}
    QUrl source;
    QQmlComponent *component = nullptr;
    QVariantMap properties;
    // Objects the view reads (its view model): the entry that shows the view
    // takes them and lets them go only after the view is gone, so a page in
    // its exit motion never reads an object that has already been deleted.
    QList<QPointer<QObject>> owned;
};

// A dialog whose content is a QML view (the content builds its own
// CommonDialog frame, e.g. InputDialog.qml, OptionsDialog.qml).
class QmlDialogView final : public DialogView {
public:
    explicit QmlDialogView(QmlView view) : view(std::move(view)) {}
    QmlView view;
};

// Options of showSheet.
struct SheetProps {
    SheetProps() {}
    explicit SheetProps(bool scrollControlled) : isScrollControlled(scrollControlled) {}
    // Bottom sheet: may take the full height (else capped at 9/16).
    bool isScrollControlled = false;
};

// Options of showExtend.
struct ExtendProps {
    ExtendProps() {}
    ExtendProps(std::optional<double> width, bool withBlur = true) : maxWidth(width), blur(withBlur) {}
    // The side sheet's width limit; none means kDefaultSideSheetWidth.
    std::optional<double> maxWidth;
    bool blur = true;
};

namespace OverlayMetrics {
inline constexpr double kMobileMaxWidth = 600;       // a view at most this wide is the mobile layout
inline constexpr double kDefaultSideSheetWidth = 360;
inline constexpr double kDialogBarrierOpacity = 0.38;
inline constexpr double kSheetBarrierOpacity = 0.54;
inline constexpr double kBlurSigma = 5;              // commonFilter
inline constexpr int kDialogInMs = 150;
inline constexpr int kDialogOutMs = 75;
inline constexpr int kSideSheetInMs = 300;
inline constexpr int kSideSheetOutMs = 200;
inline constexpr int kDesktopPageMs = 200;
inline constexpr int kContainerTransformMs = 300;
// CommonDialog content box on a view of the given size.
double dialogContentWidth(double viewWidth);   // min(viewWidth - 40, 300)
double dialogContentMaxHeight(double viewHeight); // min(viewHeight - 40, 500)
} // namespace OverlayMetrics

// The back state of one page: its temporary layers and its pop scope
// ("PageRoute" in QML, reached with Overlays.routeOf(item)).
class PageRoute : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Pages get their route from their navigator")
    Q_PROPERTY(int layerCount READ layerCount NOTIFY layersChanged)
    Q_PROPERTY(bool hasPopScope READ hasPopScope NOTIFY popScopeChanged)
public:
    // What one back action did.
    enum class BackStep { RemovedLayer, AskedScope, Leave };
    Q_ENUM(BackStep)

    explicit PageRoute(QObject *parent = nullptr);

    // Adds a layer; onRemoved runs when a back action removes it (not when the
    // owner removes it with removeLayer). Returns the layer's id.
    int addLayer(std::function<void()> onRemoved);
    void removeLayer(int id);
    int layerCount() const { return int(m_layers.size()); }

    // The pop scope: asked when a back action finds no layer. It answers
    // later whether the page may go; the route then leaves (leave()).
    using PopAsk = std::function<QCoro::Task<bool>()>;
    // Returns a token for clearPopScope (the newest scope wins).
    int setPopScope(PopAsk ask);
    void clearPopScope(int token);
    bool hasPopScope() const { return bool(m_popAsk); }

    // One back action on this page.
    BackStep back();
    // Leaves the page without a value (what "pop" means for its navigator).
    Q_INVOKABLE void leave();
    // Leaves the page with a value (content that closes itself with a result).
    Q_INVOKABLE void close(const QVariant &result);

    // QML side of BackLayerScope: a layer whose removal by back is told
    // through layerRemoved(id).
    Q_INVOKABLE int addQmlLayer();
    Q_INVOKABLE void removeQmlLayer(int id) { removeLayer(id); }
    // QML side of CommonPopScope: asking emits popAsked(); the scope answers
    // with answerPop (at once or later).
    Q_INVOKABLE int setQmlPopScope();
    Q_INVOKABLE void clearQmlPopScope(int token) { clearPopScope(token); }
    Q_INVOKABLE void answerPop(bool mayLeave);

signals:
    void layersChanged();
    void popScopeChanged();
    void layerRemoved(int id);
    void popAsked();
    // The page asks its navigator to go, with a value or none.
    void leaveRequested(const std::optional<QVariant> &result);

private:
    QCoro::Task<> askScope(PopAsk ask);
    QCoro::Task<bool> askQml();

    struct Layer {
        int id;
        std::function<void()> onRemoved;
    };
    std::vector<Layer> m_layers;
    int m_nextId = 1;
    PopAsk m_popAsk;
    int m_popToken = 0;
    bool m_asking = false;
    std::optional<Promise<bool>> m_qmlAnswer;
};

// One open surface of a navigator ("OverlayEntry" in QML).
class OverlayEntry : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Entries are opened through a Navigator")
    Q_PROPERTY(OverlayKinds::Value kind READ kind CONSTANT)
    Q_PROPERTY(SheetTypes::Value sheetType READ sheetType CONSTANT)
    Q_PROPERTY(QUrl source READ source CONSTANT)
    Q_PROPERTY(QQmlComponent *component READ component CONSTANT)
    Q_PROPERTY(QVariantMap properties READ properties CONSTANT)
    Q_PROPERTY(bool dismissible READ dismissible CONSTANT)
    Q_PROPERTY(bool blur READ blur CONSTANT)
    Q_PROPERTY(double maxWidth READ maxWidth CONSTANT)
    Q_PROPERTY(bool scrollControlled READ scrollControlled CONSTANT)
    Q_PROPERTY(QRectF origin READ origin CONSTANT)
    Q_PROPERTY(bool closing READ closing NOTIFY closingChanged)
    Q_PROPERTY(PageRoute *route READ route CONSTANT)
    Q_PROPERTY(QQuickItem *surface READ surface WRITE setSurface NOTIFY surfaceChanged)
public:
    struct Options {
        OverlayKind kind = OverlayKind::Dialog;
        QmlView view;
        bool dismissible = true;
        bool blur = true;
        double maxWidth = OverlayMetrics::kDefaultSideSheetWidth;
        bool scrollControlled = false;
        QRectF origin; // ContainerPage: the closed view's rectangle in the navigator
        // A message dialog (MessageDialogView) shown by MessageDialog.qml.
        bool message = false;
    };
    OverlayEntry(Options options, QObject *parent = nullptr);

    OverlayKind kind() const { return m_options.kind; }
    SheetType sheetType() const;
    QUrl source() const { return m_options.view.source; }
    QQmlComponent *component() const { return m_options.view.component; }
    QVariantMap properties() const { return m_options.view.properties; }
    bool dismissible() const { return m_options.dismissible; }
    bool blur() const { return m_options.blur; }
    double maxWidth() const { return m_options.maxWidth; }
    bool scrollControlled() const { return m_options.scrollControlled; }
    QRectF origin() const { return m_options.origin; }
    bool closing() const { return m_result.isCompleted(); }
    PageRoute *route() { return &m_route; }
    QQuickItem *surface() const { return m_surface; }
    void setSurface(QQuickItem *item);

    // Closes with a value (content that pops with a result, a dialog button).
    Q_INVOKABLE void close(const QVariant &result);
    // Closes without a value (barrier, close button, back), when dismissible
    // or when forced.
    Q_INVOKABLE void dismiss(bool force = false);
    // QML: the exit motion is over; the navigator forgets the entry.
    Q_INVOKABLE void finishExit();

    // Completes once, when the entry closes: the value, or none.
    Promise<std::optional<QVariant>> result() const { return m_result; }
    QCoro::Task<std::optional<QVariant>> wait();

signals:
    void closingChanged();
    void surfaceChanged();
    // QML callers: the entry closed; hasResult false when dismissed.
    void finished(const QVariant &result, bool hasResult);
    void exitFinished();

private:
    void complete(std::optional<QVariant> value);

    Options m_options;
    PageRoute m_route;
    QPointer<QQuickItem> m_surface;
    Promise<std::optional<QVariant>> m_result;
};

// The open entries of a navigator, bottom first ("entry" role).
class OverlayEntryModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Roles { EntryRole = Qt::UserRole, KindRole };
    Q_ENUM(Roles)
    using QAbstractListModel::QAbstractListModel;
    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    void append(OverlayEntry *entry);
    void remove(OverlayEntry *entry);
    void clear();
    const QList<OverlayEntry *> &entries() const { return m_entries; }

private:
    QList<OverlayEntry *> m_entries;
};

// A navigator with its overlays ("OverlayHost"; Navigator.qml draws it). The
// host marked root registers itself as the UI of GlobalState, so Dialogs work
// from anywhere.
class OverlayHost : public QQuickItem, public GlobalUi {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool root READ isRoot WRITE setRoot NOTIFY rootChanged)
    // The width that decides the layout; follows the host's width unless set.
    Q_PROPERTY(double viewWidth READ viewWidth WRITE setViewWidth RESET resetViewWidth NOTIFY viewWidthChanged)
    Q_PROPERTY(bool mobileView READ isMobileView NOTIFY viewWidthChanged)
    Q_PROPERTY(QAbstractListModel *entries READ entryModel CONSTANT)
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    Q_PROPERTY(OverlayEntry *topEntry READ top NOTIFY countChanged)
    Q_PROPERTY(PageRoute *baseRoute READ baseRoute CONSTANT)
public:
    explicit OverlayHost(QQuickItem *parent = nullptr);
    ~OverlayHost() override;

    // The root navigator (null before the root view exists).
    static OverlayHost *rootHost();
    // Closes, without a value, everything open on every navigator (the
    // root's and the pages' own): back to the first page.
    static void closeAll();
    // The navigator nearest to a context item (its own area or an ancestor's),
    // else the root one. Null when there is no navigator at all.
    static OverlayHost *nearest(QObject *context);
    // The page route a context item belongs to (an entry's, or a navigator's
    // base route), null when it is in none.
    static PageRoute *routeOf(QObject *context);
    // The entry whose surface holds the item, or null.
    static OverlayEntry *entryOf(QObject *context);

    bool isRoot() const { return m_root; }
    void setRoot(bool root);
    double viewWidth() const;
    void setViewWidth(double width);
    void resetViewWidth();
    bool isMobileView() const { return viewWidth() <= OverlayMetrics::kMobileMaxWidth; }

    QAbstractListModel *entryModel() { return &m_model; }
    int count() const { return int(m_model.entries().size()); }
    OverlayEntry *top() const;
    const QList<OverlayEntry *> &openEntries() const { return m_model.entries(); }
    PageRoute *baseRoute() { return &m_baseRoute; }

    // Opens a surface; the entry belongs to the host until it closes.
    OverlayEntry *open(OverlayEntry::Options options);
    // Opens and waits for the value (none when dismissed).
    QCoro::Task<std::optional<QVariant>> openAndWait(OverlayEntry::Options options);

    // One back action on this navigator: the top entry's route rule, else a
    // visible navigator nested in its area, else the base route's. False
    // (and backUnhandled) when nothing handled it: the shell then pops its
    // page, hides or leaves the window.
    Q_INVOKABLE bool back();

    // QML openers; the caller listens to the entry's finished().
    Q_INVOKABLE OverlayEntry *openDialog(const QVariant &content, const QVariantMap &properties = {}, bool dismissible = true);
    Q_INVOKABLE OverlayEntry *openSheet(const QVariant &content, const QVariantMap &properties = {}, bool scrollControlled = false);
    // openExtend: a page pushed here in the mobile layout, otherwise a side
    // sheet on the root navigator (over the whole window, side bar included).
    Q_INVOKABLE OverlayEntry *openExtend(const QVariant &content, const QVariantMap &properties = {}, double maxWidth = 0,
                                         bool blur = true);
    Q_INVOKABLE OverlayEntry *push(const QVariant &content, const QVariantMap &properties = {});
    Q_INVOKABLE OverlayEntry *openContainer(const QVariant &content, const QVariantMap &properties, const QRectF &origin);

    // GlobalUi
    bool hasCurrentContext() const override;
    void showNotifier(const QString &text, MessageLevel level) override;
    QCoro::Task<std::optional<QVariant>> showCommonDialog(std::shared_ptr<const DialogView> view, QObject *context,
                                                          bool dismissible) override;

    // Where toasts go (the shell's status manager); none: dropped.
    using NotifierSink = std::function<void(const QString &text, MessageLevel level)>;
    static void setNotifierSink(NotifierSink sink);
    // The entry options of a message dialog (MessageDialog.qml).
    static OverlayEntry::Options messageOptions(const MessageDialogView &message, bool dismissible);

signals:
    void rootChanged();
    void viewWidthChanged();
    void countChanged();
    // A back action found nothing to do on this navigator.
    void backUnhandled();

protected:
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;

private:
    void forget(OverlayEntry *entry);
    bool handleBack();
    OverlayHost *visibleNestedHost() const;
    static QmlView viewOf(const QVariant &content, const QVariantMap &properties);

    OverlayEntryModel m_model;
    PageRoute m_baseRoute;
    bool m_root = false;
    std::optional<double> m_viewWidth;
};

// The navigators' functions for QML ("Overlays" singleton).
class Overlays : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;
    Q_INVOKABLE OverlayHost *nearest(QObject *item) const { return OverlayHost::nearest(item); }
    Q_INVOKABLE OverlayHost *root() const { return OverlayHost::rootHost(); }
    Q_INVOKABLE PageRoute *routeOf(QObject *item) const { return OverlayHost::routeOf(item); }
    Q_INVOKABLE OverlayEntry *entryOf(QObject *item) const { return OverlayHost::entryOf(item); }
    // The surface the item's content is in: its entry's sheet type, Page when none.
    Q_INVOKABLE int sheetTypeOf(QObject *item) const;
    // 64 in a bottom sheet, else 10.
    Q_INVOKABLE double sheetTopPadding(QObject *item) const;
    // Pops the nearest entry of the item with a value (none when result is undefined).
    Q_INVOKABLE void safeNestedPop(QObject *item, const QVariant &result = {}) const;
    Q_INVOKABLE bool isMobileView(QObject *item) const;
    // Whether a handler listens to the item's signal (by name, e.g.
    // "clicked"), a QML on<Signal> handler included: a card without an
    // action shows no hover or press.
    Q_INVOKABLE static bool handles(QObject *item, const QString &signal);
    // The message dialog on the root navigator (the nearest one without a
    // root): its entry finishes with true (confirmed), false (cancelled) or
    // no value (dismissed).
    Q_INVOKABLE OverlayEntry *showMessage(QObject *item, const QString &message, const QString &title = QString(),
                                          bool cancelable = true);
    // The factor of the list headers' padding: min(1, (scale - 1) * 0.5 + 1)
    // of the text scale at its first use, kept for the process's life.
    Q_INVOKABLE double listHeaderPaddingFactor(double textScale) const;
    Q_INVOKABLE double dialogContentWidth(double viewWidth) const { return OverlayMetrics::dialogContentWidth(viewWidth); }
    Q_INVOKABLE double dialogContentMaxHeight(double viewHeight) const
    {
        return OverlayMetrics::dialogContentMaxHeight(viewHeight);
    }
};
