/*
 * Starts programs with the environment and file mask meant for the user instead of this process's
 * own. The environment is copied once, and userEnvironment reconciles the present one with that
 * copy for both ways of starting: prepare sets up a QProcess the caller manages, while
 * startDetached forks twice and execs by hand. A pipe carries the exec error back, so
 * startDetached can report a failure although the program is not its child.
 */
#include "platform/user_launcher.h"

#include "platform/file_modes.h"
#include "platform/logging.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace mirt::platform {

MIRT_LOGGING_CATEGORY(lcUserLauncher, "mirt.platform.user_launcher")

namespace {

std::once_flag g_environmentRemembered;
// Set only after the copy is complete and never cleared, so a thread that sees true may read the
// remembered environment without a lock.
std::atomic<bool> g_haveUserEnvironment{false};

QProcessEnvironment& givenEnvironment()
{
    static QProcessEnvironment environment;
    return environment;
}

// A NULL-terminated array of pointers into `strings`, which must outlive it.
std::vector<char*> pointersTo(std::vector<QByteArray>& strings)
{
    std::vector<char*> pointers;
    pointers.reserve(strings.size() + 1);
    for (QByteArray& text : strings) {
        pointers.push_back(text.data());
    }
    pointers.push_back(nullptr);
    return pointers;
}

} // namespace

void UserLauncher::rememberUserEnvironment()
{
    std::call_once(g_environmentRemembered, [] {
        givenEnvironment() = QProcessEnvironment::systemEnvironment();
        g_haveUserEnvironment = true;
    });
}

QProcessEnvironment UserLauncher::userEnvironment()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (!g_haveUserEnvironment) {
        return environment;
    }
    const QProcessEnvironment& given = givenEnvironment();
    // keys() returns a separate list, so entries can be removed inside the loop. Only names
    // present now are visited, which is why a variable taken away does not return: given A=1 and
    // B=2, and present A=5 and C=3, the result is A=1.
    for (const QString& name : environment.keys()) {
        if (!given.contains(name)) {
            environment.remove(name);
        } else if (environment.value(name) != given.value(name)) {
            environment.insert(name, given.value(name));
        }
    }
    return environment;
}

void UserLauncher::prepare(QProcess& process)
{
    process.setProcessEnvironment(userEnvironment());
    const mode_t mask = FileModes::userMask();
    // The modifier runs in the child between fork and exec, so this process's own mask is
    // untouched.
    process.setChildProcessModifier([mask] { ::umask(mask); });
}

bool UserLauncher::startDetached(const QString& program, const QStringList& arguments)
{
    // QProcess::startDetached runs no child modifier in Qt 6.4, so the mask could not be set;
    // the fork is done here. Everything the child needs is made before it: after a fork in a
    // threaded program only async-signal-safe calls are allowed.
    std::vector<QByteArray> argumentTexts{QFile::encodeName(program)};
    for (const QString& argument : arguments) {
        argumentTexts.push_back(QFile::encodeName(argument));
    }
    std::vector<QByteArray> environmentTexts;
    for (const QString& entry : userEnvironment().toStringList()) {
        environmentTexts.push_back(entry.toLocal8Bit());
    }
    const std::vector<char*> argv = pointersTo(argumentTexts);
    const std::vector<char*> envp = pointersTo(environmentTexts);
    const mode_t mask = FileModes::userMask();

    // The exec's errno comes back through this pipe; a successful exec closes it empty.
    int report[2];
    // The flag is set as the pipe is created, so a program started by another thread at that
    // moment cannot inherit the write end and hold it open.
    if (::pipe2(report, O_CLOEXEC) != 0) {
        qCWarning(lcUserLauncher) << "Could not start" << program << std::strerror(errno);
        return false;
    }
    const pid_t child = ::fork();
    if (child == 0) {
        // The grandchild runs the program: nobody's child here, it outlives this process and
        // leaves no zombie behind.
        const pid_t runner = ::fork();
        // The middle process leaves at once, its exit code telling only whether the second fork
        // worked. _exit skips the exit handlers and buffered output copied from the parent.
        if (runner != 0) {
            ::_exit(runner < 0 ? 1 : 0);
        }
        ::setsid();
        ::umask(mask);
        // Blocked and ignored signals survive an exec, so the mask is emptied and SIGPIPE put back
        // to its default; otherwise the program would inherit this process's choices.
        sigset_t none;
        ::sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        struct sigaction usual {};
        usual.sa_handler = SIG_DFL;
        ::sigaction(SIGPIPE, &usual, nullptr);
        const int nothing = ::open("/dev/null", O_RDONLY);
        // A result of 0 means standard input was closed and /dev/null has already taken its place;
        // -1 leaves the input as it was.
        if (nothing > STDIN_FILENO) {
            ::dup2(nothing, STDIN_FILENO);
            ::close(nothing);
        }
        // Descriptors of this process not marked close-on-exec stay out of the program.
        ::close_range(STDERR_FILENO + 1, ~0U, CLOSE_RANGE_CLOEXEC);
        ::execve(argv[0], argv.data(), envp.data());
        // Reached only when execve failed, since a successful one does not return. errno is saved
        // before write can change it.
        const int error = errno;
        [[maybe_unused]] const ssize_t written = ::write(report[1], &error, sizeof error);
        ::_exit(127);
    }
    ::close(report[1]);
    if (child < 0) {
        const int error = errno;
        ::close(report[0]);
        qCWarning(lcUserLauncher) << "Could not start" << program << std::strerror(error);
        return false;
    }
    int status = 0;
    // Collects the middle process, which exits right after its fork, so this does not wait for the
    // program itself. An interrupting signal only restarts the wait.
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    int error = 0;
    ssize_t got = 0;
    // The read ends with 0 bytes once every write end is closed, which is why the parent closed
    // its own above; with that one open it would block forever after a successful exec.
    do {
        got = ::read(report[0], &error, sizeof error);
    } while (got < 0 && errno == EINTR);
    ::close(report[0]);
    if (WIFEXITED(status) && WEXITSTATUS(status) != 0) {
        qCWarning(lcUserLauncher) << "Could not start" << program << "(fork failed)";
        return false;
    }
    // A write this small to a pipe is atomic, so the error number arrives whole or not at all.
    if (got == sizeof error) {
        qCWarning(lcUserLauncher) << "Could not start" << program << std::strerror(error);
        return false;
    }
    return true;
}

bool UserLauncher::openWithDesktop(const QUrl& address)
{
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty()) {
        qCWarning(lcUserLauncher) << "No xdg-open to open" << address.toDisplayString();
        return false;
    }
    // A local file is passed as a plain path and anything else fully encoded: a space stays a
    // space in the path but becomes %20 in a web address.
    return startDetached(opener, {address.isLocalFile() ? address.toLocalFile()
                                                        : address.toString(QUrl::FullyEncoded)});
}

} // namespace mirt::platform
