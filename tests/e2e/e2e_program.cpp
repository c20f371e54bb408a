/*
 * Runs one stage as a child process in a home of its own and judges it by its output and exit
 * code. E2eHome supplies the folders and environment, and E2eProgram starts the child in its
 * constructor. Everything the child prints is gathered by drain into m_output, which the report
 * lookups and failure then search, so they drain before reading it.
 */
#include "e2e_program.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>
#include <cstdio>

E2eHome::E2eHome()
{
    QDir().mkpath(path(QStringLiteral("home")));
}

QString E2eHome::path(const QString& relative) const
{
    return relative.isEmpty() ? m_dir.path() : m_dir.filePath(relative);
}

QProcessEnvironment E2eHome::environment(const QProcessEnvironment& extra) const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), path(QStringLiteral("home")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), path(QStringLiteral("home/.config")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), path(QStringLiteral("home/.local/share")));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), path(QStringLiteral("home/.cache")));
    env.insert(QStringLiteral("MIRT_CONFIG_DIR"), path(QStringLiteral("config")));
    env.insert(QStringLiteral("MIRT_DOCUMENTS_ROOT"), documentsRoot());
    // The extra values go in last, so a scenario can override any of the settings above.
    for (const QString& key : extra.keys())
        env.insert(key, extra.value(key));
    return env;
}

E2eProgram::E2eProgram(const E2eHome& home, const QString& stage, const QStringList& arguments,
                       const QProcessEnvironment& extra)
{
    m_process.setProcessEnvironment(home.environment(extra));
    m_process.setWorkingDirectory(home.path());
    // An unknown stage reports its E2E-FAIL on stderr; with the channels merged, failure finds
    // that line as well.
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    // The test executable starts itself again: main sees "--stage" as the first argument and runs
    // the stage instead of the scenarios.
    QStringList command{QCoreApplication::applicationFilePath(), QStringLiteral("--stage"), stage};
    command += arguments;
    // MIRT_E2E_WRAP="gdb -batch -ex run -ex bt --args" runs each stage under a debugger.
    const QStringList wrap =
        qEnvironmentVariable("MIRT_E2E_WRAP").split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // Without a wrapper the first element is this executable; with one it is the wrapper's
    // program, and the executable becomes one of its arguments.
    command = wrap + command;
    m_process.start(command.first(), command.mid(1));
}

E2eProgram::~E2eProgram()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(10000);
    }
}

void E2eProgram::drain()
{
    m_output += m_process.readAll();
}

bool E2eProgram::waitForReport(const QString& key, int timeoutMs)
{
    // The space at the end keeps the key "note" from matching a report for "noteId".
    const QByteArray marker = "E2E-REPORT " + key.toUtf8() + ' ';
    (void)QTest::qWaitFor(
        [&] {
            drain();
            // A stage that has ended will report nothing more, so the wait stops early instead of
            // using up its timeout.
            return m_output.contains(marker) || m_process.state() == QProcess::NotRunning;
        },
        timeoutMs);
    drain();
    return m_output.contains(marker);
}

QJsonValue E2eProgram::reported(const QString& key)
{
    drain();
    const QByteArray marker = "E2E-REPORT " + key.toUtf8() + ' ';
    // The last match wins, so a key reported twice gives its newer value.
    const qsizetype at = m_output.lastIndexOf(marker);
    if (at < 0)
        return QJsonValue::Undefined;
    const qsizetype start = at + marker.size();
    const qsizetype end = m_output.indexOf('\n', start);
    // QJsonDocument parses only an object or array at the top level, so a bare value such as 5 is
    // wrapped as [5] and taken out again.
    const QByteArray json = "[" + m_output.mid(start, end < 0 ? -1 : end - start) + "]";
    return QJsonDocument::fromJson(json).array().first();
}

void E2eProgram::killHard()
{
    m_process.kill();
    m_process.waitForFinished(10000);
    drain();
}

bool E2eProgram::finish(int timeoutMs)
{
    if (!m_process.waitForFinished(timeoutMs)) {
        m_process.kill();
        m_process.waitForFinished(10000);
        drain();
        m_output += "\n[the stage did not end in time]\n";
        return false;
    }
    drain();
    // A stage exits with 0 only after it passed; a failed one returns 1 and an unknown name 2.
    return m_process.exitStatus() == QProcess::NormalExit && m_process.exitCode() == 0;
}

QByteArray E2eProgram::output()
{
    drain();
    return m_output;
}

QByteArray E2eProgram::failure()
{
    drain();
    std::fprintf(stderr, "---- stage output ----\n%s\n---- end of stage output ----\n",
                 m_output.constData());
    const qsizetype at = m_output.lastIndexOf("E2E-FAIL ");
    if (at >= 0)
        return m_output.mid(at, m_output.indexOf('\n', at) - at);
    return QByteArray("the stage ended without a verdict (exit ") +
           QByteArray::number(m_process.exitCode()) + ", " +
           (m_process.exitStatus() == QProcess::CrashExit ? "crashed" : "normal") + ")";
}

bool E2eProgram::finishServing(int timeoutMs)
{
    // Unlike waitForFinished, this wait keeps the event loop of the test process turning, so
    // objects living here can go on answering the child while it runs.
    const bool ended = QTest::qWaitFor(
        [&] {
            drain();
            return m_process.state() == QProcess::NotRunning;
        },
        timeoutMs);
    if (!ended)
        return finish(0);
    drain();
    return m_process.exitStatus() == QProcess::NormalExit && m_process.exitCode() == 0;
}
