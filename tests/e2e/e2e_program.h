#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// A private home for one scenario: settings, caches and the documents root live under a
// temporary folder, so stages chained on it see one user's machine and never the real one.
class E2eHome final {
public:
    E2eHome();
    [[nodiscard]] bool isValid() const { return m_dir.isValid(); }
    [[nodiscard]] QString path(const QString& relative = {}) const;
    [[nodiscard]] QString documentsRoot() const { return path(QStringLiteral("documents")); }
    // The stage's environment; `extra` replaces single variables (e.g. VESKO_CORE_DIR).
    [[nodiscard]] QProcessEnvironment environment(const QProcessEnvironment& extra = {}) const;

private:
    QTemporaryDir m_dir;
};

// One stage of the real program running in a child process of this test program.
class E2eProgram final {
public:
    E2eProgram(const E2eHome& home, const QString& stage, const QStringList& arguments = {},
               const QProcessEnvironment& extra = {});
    ~E2eProgram();
    E2eProgram(const E2eProgram&) = delete;
    E2eProgram& operator=(const E2eProgram&) = delete;

    // Waits until the stage reported `key`; false when it ended first or time ran out.
    bool waitForReport(const QString& key, int timeoutMs = 60000);
    // The last value reported for `key`, or undefined.
    [[nodiscard]] QJsonValue reported(const QString& key);
    // Ends the program at once, as a crash or a power cut would.
    void killHard();
    // Waits for the end; true when the stage passed (exit code 0).
    bool finish(int timeoutMs = 180000);
    // As finish, but runs this process's event loop meanwhile, so servers of the test program
    // (a loopback catalogue or update feed) answer the stage.
    bool finishServing(int timeoutMs = 180000);
    [[nodiscard]] QByteArray output();
    // Why the stage failed: its "E2E-FAIL" line, or how it ended. Prints the whole output first,
    // since a Qt Test message keeps only its start.
    [[nodiscard]] QByteArray failure();

private:
    void drain();

    QProcess m_process;
    QByteArray m_output;
};

// Runs `stage` to its end on `home` and fails the current Qt test with the stage's output
// unless it passed.
#define E2E_RUN(home, ...)                                                                         \
    do {                                                                                           \
        E2eProgram program_(home, __VA_ARGS__);                                                    \
        const bool passed_ = program_.finish();                                                    \
        QVERIFY2(passed_, program_.failure().constData());                                         \
    } while (false)

// E2E_RUN for a stage that talks to a server of the test program.
#define E2E_RUN_SERVING(home, ...)                                                                 \
    do {                                                                                           \
        E2eProgram program_(home, __VA_ARGS__);                                                    \
        const bool passed_ = program_.finishServing();                                             \
        QVERIFY2(passed_, program_.failure().constData());                                         \
    } while (false)
