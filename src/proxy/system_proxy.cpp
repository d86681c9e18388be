/*
 * Points the macOS system proxy at a local port and clears it again by running networksetup for
 * each network service. The command lists are built as plain data, and a runner then executes them
 * one at a time and reports whether they succeeded. Starting and stopping both ask for the service
 * names first, so without a list neither can succeed.
 */
#include "proxy/system_proxy.h"

#include "foundation/host_command_runner.h"

namespace sysproxy {

namespace {

ProxyCommand networksetup(QStringList arguments) { return ProxyCommand{kNetworksetup, std::move(arguments)}; }

} // namespace

// The order matters: addresses and bypass list are written before the three proxies are switched
// on, so none is enabled with an old address. One service takes seven commands.
QList<ProxyCommand> MacosProxyCommands::buildStart(const QString &service, int port, const QStringList &bypass)
{
    const QString host = QStringLiteral("127.0.0.1");
    const QString p = QString::number(port);
    return {
        networksetup({QStringLiteral("-setwebproxy"), service, host, p}),
        networksetup({QStringLiteral("-setsecurewebproxy"), service, host, p}),
        networksetup({QStringLiteral("-setsocksfirewallproxy"), service, host, p}),
        buildProxyBypass(service, bypass),
        networksetup({QStringLiteral("-setwebproxystate"), service, QStringLiteral("on")}),
        networksetup({QStringLiteral("-setsecurewebproxystate"), service, QStringLiteral("on")}),
        networksetup({QStringLiteral("-setsocksfirewallproxystate"), service, QStringLiteral("on")}),
    };
}

// Also switches off the automatic proxy configuration, which buildStart does not touch, and
// empties the bypass list.
QList<ProxyCommand> MacosProxyCommands::buildStop(const QString &service)
{
    const QString off = QStringLiteral("off");
    return {
        networksetup({QStringLiteral("-setautoproxystate"), service, off}),
        networksetup({QStringLiteral("-setwebproxystate"), service, off}),
        networksetup({QStringLiteral("-setsecurewebproxystate"), service, off}),
        networksetup({QStringLiteral("-setsocksfirewallproxystate"), service, off}),
        networksetup({QStringLiteral("-setproxybypassdomains"), service, QStringLiteral("Empty")}),
    };
}

ProxyCommand MacosProxyCommands::buildProxyBypass(const QString &service, const QStringList &bypass)
{
    QStringList args{QStringLiteral("-setproxybypassdomains"), service};
    // networksetup takes the word Empty as a request to clear the list.
    if (bypass.isEmpty())
        args << QStringLiteral("Empty");
    else
        args << bypass;
    return networksetup(args);
}

// Skips the explanatory heading and blank lines. A leading asterisk marks a disabled service:
// "*Wi-Fi" is left out, or becomes "Wi-Fi" when includeDisabled is set.
QStringList MacosProxyCommands::parseNetworkServices(const QString &output, bool includeDisabled)
{
    QStringList services;
    for (const QString &raw : output.split(QLatin1Char('\n'))) {
        QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1String("An asterisk ")))
            continue;
        if (line.startsWith(QLatin1Char('*'))) {
            if (!includeDisabled)
                continue;
            line = line.mid(1).trimmed();
            if (line.isEmpty())
                continue;
        }
        services << line;
    }
    return services;
}

// Runs the commands strictly in order. An empty list counts as failure; with keepGoing the rest
// still run after an error, but the answer stays false.
QCoro::Task<bool> ProxyCommandRunner::run(QList<ProxyCommand> commands, bool keepGoing)
{
    if (commands.isEmpty())
        co_return false;
    bool allOk = true;
    for (const ProxyCommand &command : commands) {
        const CommandResult result = co_await HostCommandRunner::instance().run(command.executable, command.arguments);
        if (!result.ok()) {
            allOk = false;
            if (!keepGoing)
                co_return false;
        }
    }
    co_return allOk;
}

QCoro::Task<QStringList> MacosProxy::networkServices(bool includeDisabled)
{
    const QStringList args{QStringLiteral("-listallnetworkservices")};
    const CommandResult result = co_await HostCommandRunner::instance().run(kNetworksetup, args);
    if (!result.ok())
        co_return QStringList{};
    co_return MacosProxyCommands::parseNetworkServices(result.out(), includeDisabled);
}

QCoro::Task<bool> MacosProxy::start(int port, QStringList bypass)
{
    QList<ProxyCommand> commands;
    const QStringList services = co_await networkServices();
    // Without services the list stays empty, and the runner answers false.
    for (const QString &service : services)
        commands += MacosProxyCommands::buildStart(service, port, bypass);
    co_return co_await m_runner.run(commands);
}

QCoro::Task<ProxyStopResult> MacosProxy::stop()
{
    ProxyStopResult result;
    // Disabled services are included because they may still hold proxy settings from when they
    // were enabled.
    const QStringList services = co_await networkServices(/*includeDisabled=*/true);
    result.ok = !services.isEmpty();
    for (const QString &service : services) {
        // One run for each service, so that a failure can be tied to its name and the remaining
        // services are still cleared.
        QCoro::Task<bool> clearing = m_runner.run(MacosProxyCommands::buildStop(service), /*keepGoing=*/true);
        const bool cleared = co_await std::move(clearing);
        if (!cleared) {
            result.ok = false;
            result.failedServices << service;
        }
    }
    co_return result;
}

QCoro::Task<bool> Proxy::startProxy(int port, QStringList bypass)
{
    // Ports outside 1 to 65535 are refused before any command runs.
    if (port < 1 || port > 65535)
        co_return false;
    co_return co_await m_macos.start(port, std::move(bypass));
}

QCoro::Task<bool> Proxy::stopProxy()
{
    const ProxyStopResult result = co_await m_macos.stop();
    co_return result.ok;
}

QCoro::Task<ProxyStopResult> Proxy::stopProxyDetailed() { co_return co_await m_macos.stop(); }

Proxy &proxy()
{
    static Proxy instance;
    return instance;
}

} // namespace sysproxy
