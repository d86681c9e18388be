/*
 * Encodes tray layouts into channel messages and routes clicks back to the callbacks of the
 * layout. The public operations are queued on a chain of promises, so each step sees the m_shown,
 * m_signature and m_idTable left by the one before it. A show whose signature equals the last
 * accepted one sends nothing. Clicks arrive in onCall with a numeric id, which m_idTable turns
 * back into the menu item.
 */
#include "tray/tray.h"

#include "foundation/errors.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

namespace {

const char *trayPositionName(TrayIconPosition position)
{
    return position == TrayIconPosition::leading ? "leading" : "trailing";
}

// Keeps the id counter and the table across the recursion, so ids are unique over the whole menu
// tree. Each encode starts a new one, so equal layouts get equal ids, which the signature
// comparison relies on.
struct TrayEncoder {
    qint64 nextId = TrayCodec::kFirstMenuId;
    QMap<qint64, TrayMenuItem> table;

    Json encodeItem(const TrayMenuItem &item)
    {
        // Taken before the children are visited: for a submenu holding A, followed by B, the
        // submenu gets 1024, A 1025 and B 1026. Separators use up an id too.
        const qint64 id = nextId++;
        table.insert(id, item);
        Json map = Json::object();
        map["id"] = id;
        std::visit(
            [&](const auto &kind) {
                using K = std::decay_t<decltype(kind)>;
                if constexpr (std::is_same_v<K, TrayMenuSeparator>) {
                    map["type"] = "separator";
                } else if constexpr (std::is_same_v<K, TrayMenuSubmenu>) {
                    map["type"] = "submenu";
                    map["label"] = kind.label.toStdString();
                    map["enabled"] = kind.enabled;
                    Json items = Json::array();
                    for (const TrayMenuItem &child : kind.items)
                        items.push_back(encodeItem(child));
                    map["items"] = std::move(items);
                } else if constexpr (std::is_same_v<K, TrayMenuCheckbox>) {
                    map["type"] = "checkbox";
                    map["label"] = kind.label.toStdString();
                    map["enabled"] = kind.enabled;
                    map["checked"] = kind.checked;
                } else {
                    map["type"] = "action";
                    map["label"] = kind.label.toStdString();
                    map["enabled"] = kind.enabled;
                }
            },
            item.kind);
        return map;
    }
};

} // namespace

EncodedTray TrayCodec::encode(const TrayLayout &layout)
{
    TrayEncoder encoder;
    EncodedTray out;
    out.toolTip = layout.toolTip;
    for (const TrayMenuItem &item : layout.menu)
        out.menu.push_back(encoder.encodeItem(item));
    out.idTable = std::move(encoder.table);
    Json signature = Json::object();
    Json icon = Json::object();
    icon["asset"] = layout.icon.asset.toStdString();
    icon["isTemplate"] = layout.icon.isTemplate;
    icon["size"] = layout.icon.size;
    icon["position"] = trayPositionName(layout.icon.position);
    signature["icon"] = std::move(icon);
    signature["toolTip"] = layout.toolTip.toStdString();
    // Holds ids, labels and states but no callbacks, so layouts that differ only in their onTap
    // have the same signature.
    signature["menu"] = out.menu;
    out.signature = signature.dump();
    return out;
}

QString TrayCodec::variantAsset(const QString &asset, double scale)
{
    if (scale == 1.0)
        return asset;
    const int slash = asset.lastIndexOf(QLatin1Char('/'));
    const QString folder = QString::number(scale, 'f', 1) + QLatin1Char('x');
    // Without a folder in the path, "icon.png" at 2.0 becomes "2.0x/icon.png".
    if (slash < 0)
        return folder + QLatin1Char('/') + asset;
    return asset.left(slash) + QLatin1Char('/') + folder + asset.mid(slash);
}

// ---- RecordingTrayChannel ----

QCoro::Task<Json> RecordingTrayChannel::invokeMethod(QString method, Json arguments)
{
    // Recorded before the wait and the possible failure, so calls also lists messages that are
    // held up or that fail.
    calls.append(Call{method, arguments});
    const Promise<> wait = gate;
    co_await wait;
    if (!failNext.isEmpty()) {
        const QString text = failNext;
        failNext.clear();
        throwError(MessageException(text));
    }
    if (method == QLatin1String("show"))
        co_return Json(showAnswer); // a copy: the task would move a named member out
    co_return Json();
}

QStringList RecordingTrayChannel::methods() const
{
    QStringList out;
    for (const Call &call : calls)
        out << call.method;
    return out;
}

// ---- Tray ----

static void initTrayAssetsResource() { Q_INIT_RESOURCE(tray_assets); }

Tray::Tray(std::shared_ptr<TrayChannel> channel, AssetLoader loader, QString itemId, QObject *parent)
    : QObject(parent), m_channel(std::move(channel)), m_loader(std::move(loader)), m_itemId(std::move(itemId))
{
    // Registers the compiled-in assets by hand, since the linker can drop their automatic
    // registration when they sit in a static library.
    initTrayAssetsResource();
    // The chain starts with a finished tail; otherwise the first operation would wait forever.
    m_tail.complete();
    if (!m_loader)
        m_loader = &Tray::readResourceAsset;
    if (m_itemId.isEmpty())
        m_itemId = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
    // The handler sits in a shared channel, so it holds the flag weakly and checks it before
    // touching this object.
    std::weak_ptr<bool> alive = m_alive;
    m_channel->setCallHandler([this, alive](const QString &method, const Json &arguments) {
        if (alive.lock())
            onCall(method, arguments);
    });
}

Tray::~Tray()
{
    m_channel->setCallHandler({});
}

std::optional<QByteArray> Tray::readResourceAsset(const QString &path)
{
    QFile file(QStringLiteral(":/") + path);
    // A missing file is a normal answer that makes iconMap skip the scale, while a file that
    // exists but does not open throws and fails the show.
    if (!file.exists())
        return std::nullopt;
    if (!file.open(QIODevice::ReadOnly))
        throw MessageException(QStringLiteral("cannot read asset ") + path);
    return file.readAll();
}

// Uses two promises per operation: own passes the turn to the next operation, and result gives the
// caller the outcome.
Promise<> Tray::serialize(std::function<QCoro::Task<>()> step)
{
    Promise<> previous = m_tail;
    Promise<> own;
    Promise<> result;
    // Set before the step can start, so an operation requested from inside the step queues behind
    // it.
    m_tail = own;
    runChained(previous, own, result, std::move(step));
    return result;
}

QCoro::Task<> Tray::runChained(Promise<> previous, Promise<> own, Promise<> result, std::function<QCoro::Task<>()> step)
{
    co_await previous.settled();
    std::exception_ptr error;
    try {
        co_await step();
    } catch (...) {
        error = std::current_exception();
    }
    // Completed even when the step threw; otherwise one failed message would block every later
    // operation.
    own.complete();
    if (error)
        result.fail(error);
    else
        result.complete();
}

Promise<> Tray::show(TrayLayout layout)
{
    return serialize([this, layout = std::move(layout)]() { return runShow(layout); });
}

Promise<> Tray::setTitle(QString title)
{
    // Stored at the call, not at its turn in the queue. If "a" and then "b" are set while another
    // operation runs, the first step already sends "b" and the second finds nothing to change.
    m_wantedTitle = std::move(title);
    return serialize([this]() { return runSetTitle(); });
}

Promise<> Tray::hide()
{
    return serialize([this]() { return runHide(); });
}

Promise<> Tray::openMenu()
{
    return serialize([this]() { return runOpenMenu(); });
}

Json Tray::iconMap(const TrayIcon &icon) const
{
    Json map = Json::object();
    map["isTemplate"] = icon.isTemplate;
    map["size"] = icon.size;
    map["position"] = trayPositionName(icon.position);
    Json reps = Json::array();
    // Scales without a file are left out: with only the base image and its "2.0x" variant present,
    // reps holds 1.0 and 2.0.
    for (double scale : {1.0, 2.0, 3.0, 4.0}) {
        const std::optional<QByteArray> bytes = m_loader(TrayCodec::variantAsset(icon.asset, scale));
        if (!bytes)
            continue;
        Json rep = Json::object();
        rep["scale"] = scale;
        rep["bytes"] = bytes->toBase64().toStdString();
        reps.push_back(std::move(rep));
    }
    map["reps"] = std::move(reps);
    return map;
}

QCoro::Task<> Tray::runShow(TrayLayout layout)
{
    EncodedTray encoded = TrayCodec::encode(layout);
    if (m_shown && m_signature && *m_signature == encoded.signature) {
        // The table is replaced although nothing is sent, because the new layout may bring new
        // callbacks. Equal signatures mean equal ids, so the menu on screen still matches.
        m_idTable = std::move(encoded.idTable);
        co_return;
    }
    Json arguments = Json::object();
    arguments["id"] = m_itemId.toStdString();
    arguments["icon"] = iconMap(layout.icon);
    arguments["toolTip"] = encoded.toolTip.toStdString();
    // A title set while hidden is not sent by runSetTitle, so it reaches the platform here.
    arguments["title"] = m_recordedTitle.toStdString();
    arguments["menu"] = encoded.menu;
    std::weak_ptr<bool> alive = m_alive;
    const Json answer = co_await m_channel->invokeMethod(QStringLiteral("show"), std::move(arguments));
    // The object may have been destroyed during the wait, and then its members must not be
    // touched.
    if (!alive.lock())
        co_return;
    if (answer.is_boolean() && answer.get<bool>()) {
        m_idTable = std::move(encoded.idTable);
        m_signature = std::move(encoded.signature);
        m_shown = true;
    } else {
        // Forgetting the signature makes the next show send the layout again, even an unchanged
        // one.
        m_signature.reset();
    }
}

QCoro::Task<> Tray::runSetTitle()
{
    const QString title = m_wantedTitle;
    if (title == m_recordedTitle)
        co_return;
    // Recorded before the check for a hidden item, so the next show includes it.
    m_recordedTitle = title;
    if (!m_shown)
        co_return;
    Json arguments = Json::object();
    arguments["title"] = title.toStdString();
    co_await m_channel->invokeMethod(QStringLiteral("setTitle"), std::move(arguments));
}

QCoro::Task<> Tray::runHide()
{
    // Cleared before the message goes out: a late click finds no item, and showing the same layout
    // again is sent and not skipped. The title is forgotten as well and has to be set anew after a
    // hide.
    m_idTable.clear();
    m_signature.reset();
    m_recordedTitle.clear();
    if (!m_shown)
        co_return;
    m_shown = false;
    co_await m_channel->invokeMethod(QStringLiteral("hide"), Json());
}

QCoro::Task<> Tray::runOpenMenu()
{
    if (!m_shown)
        co_return;
    co_await m_channel->invokeMethod(QStringLiteral("openMenu"), Json());
}

void Tray::onCall(const QString &method, const Json &arguments)
{
    if (method == QLatin1String("onIconActivated")) {
        emit event(TrayEvent::iconActivated);
        return;
    }
    if (method == QLatin1String("onMenuRequested")) {
        emit event(TrayEvent::menuRequested);
        return;
    }
    if (method != QLatin1String("onMenuItemSelected") || !arguments.is_object())
        return;
    const auto it = arguments.find("id");
    if (it == arguments.end() || !it->is_number_integer())
        return;
    const auto found = m_idTable.constFind(it->get<qint64>());
    // Ids that are not in the current table, such as a click delivered after hide, are dropped.
    if (found == m_idTable.constEnd())
        return;
    // A copy, because the callback may call show or hide, which can replace the table while the
    // callback is still running.
    const TrayMenuItem item = found.value();
    if (const auto *action = std::get_if<TrayMenuAction>(&item.kind)) {
        if (action->onTap)
            action->onTap();
    } else if (const auto *checkbox = std::get_if<TrayMenuCheckbox>(&item.kind)) {
        if (checkbox->onTap)
            checkbox->onTap();
    } else {
        // Separators and submenus have nothing to run and raise no event. A checkbox without a
        // callback still does.
        return;
    }
    emit event(TrayEvent::menuItemSelected);
}
