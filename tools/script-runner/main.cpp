// dravikScript: evaluates one override script and exits.
//
//   dravikScript [--memory-limit-mb N]
//
// Standard input: the script's length in bytes (decimal) and a newline, the
// script (UTF-8), then the configuration as JSON text up to the end.
// Standard output: "ok\n" and the JSON text main returned, or "error\n" and
// the error text. Exit status 0 in both cases; 3 when memory ran out. The
// address space is limited to N MiB before the engine starts, so a script
// that allocates without end fails here instead of in the app. The process
// dies with its parent.

#include <QCoreApplication>
#include <QFile>
#include <QJSEngine>
#include <QStringList>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include <sys/prctl.h>
#include <sys/resource.h>
#include <signal.h>
#include <unistd.h>

namespace {

constexpr int kOutOfMemoryExit = 3;
constexpr int kUsageExit = 2;

// AddressSanitizer reserves terabytes of shadow memory up front: an
// address-space limit cannot apply to a sanitized build.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kCanLimitAddressSpace = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kCanLimitAddressSpace = false;
#else
constexpr bool kCanLimitAddressSpace = true;
#endif
#else
constexpr bool kCanLimitAddressSpace = true;
#endif

[[noreturn]] void outOfMemory()
{
    static const char message[] = "error\nout of memory\n";
    [[maybe_unused]] const ssize_t written = ::write(STDOUT_FILENO, message, sizeof message - 1);
    ::_exit(kOutOfMemoryExit);
}

QString errorText(const QJSValue &error)
{
    QString text = error.toString();
    if (error.isObject()) {
        const QJSValue line = error.property(QStringLiteral("lineNumber"));
        if (line.isNumber())
            text += QStringLiteral(" (line ") + QString::number(line.toInt()) + QLatin1Char(')');
    }
    return text;
}

struct Outcome {
    bool ok = false;
    QString text;
};

Outcome runScript(const QString &script, const QString &configJson)
{
    QJSEngine engine;
    // A top-level "const main" is no property of the global object, so the
    // script's own completion value is asked for it.
    QStringList trace;
    const QJSValue main = engine.evaluate(script + QStringLiteral("\n;main"), QStringLiteral("override.js"), 1, &trace);
    if (main.isError())
        return {false, errorText(main)};
    if (!trace.isEmpty()) // a thrown value that is no Error object
        return {false, main.toString()};
    if (!main.isCallable())
        return {false, QStringLiteral("script does not define a main function")};

    // main runs inside a JavaScript try block, so a thrown value of any kind
    // comes back as a failure.
    static const QString harness = QStringLiteral(R"((function (main, configJson) {
  try {
    const result = main(JSON.parse(configJson));
    if (result !== null && typeof result === 'object' && typeof result.then === 'function')
      return { ok: false, error: 'main returned a promise; return the configuration itself' };
    const text = JSON.stringify(result);
    return { ok: true, text: text === undefined ? 'null' : text };
  } catch (e) {
    let message = String(e);
    if (e !== null && typeof e === 'object' && typeof e.lineNumber === 'number')
      message += ' (line ' + e.lineNumber + ')';
    return { ok: false, error: message };
  }
}))");
    const QJSValue call = engine.evaluate(harness);
    const QJSValue out = call.call({main, QJSValue(configJson)});
    if (out.isError() || !out.isObject())
        return {false, errorText(out)};
    if (!out.property(QStringLiteral("ok")).toBool())
        return {false, out.property(QStringLiteral("error")).toString()};
    return {true, out.property(QStringLiteral("text")).toString()};
}

bool limitMemory(long long megabytes)
{
    if (megabytes <= 0 || !kCanLimitAddressSpace)
        return true;
    const rlim_t bytes = rlim_t(megabytes) * 1024 * 1024;
    const rlimit limit{bytes, bytes};
    return ::setrlimit(RLIMIT_AS, &limit) == 0;
}

} // namespace

int main(int argc, char **argv)
{
    // Never outlive the app that asked (it may be killed mid-evaluation).
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);

    long long memoryMb = 0;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--memory-limit-mb") == 0 && i + 1 < argc) {
            memoryMb = std::atoll(argv[++i]);
        } else {
            std::fprintf(stderr, "usage: %s [--memory-limit-mb N]\n", argv[0]);
            return kUsageExit;
        }
    }

    QCoreApplication app(argc, argv);
    QFile input;
    if (!input.open(stdin, QIODevice::ReadOnly))
        return kUsageExit;
    const QByteArray bytes = input.readAll();
    const qsizetype newline = bytes.indexOf('\n');
    bool ok = false;
    const qsizetype scriptLength = newline < 0 ? -1 : bytes.left(newline).toLongLong(&ok);
    if (!ok || scriptLength < 0 || newline + 1 + scriptLength > bytes.size()) {
        std::fputs("error\nscript runner received malformed input\n", stdout);
        return 0;
    }
    const QString script = QString::fromUtf8(bytes.constData() + newline + 1, scriptLength);
    const QString config = QString::fromUtf8(bytes.constData() + newline + 1 + scriptLength, bytes.size() - newline - 1 - scriptLength);

    // The limit is set once the input is in, before the engine allocates.
    std::set_new_handler(outOfMemory);
    if (!limitMemory(memoryMb)) {
        std::fputs("error\ncould not limit the script's memory\n", stdout);
        return 0;
    }

    const Outcome outcome = runScript(script, config);
    QFile output;
    if (!output.open(stdout, QIODevice::WriteOnly))
        return kUsageExit;
    output.write(outcome.ok ? "ok\n" : "error\n");
    output.write(outcome.text.toUtf8());
    output.flush();
    // Leave at once: tearing down a large heap only costs time.
    ::_exit(0);
}
