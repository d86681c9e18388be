#pragma once
// The status-bar item as plain records, its codec for the "tray" channel and
// the `Tray` that sends them one operation after another. The channel is an
// interface: `RecordingTrayChannel` records the messages (tests, the gallery),
// `SystemTrayChannel` (system_tray_channel.h) draws on QSystemTrayIcon.

#include "foundation/async.h"
#include "foundation/json.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <variant>

enum class TrayIconPosition { leading, trailing };

struct TrayIcon {
    QString asset; // the image at scale 1, e.g. "assets/images/icon.png"
    bool isTemplate = false;
    int size = 18;
    TrayIconPosition position = TrayIconPosition::leading;
    bool operator==(const TrayIcon &) const = default;
};

struct TrayMenuItem;
using TrayCallback = std::function<void()>;

struct TrayMenuSeparator {};
struct TrayMenuSubmenu {
    QString label;
    QList<TrayMenuItem> items;
    bool enabled = true;
};
struct TrayMenuCheckbox {
    QString label;
    bool checked = false;
    bool enabled = true;
    TrayCallback onTap; // optional
};
struct TrayMenuAction {
    QString label;
    bool enabled = true;
    TrayCallback onTap; // required
};

struct TrayMenuItem {
    std::variant<TrayMenuSeparator, TrayMenuSubmenu, TrayMenuCheckbox, TrayMenuAction> kind;

    static TrayMenuItem separator() { return {TrayMenuSeparator{}}; }
    static TrayMenuItem submenu(QString label, QList<TrayMenuItem> items, bool enabled = true)
    {
        return {TrayMenuSubmenu{std::move(label), std::move(items), enabled}};
    }
    static TrayMenuItem checkbox(QString label, bool checked, TrayCallback onTap = {}, bool enabled = true)
    {
        return {TrayMenuCheckbox{std::move(label), checked, enabled, std::move(onTap)}};
    }
    static TrayMenuItem action(QString label, TrayCallback onTap, bool enabled = true)
    {
        return {TrayMenuAction{std::move(label), enabled, std::move(onTap)}};
    }
};

struct TrayLayout {
    TrayIcon icon;
    QString toolTip;
    QList<TrayMenuItem> menu;
};

enum class TrayEvent { iconActivated, menuRequested, menuItemSelected };

struct EncodedTray {
    QString toolTip;
    Json menu = Json::array();
    QMap<qint64, TrayMenuItem> idTable;
    std::string signature; // same layout, same text; the title is not part of it
};

namespace TrayCodec {
inline constexpr qint64 kFirstMenuId = 1024;
// Ids depth first in reading order (a submenu before its items).
EncodedTray encode(const TrayLayout &layout);
// "assets/images/icon.png" at 2.0 -> "assets/images/2.0x/icon.png".
QString variantAsset(const QString &asset, double scale);
} // namespace TrayCodec

// The platform side of the "tray" channel.
class TrayChannel {
public:
    using CallHandler = std::function<void(const QString &method, const Json &arguments)>;
    virtual ~TrayChannel() = default;
    // Sends a method call; the answer (null when none). A failure throws.
    virtual QCoro::Task<Json> invokeMethod(QString method, Json arguments) = 0;
    // Calls from the platform ("onIconActivated", ...) go to handler.
    void setCallHandler(CallHandler handler) { m_handler = std::move(handler); }
    void deliver(const QString &method, const Json &arguments) const
    {
        if (m_handler)
            m_handler(method, arguments);
    }

private:
    CallHandler m_handler;
};

// Records every message and answers "show" with showAnswer.
class RecordingTrayChannel final : public TrayChannel {
public:
    struct Call {
        QString method;
        Json arguments;
    };
    QCoro::Task<Json> invokeMethod(QString method, Json arguments) override;

    QList<Call> calls;
    Json showAnswer = true;
    // When set, the next call fails with this text (once).
    QString failNext;
    // Every call waits for this before it answers (a slow platform).
    Promise<> gate = completedGate();
    static Promise<> completedGate()
    {
        Promise<> done;
        done.complete();
        return done;
    }
    QStringList methods() const;
};

class Tray : public QObject {
    Q_OBJECT
public:
    // Reads an asset's bytes; none when the file is missing, throws on other
    // failures. The default reads the resources (":/" + path).
    using AssetLoader = std::function<std::optional<QByteArray>(const QString &path)>;

    // itemId: the "id" of "show" (default: the executable's base name).
    explicit Tray(std::shared_ptr<TrayChannel> channel, AssetLoader loader = {}, QString itemId = {},
                  QObject *parent = nullptr);
    ~Tray() override;

    // Each completes when its turn in the chain has run; a failure fails only
    // its own promise.
    Promise<> show(TrayLayout layout);
    Promise<> setTitle(QString title);
    Promise<> hide();
    Promise<> openMenu();

    bool isShown() const { return m_shown; }
    QString recordedTitle() const { return m_recordedTitle; }
    TrayChannel &channel() { return *m_channel; }

    static std::optional<QByteArray> readResourceAsset(const QString &path);

signals:
    void event(TrayEvent event);

private:
    Promise<> serialize(std::function<QCoro::Task<>()> step);
    static QCoro::Task<> runChained(Promise<> previous, Promise<> own, Promise<> result,
                                    std::function<QCoro::Task<>()> step);
    QCoro::Task<> runShow(TrayLayout layout);
    QCoro::Task<> runSetTitle();
    QCoro::Task<> runHide();
    QCoro::Task<> runOpenMenu();
    Json iconMap(const TrayIcon &icon) const;
    void onCall(const QString &method, const Json &arguments);

    std::shared_ptr<TrayChannel> m_channel;
    AssetLoader m_loader;
    QString m_itemId;
    QMap<qint64, TrayMenuItem> m_idTable;
    Promise<> m_tail;
    std::optional<std::string> m_signature;
    QString m_recordedTitle;
    QString m_wantedTitle;
    bool m_shown = false;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
