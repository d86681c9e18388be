#pragma once
// The system proxy commands: builds the "networksetup" command lines that
// point every enabled network service at the core's mixed port, or clear
// them, and runs them one after another.

#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

namespace sysproxy {

inline const QString kNetworksetup = QStringLiteral("/usr/sbin/networksetup");

struct ProxyCommand {
    QString executable;
    QStringList arguments;
    bool operator==(const ProxyCommand &) const = default;
};

struct MacosProxyCommands {
    static QList<ProxyCommand> buildStart(const QString &service, int port, const QStringList &bypass);
    static QList<ProxyCommand> buildStop(const QString &service);
    static ProxyCommand buildProxyBypass(const QString &service, const QStringList &bypass);
    // Service names of "-listallnetworkservices" output, without the heading
    // line and, unless includeDisabled, the disabled ("*") services (with it,
    // their names without the "*").
    static QStringList parseNetworkServices(const QString &output, bool includeDisabled = false);
};

// What a stop gave: ok when every service cleared; the services whose
// commands failed (none named when the services could not be listed).
struct ProxyStopResult {
    bool ok = false;
    QStringList failedServices;
};

class ProxyCommandRunner {
public:
    // Runs the commands in order. The first non-zero exit, or a command that
    // cannot be started, ends the sequence with false, unless keepGoing is
    // set: then every command runs and the result is false when any failed.
    // An empty sequence gives false.
    QCoro::Task<bool> run(QList<ProxyCommand> commands, bool keepGoing = false);
};

class MacosProxy {
public:
    QCoro::Task<bool> start(int port, QStringList bypass);
    // Clears every service, disabled ones too (one disabled while the proxy
    // was on keeps its settings otherwise); a failing service does not stop
    // the others.
    QCoro::Task<ProxyStopResult> stop();
    QCoro::Task<QStringList> networkServices(bool includeDisabled = false);

private:
    ProxyCommandRunner m_runner;
};

class Proxy {
public:
    // False at once for a port outside 1..65535.
    QCoro::Task<bool> startProxy(int port, QStringList bypass);
    QCoro::Task<bool> stopProxy();
    // The same stop, naming the services that failed.
    QCoro::Task<ProxyStopResult> stopProxyDetailed();

private:
    MacosProxy m_macos;
};

Proxy &proxy();

} // namespace sysproxy
