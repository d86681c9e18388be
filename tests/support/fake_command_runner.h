#pragma once
// Records every host command and answers from a script of results.
// Installs itself as the process runner for its lifetime.

#include "foundation/host_command_runner.h"

#include <QList>
#include <QPair>

#include <functional>

class FakeCommandRunner final : public HostCommandRunner {
public:
    using Handler = std::function<CommandResult(const QString &program, const QStringList &arguments)>;

    FakeCommandRunner();
    ~FakeCommandRunner() override;

    QCoro::Task<CommandResult> run(QString program, QStringList arguments) override;

    // Answers every call; the default answers exit 0 with no output.
    void setHandler(Handler handler) { m_handler = std::move(handler); }
    // Each call as "program arg1 arg2 ...".
    QStringList commandLines() const;
    QList<QPair<QString, QStringList>> calls;

    static CommandResult success(const QByteArray &out = {});
    static CommandResult failure(int exitCode = 1, const QByteArray &err = {});

private:
    Handler m_handler;
};
