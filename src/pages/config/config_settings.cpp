/*
 * Connects the settings pages to the cells that hold the configuration, with one ConfigCellBinding
 * per key. binding() looks the key up in m_bindings and otherwise has makeBinding() build it;
 * fieldBinding() does most of that work by reading one field of a record, watching the cell and
 * writing back a changed copy. ConfigSources carries the cells and helper functions, and a
 * process-wide slot holds the current set. Replacing the set discards the bindings, so pointers
 * obtained earlier must be asked for again. The port and DNS actions update the record cell
 * directly.
 */
#include "pages/config/config_settings.h"

#include "foundation/utils.h"
#include "l10n/l10n.h"

#include <QQmlEngine>

namespace {

template <typename R>
using FieldGet = std::function<QVariant(const R &)>;
template <typename R>
using FieldSet = std::function<bool(R &, const QVariant &)>;

// A binding over one field of a record cell: read through get, told only
// when get's value changes, and written as a copy of the cell's record at the
// moment of the write with set applied (set false: nothing written).
template <typename R>
ConfigCellBinding *fieldBinding(const std::shared_ptr<cells::Cell<R>> &cell, FieldGet<R> get, FieldSet<R> set,
                                QObject *parent)
{
    // Both lambdas hold their own shared pointer, so the cell lives at least as long as the
    // binding that reads it.
    auto reader = [cell, get]() { return get(cell->value()); };
    auto writer = [cell, set](const QVariant &value) {
        // A null set makes the binding read-only: a write is dropped without touching the cell.
        // The mixedPort, interfaceNameCustom and remoteTestUrlSet keys rely on this.
        if (!set)
            return;
        cell->update([&](const R &current) -> std::optional<R> {
            // set works on a copy, so a refused value leaves the stored record as it was, and the
            // fields that set does not touch keep their current values.
            R next = current;
            if (!set(next, value))
                return std::nullopt;
            return next;
        });
    };
    auto *binding = new ConfigCellBinding(reader, writer, parent);
    // Many bindings watch the same record cell. Comparing the extracted values keeps a change of
    // ipv6, for example, from signalling the logLevel binding.
    cells::watchWhileAlive(binding, cell, [binding, get](const R &previous, const R &next) {
        if (get(previous) != get(next))
            emit binding->valueChanged();
    });
    return binding;
}

// The member pointer picks the field, so the patch, network and VPN records share this helper.
// Whatever arrives is converted with toBool() and accepted, so a write is never refused here.
template <typename R, typename M>
ConfigCellBinding *boolField(const std::shared_ptr<cells::Cell<R>> &cell, M R::*member, QObject *parent)
{
    return fieldBinding<R>(
        cell, [member](const R &r) { return QVariant(r.*member); },
        [member](R &r, const QVariant &v) {
            r.*member = v.toBool();
            return true;
        },
        parent);
}

// Takes one accessor that returns a mutable reference and uses it for both directions, which also
// reaches nested lists such as those of the fallback filter.
template <typename R>
ConfigCellBinding *listField(const std::shared_ptr<cells::Cell<R>> &cell, std::function<QStringList &(R &)> at,
                             QObject *parent)
{
    return fieldBinding<R>(
        cell, [at](const R &r) { return QVariant(at(const_cast<R &>(r))); },
        [at](R &r, const QVariant &v) {
            at(r) = v.toStringList();
            return true;
        },
        parent);
}

// Gives the map to QML as a list of two-element lists, key first, in the order of entries().
// mapOf() reads the same shape back.
QVariantList entriesOf(const StringMap &map)
{
    QVariantList entries;
    // The explicit QVariant around the pair matters: appending a bare QVariantList would join its
    // elements to the outer list instead of nesting them.
    for (const auto &[key, value] : map.entries())
        entries.append(QVariant(QVariantList{key, value}));
    return entries;
}

StringMap mapOf(const QVariant &value)
{
    StringMap map;
    for (const QVariant &entry : value.toList()) {
        const QVariantList pair = entry.toList();
        // An entry that is not exactly a key and a value is skipped, and the rest of the list is
        // still taken.
        if (pair.size() == 2)
            map.insert(pair[0].toString(), pair[1].toString());
    }
    return map;
}

// The names come in the order of enumValues(). They are the same texts that the enumeration
// bindings return and that their setters look up again with enumFromName().
template <typename E>
QStringList namesOf()
{
    QStringList names;
    for (E value : enumValues<E>())
        names << enumName(value);
    return names;
}

// Returned by reference so that current() can fill the slot and setCurrent() can replace it. As a
// function-local static it is created on first use, whatever the order in which other statics are
// initialised.
std::shared_ptr<ConfigSources> &currentSourcesSlot()
{
    static std::shared_ptr<ConfigSources> sources;
    return sources;
}

// Holds the shared settings object without owning it; the destructor of that object empties the
// slot.
ConfigSettings *&configSettingsSlot()
{
    static ConfigSettings *settings = nullptr;
    return settings;
}

} // namespace

// Builds a complete set of cells with starting values, so that the settings can be read and
// written before any other set has been installed. current() falls back to it when the slot is
// empty.
std::shared_ptr<ConfigSources> ConfigSources::standalone()
{
    auto s = std::make_shared<ConfigSources>();
    s->patchClashConfig = std::make_shared<cells::Cell<PatchClashConfig>>(QStringLiteral("patchClashConfigProvider"));
    s->appSetting = std::make_shared<cells::Cell<AppSettingProps>>(QStringLiteral("appSettingProvider"));
    s->networkSetting = std::make_shared<cells::Cell<NetworkProps>>(QStringLiteral("networkSettingProvider"));
    s->vpnSetting = std::make_shared<cells::Cell<VpnProps>>(QStringLiteral("vpnSettingProvider"));
    s->overrideDns = std::make_shared<cells::Cell<bool>>(QStringLiteral("overrideDnsProvider"), false);
    s->excludeSSIDs = std::make_shared<cells::Cell<cells::Shared<QStringList>>>(QStringLiteral("excludeSSIDsProvider"),
                                                                              cells::share(QStringList()));
    s->campusEnabled = std::make_shared<cells::Cell<bool>>(QStringLiteral("campusNetworkEnabledProvider"), false);
    s->remoteConfig = std::make_shared<cells::Cell<std::optional<RemoteConfig>>>(QStringLiteral("remoteConfigProvider"));
    s->effectiveTestUrl = std::make_shared<cells::Cell<QString>>(QStringLiteral("effectiveTestUrlProvider"),
                                                                 QString::fromLatin1(kDefaultTestUrl));
    // Counts as denied until something writes another answer into the cell.
    s->locationPermission = std::make_shared<cells::Cell<WifiSsidPermission>>(QStringLiteral("locationPermissionsProvider"),
                                                                             WifiSsidPermission::denied);
    // Makes selection cells that start with an empty set. The family is shared with the selection
    // function below, whose capture keeps it alive after this function returns.
    auto family = std::make_shared<cells::Family<QString, SsidSelectionCell>>(
        QStringLiteral("itemsProvider"), [](const QString &, const QString &name) {
            return std::make_shared<SsidSelectionCell>(name, cells::share(QSet<QString>()));
        });
    s->selection = [family](const QString &key) { return (*family)(key); };
    s->requestPermission = []() { return WifiSsidManager::instance().requestPermission(); };
    s->secret = [](int length) { return generateRandomSecret(length); };
    return s;
}

std::shared_ptr<ConfigSources> ConfigSources::current()
{
    auto &slot = currentSourcesSlot();
    // An empty slot is filled on demand, so a caller never gets null. After setCurrent(nullptr)
    // the next call builds a fresh standalone set.
    if (!slot)
        slot = standalone();
    return slot;
}

void ConfigSources::setCurrent(std::shared_ptr<ConfigSources> sources) { currentSourcesSlot() = std::move(sources); }

ConfigSettings::ConfigSettings(std::shared_ptr<ConfigSources> sources, QObject *parent)
    : QObject(parent), m_sources(std::move(sources))
{
}

ConfigSettings::~ConfigSettings()
{
    // Only the shared object may empty the slot; another ConfigSettings built directly must not
    // detach it when destroyed.
    if (configSettingsSlot() == this)
        configSettingsSlot() = nullptr;
}

ConfigSettings *ConfigSettings::instance()
{
    auto &slot = configSettingsSlot();
    // Created without a parent, so it lives until it is deleted explicitly; the next call after
    // that makes a new one over the current sources.
    if (!slot)
        slot = new ConfigSettings(ConfigSources::current());
    return slot;
}

ConfigSettings *ConfigSettings::create(QQmlEngine *, QJSEngine *)
{
    ConfigSettings *settings = instance();
    // instance() gives this same object to C++ callers, so the QML engine must not take ownership
    // and delete it when the engine goes away.
    QQmlEngine::setObjectOwnership(settings, QQmlEngine::CppOwnership);
    return settings;
}

void ConfigSettings::install(std::shared_ptr<ConfigSources> sources)
{
    // Set before instance() is called: if no settings object exists yet, it is then built over the
    // new set straight away, and setSources() finds nothing to change.
    ConfigSources::setCurrent(sources);
    instance()->setSources(std::move(sources));
}

void ConfigSettings::setSources(std::shared_ptr<ConfigSources> sources)
{
    // Installing the same set again keeps the bindings, so pointers already held by pages stay
    // valid.
    if (sources == m_sources)
        return;
    m_sources = std::move(sources);
    // Bindings follow the cells they were made over: make them again.
    for (ConfigCellBinding *binding : std::as_const(m_bindings))
        binding->deleteLater();
    // Deletion waits for the event loop, but the map is emptied now, so the next binding() call
    // makes a binding over the new cells and cannot return one that is about to go.
    m_bindings.clear();
}

QStringList ConfigSettings::logLevelNames() const { return namesOf<LogLevel>(); }
QStringList ConfigSettings::dnsModeNames() const { return namesOf<DnsMode>(); }
QStringList ConfigSettings::tunStackNames() const { return namesOf<TunStack>(); }
QStringList ConfigSettings::interfaceNameModes() const { return namesOf<InterfaceNameMode>(); }

QString ConfigSettings::interfaceNameModeText(const QString &mode) const
{
    const AppLocalizations &t = appLocalizations();
    // A name that matches no mode is shown with the text for clear.
    switch (enumFromName<InterfaceNameMode>(mode).value_or(InterfaceNameMode::clear)) {
    case InterfaceNameMode::clear: return t.interfaceNameModeClear();
    case InterfaceNameMode::follow: return t.interfaceNameModeFollow();
    case InterfaceNameMode::custom: return t.interfaceNameModeCustom();
    }
    return mode;
}

ConfigCellBinding *ConfigSettings::binding(const QString &key)
{
    // A key keeps giving the same object until the sources change, so several users of one setting
    // share a binding and its signal.
    if (ConfigCellBinding *existing = m_bindings.value(key))
        return existing;
    ConfigCellBinding *made = makeBinding(key);
    // An unknown key gives null, which is returned but not stored.
    if (made) {
        // The binding is a child of this object and m_bindings points to it, so the engine must
        // not collect it.
        QQmlEngine::setObjectOwnership(made, QQmlEngine::CppOwnership);
        m_bindings.insert(key, made);
    }
    return made;
}

ConfigCellBinding *ConfigSettings::makeBinding(const QString &key)
{
    using P = PatchClashConfig;
    using N = NetworkProps;
    // These are references into m_sources, valid during this call; the lambdas made below copy the
    // shared pointers they need. Keys are compared in turn, and the first match returns.
    const auto &patch = m_sources->patchClashConfig;
    const auto &network = m_sources->networkSetting;
    const auto &vpn = m_sources->vpnSetting;

    // ---- PatchClashConfig ----
    if (key == QLatin1String("globalUa"))
        return fieldBinding<P>(
            patch, [](const P &p) { return QVariant(p.globalUa.value_or(QString())); },
            [](P &p, const QVariant &v) {
                // Empty text is stored as no value, and no value is read as empty text, so the
                // page cannot tell the two apart.
                const QString text = v.toString();
                p.globalUa = text.isEmpty() ? std::nullopt : std::optional<QString>(text);
                return true;
            },
            this);
    if (key == QLatin1String("keepAliveInterval"))
        return fieldBinding<P>(
            patch, [](const P &p) { return QVariant(p.keepAliveInterval); },
            [](P &p, const QVariant &v) {
                // Text that is not a whole number within int is refused, and the former interval
                // stays.
                const std::optional<int> value = configrules::parseKeepAlive(v.toString());
                if (!value)
                    return false;
                p.keepAliveInterval = *value;
                return true;
            },
            this);
    // Read-only, because a port must be checked against the other four; changes go through
    // submitPorts() or resetPorts().
    if (key == QLatin1String("mixedPort"))
        return fieldBinding<P>(patch, [](const P &p) { return QVariant(p.mixedPort); }, nullptr, this);
    if (key == QLatin1String("hosts"))
        return fieldBinding<P>(
            patch, [](const P &p) { return QVariant(entriesOf(p.hosts)); },
            [](P &p, const QVariant &v) {
                // The whole map is replaced, so a host missing from the written list is removed.
                p.hosts = mapOf(v);
                return true;
            },
            this);
    if (key == QLatin1String("ipv6"))
        return boolField(patch, &P::ipv6, this);
    if (key == QLatin1String("allowLan"))
        return boolField(patch, &P::allowLan, this);
    if (key == QLatin1String("unifiedDelay"))
        return boolField(patch, &P::unifiedDelay, this);
    if (key == QLatin1String("tcpConcurrent"))
        return boolField(patch, &P::tcpConcurrent, this);
    // A switch over an enumeration: only always reads as on, and writing false stores off,
    // whatever the mode was before.
    if (key == QLatin1String("findProcess"))
        return fieldBinding<P>(
            patch, [](const P &p) { return QVariant(configrules::findProcessOn(p.findProcessMode)); },
            [](P &p, const QVariant &v) {
                p.findProcessMode = configrules::findProcessFor(v.toBool());
                return true;
            },
            this);
    if (key == QLatin1String("geodataLowMemory"))
        return fieldBinding<P>(
            patch, [](const P &p) { return QVariant(configrules::geodataLowMemoryOn(p.geodataLoader)); },
            [](P &p, const QVariant &v) {
                // On stores memconservative and off stores standard.
                p.geodataLoader = configrules::geodataLoaderFor(v.toBool());
                return true;
            },
            this);
    if (key == QLatin1String("logLevel"))
        return fieldBinding<P>(
            patch, [](const P &p) { return QVariant(enumName(p.logLevel)); },
            [](P &p, const QVariant &v) {
                // An unknown name returns false, which makes fieldBinding() write nothing. The
                // other enumeration keys follow the same pattern.
                const auto level = enumFromName<LogLevel>(v.toString());
                if (level)
                    p.logLevel = *level;
                return level.has_value();
            },
            this);
    if (key == QLatin1String("tun"))
        return fieldBinding<P>(
            patch, [](const P &p) { return QVariant(p.tun.enable); },
            [](P &p, const QVariant &v) {
                // Only the enable flag of the nested record changes; the chosen stack survives
                // switching off and on.
                p.tun.enable = v.toBool();
                return true;
            },
            this);
    if (key == QLatin1String("tunStack"))
        return fieldBinding<P>(
            patch, [](const P &p) { return QVariant(enumName(p.tun.stack)); },
            [](P &p, const QVariant &v) {
                const auto stack = enumFromName<TunStack>(v.toString());
                if (stack)
                    p.tun.stack = *stack;
                return stack.has_value();
            },
            this);
    if (key == QLatin1String("interfaceNameMode"))
        return fieldBinding<P>(
            patch, [](const P &p) { return QVariant(enumName(p.interfaceNameMode)); },
            [](P &p, const QVariant &v) {
                const auto mode = enumFromName<InterfaceNameMode>(v.toString());
                if (mode)
                    p.interfaceNameMode = *mode;
                return mode.has_value();
            },
            this);
    // A flag derived from the field behind interfaceNameMode. It signals only when the mode enters
    // or leaves custom: going from clear to follow leaves it false and is not reported.
    if (key == QLatin1String("interfaceNameCustom"))
        return fieldBinding<P>(
            patch, [](const P &p) { return QVariant(p.interfaceNameMode == InterfaceNameMode::custom); }, nullptr, this);
    if (key == QLatin1String("interfaceName")) {
        auto *b = fieldBinding<P>(
            patch, [](const P &p) { return QVariant(p.interfaceName); },
            [](P &p, const QVariant &v) {
                p.interfaceName = configrules::normaliseInterfaceName(v.toString());
                return true;
            },
            this);
        // The binding receives the same rule that the setter applies, so the two have to be
        // changed together.
        b->setNormaliser([](const QString &text) { return configrules::normaliseInterfaceName(text); });
        return b;
    }

    // ---- PatchClashConfig.dns ----
    if (key.startsWith(QLatin1String("dns.fallbackFilter."))) {
        using F = FallbackFilter;
        // "dns.fallbackFilter.geosite" leaves "geosite". This block must stay ahead of the one for
        // "dns.", which would also match these keys and return null for them.
        const QString field = key.mid(int(qstrlen("dns.fallbackFilter.")));
        if (field == QLatin1String("geoip"))
            return fieldBinding<P>(
                patch, [](const P &p) { return QVariant(p.dns.fallbackFilter.geoip); },
                [](P &p, const QVariant &v) {
                    p.dns.fallbackFilter.geoip = v.toBool();
                    return true;
                },
                this);
        if (field == QLatin1String("geoipCode"))
            return fieldBinding<P>(
                patch, [](const P &p) { return QVariant(p.dns.fallbackFilter.geoipCode); },
                [](P &p, const QVariant &v) {
                    p.dns.fallbackFilter.geoipCode = v.toString();
                    return true;
                },
                this);
        // The three list fields differ only in their member, so the name is mapped to a member
        // pointer; null marks an unknown name.
        QStringList F::*member = field == QLatin1String("geosite") ? &F::geosite
                                 : field == QLatin1String("ipcidr") ? &F::ipcidr
                                 : field == QLatin1String("domain") ? &F::domain
                                                                    : nullptr;
        if (!member)
            return nullptr;
        return listField<P>(patch, [member](P &p) -> QStringList & { return p.dns.fallbackFilter.*member; }, this);
    }
    if (key.startsWith(QLatin1String("dns."))) {
        using D = Dns;
        // Cuts off the four characters of "dns.", so "dns.ipv6" becomes "ipv6" and reaches the
        // field of Dns, while the plain key "ipv6" was matched above for the patch record.
        const QString field = key.mid(4);
        // Each row ties a key name to its member, so a further bool field of Dns needs only a row
        // here. The two tables below do the same for texts and lists.
        const std::pair<const char *, bool D::*> toggles[] = {
            {"enable", &D::enable},         {"useHosts", &D::useHosts}, {"useSystemHosts", &D::useSystemHosts},
            {"ipv6", &D::ipv6},             {"respectRules", &D::respectRules},
            {"preferH3", &D::preferH3},
        };
        // The member pointer is copied out of the row and captured by value, because the lambdas
        // outlive this local table.
        for (const auto &toggle : toggles)
            if (bool D::*member = toggle.second; field == QLatin1String(toggle.first))
                return fieldBinding<P>(
                    patch, [member](const P &p) { return QVariant(p.dns.*member); },
                    [member](P &p, const QVariant &v) {
                        p.dns.*member = v.toBool();
                        return true;
                    },
                    this);
        const std::pair<const char *, QString D::*> texts[] = {{"listen", &D::listen}, {"fakeIpRange", &D::fakeIpRange}};
        for (const auto &text : texts)
            if (QString D::*member = text.second; field == QLatin1String(text.first))
                return fieldBinding<P>(
                    patch, [member](const P &p) { return QVariant(p.dns.*member); },
                    [member](P &p, const QVariant &v) {
                        // Stored exactly as given, without trimming or checking.
                        p.dns.*member = v.toString();
                        return true;
                    },
                    this);
        const std::pair<const char *, QStringList D::*> lists[] = {
            {"fakeIpFilter", &D::fakeIpFilter}, {"defaultNameserver", &D::defaultNameserver},
            {"nameserver", &D::nameserver},     {"fallback", &D::fallback},
            {"proxyServerNameserver", &D::proxyServerNameserver},
        };
        for (const auto &list : lists)
            if (QStringList D::*member = list.second; field == QLatin1String(list.first))
                return listField<P>(patch, [member](P &p) -> QStringList & { return p.dns.*member; }, this);
        if (field == QLatin1String("enhancedMode"))
            return fieldBinding<P>(
                patch, [](const P &p) { return QVariant(enumName(p.dns.enhancedMode)); },
                [](P &p, const QVariant &v) {
                    // Works like logLevel: a name that is no DnsMode leaves the record alone.
                    const auto mode = enumFromName<DnsMode>(v.toString());
                    if (mode)
                        p.dns.enhancedMode = *mode;
                    return mode.has_value();
                },
                this);
        if (field == QLatin1String("nameserverPolicy"))
            return fieldBinding<P>(
                patch, [](const P &p) { return QVariant(entriesOf(p.dns.nameserverPolicy)); },
                [](P &p, const QVariant &v) {
                    // As with hosts, the written list replaces the whole map.
                    p.dns.nameserverPolicy = mapOf(v);
                    return true;
                },
                this);
        // An unknown "dns." key stops here and is not compared with the keys below.
        return nullptr;
    }

    // ---- AppSettingProps ----
    if (key == QLatin1String("testUrl"))
        return fieldBinding<AppSettingProps>(
            m_sources->appSetting, [](const AppSettingProps &a) { return QVariant(a.testUrl); },
            [](AppSettingProps &a, const QVariant &v) {
                // Stored as given; the address check is a separate step,
                // configrules::testUrlError().
                a.testUrl = v.toString();
                return true;
            },
            this);

    // ---- NetworkProps ----
    if (key == QLatin1String("systemProxy"))
        return boolField(network, &N::systemProxy, this);
    if (key == QLatin1String("proxyGuard"))
        return boolField(network, &N::enableProxyGuard, this);
    if (key == QLatin1String("autoSetSystemDns"))
        return boolField(network, &N::autoSetSystemDns, this);
    if (key == QLatin1String("appendSystemDns"))
        return boolField(network, &N::appendSystemDns, this);
    if (key == QLatin1String("proxyGuardDuration"))
        return fieldBinding<N>(
            network, [](const N &n) { return QVariant(n.proxyGuardDuration); },
            [](N &n, const QVariant &v) {
                // Numbers are clamped, not refused: "2" stores 5 and "900" stores 600. Only text
                // that is not a whole number leaves the old value.
                const std::optional<int> value = configrules::guardIntervalValue(v.toString());
                if (value)
                    n.proxyGuardDuration = *value;
                return value.has_value();
            },
            this);
    if (key == QLatin1String("bypassDomain"))
        return listField<N>(network, [](N &n) -> QStringList & { return n.bypassDomain; }, this);
    if (key == QLatin1String("authentication"))
        return fieldBinding<N>(
            network, [](const N &n) { return QVariant(n.authentication.enable); },
            [secret = m_sources->secret](N &n, const QVariant &v) {
                // The flag and any newly drawn user name and password enter the record in one
                // update, so watchers never see the switch on with the name still to come. The
                // secret source was copied when the binding was made.
                n.authentication = configrules::switchAuthentication(n.authentication, v.toBool(), secret);
                return true;
            },
            this);
    // Both keys share one binding shape; account selects the field, and the matching function
    // cleans the text.
    if (key == QLatin1String("account") || key == QLatin1String("password")) {
        const bool account = key == QLatin1String("account");
        auto normalise = account ? &configrules::normaliseAccount : &configrules::normalisePassword;
        auto *b = fieldBinding<N>(
            network,
            [account](const N &n) { return QVariant(account ? n.authentication.username : n.authentication.password); },
            [account, normalise](N &n, const QVariant &v) {
                const QString text = normalise(v.toString());
                // Tested after cleaning, so an account of ":" counts as empty too. Refusing it
                // keeps the former value, and credentials cannot be blanked through these keys.
                if (text.isEmpty())
                    return false;
                (account ? n.authentication.username : n.authentication.password) = text;
                return true;
            },
            this);
        // The setter's own cleaning rule again, captured as a plain function pointer.
        b->setNormaliser([normalise](const QString &text) { return normalise(text); });
        return b;
    }

    // ---- VpnProps ----
    if (key == QLatin1String("vpn"))
        return boolField(vpn, &VpnProps::enable, this);
    // Carries the "vpn" prefix because "systemProxy" already names the field of the network
    // record.
    if (key == QLatin1String("vpnSystemProxy"))
        return boolField(vpn, &VpnProps::systemProxy, this);

    // ---- single cells ----
    if (key == QLatin1String("overrideDns")) {
        auto cell = m_sources->overrideDns;
        auto reader = [cell]() { return QVariant(cell->value()); };
        // The cell holds a bare bool, so there is no record to copy and the value is set directly.
        auto writer = [cell](const QVariant &v) { cell->set(v.toBool()); };
        auto *b = new ConfigCellBinding(reader, writer, this);
        cells::watchWhileAlive(b, cell, [b]() { emit b->valueChanged(); });
        return b;
    }
    if (key == QLatin1String("campus")) {
        auto cell = m_sources->campusEnabled;
        // The empty writer makes this key read-only: a write is accepted and has no effect.
        auto *b = new ConfigCellBinding([cell]() { return QVariant(cell->value()); }, [](const QVariant &) {}, this);
        cells::watchWhileAlive(b, cell, [b]() { emit b->valueChanged(); });
        return b;
    }
    if (key == QLatin1String("remoteTestUrlSet"))
        return fieldBinding<std::optional<RemoteConfig>>(
            m_sources->remoteConfig,
            [](const std::optional<RemoteConfig> &r) { return QVariant(r && !r->testUrl.trimmed().isEmpty()); }, nullptr,
            this);
    // Read-only like campus; a page that edits the address writes the testUrl key instead.
    if (key == QLatin1String("effectiveTestUrl")) {
        auto cell = m_sources->effectiveTestUrl;
        auto *b = new ConfigCellBinding([cell]() { return QVariant(cell->value()); }, [](const QVariant &) {}, this);
        cells::watchWhileAlive(b, cell, [b]() { emit b->valueChanged(); });
        return b;
    }
    return nullptr;
}

// Goes through the binding so that switching on also draws missing credentials. It relies on
// makeBinding() knowing this key, since the result is used directly.
void ConfigSettings::setAuthentication(bool on) { binding(QStringLiteral("authentication"))->write(QVariant(on)); }

QStringList ConfigSettings::portTexts() const
{
    const PatchClashConfig &p = m_sources->patchClashConfig->value();
    // The order must match configrules::portLabels() and withPorts(), because the form identifies
    // a port by its index alone.
    return {QString::number(p.mixedPort), QString::number(p.port), QString::number(p.socksPort),
            QString::number(p.redirPort), QString::number(p.tproxyPort)};
}

QString ConfigSettings::validatePort(int index, const QStringList &texts) const
{
    return configrules::validatePort(index, texts);
}

bool ConfigSettings::submitPorts(const QStringList &texts)
{
    // All five texts are checked before anything is written, so one bad field leaves every port
    // unchanged.
    const auto ports = configrules::parsePorts(texts);
    if (!ports)
        return false;
    // The ports are laid over the record as it stands at the moment of the update, so other
    // settings changed while the form was open are kept.
    m_sources->patchClashConfig->update([&](const PatchClashConfig &p) { return configrules::withPorts(p, *ports); });
    return true;
}

void ConfigSettings::resetPorts()
{
    // Replaces the five ports only: the mixed port returns to its default, the other four become
    // 0, and the rest of the record is carried over.
    m_sources->patchClashConfig->update([](const PatchClashConfig &p) { return configrules::withDefaultPorts(p); });
}

void ConfigSettings::resetDns()
{
    // Works from the cell's current record, like the port actions, and leaves the choice of the
    // new values to PatchClashConfigExt.
    m_sources->patchClashConfig->update([](const PatchClashConfig &p) { return PatchClashConfigExt::resetDns(p); });
}
