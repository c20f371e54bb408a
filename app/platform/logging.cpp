/*
 * Switches the application's log categories on or off through a Qt category filter, and turns
 * failures and call stacks into text. The filter first lets the previously installed one apply its
 * rules, then silences the "mirt." categories while logging is disabled. prepareCategory installs
 * it before a category is constructed, and setEnabled installs it again so that existing
 * categories are re-evaluated.
 */
#include "platform/logging.h"

#include <QStringList>
#include <atomic>
#include <cstdlib>
#include <cxxabi.h>
#include <execinfo.h>
#include <memory>
#include <mutex>

namespace mirt::platform {

namespace {

#ifdef MIRT_DEVELOPMENT_BUILD
constexpr bool kDevelopmentBuild = true;
#else
constexpr bool kDevelopmentBuild = false;
#endif

std::atomic<bool> g_enabled{kDevelopmentBuild};
QLoggingCategory::CategoryFilter g_previousFilter = nullptr;

bool isOwnCategory(const QLoggingCategory* category)
{
    // The five characters include the dot, so "mirt.notes" matches but "mirtnotes" does not.
    return qstrncmp(category->categoryName(), "mirt.", 5) == 0;
}

void applyTo(QLoggingCategory* category)
{
    const bool on = g_enabled.load();
    category->setEnabled(QtDebugMsg, on);
    category->setEnabled(QtInfoMsg, on);
    category->setEnabled(QtWarningMsg, on);
    category->setEnabled(QtCriticalMsg, on);
}

void filter(QLoggingCategory* category)
{
    // Still null during the first install, because Qt runs the new filter over the categories
    // before it returns the old one.
    if (g_previousFilter != nullptr) {
        g_previousFilter(category);
    }
    // Rules (QT_LOGGING_RULES) may narrow our categories further in development builds but
    // never open them in release builds.
    if (isOwnCategory(category) && !g_enabled.load()) {
        applyTo(category);
    }
}

void reinstallFilter()
{
    // Installing a filter re-runs it over every registered category.
    const auto previous = QLoggingCategory::installFilter(&filter);
    // A repeated install returns this same filter; storing it would make filter() call itself
    // without end.
    if (previous != &filter) {
        g_previousFilter = previous;
    }
}

void installFilter()
{
    static std::once_flag once;
    std::call_once(once, reinstallFilter);
}

// "module(mangled+0x1f) [0xaddr]" → "module(demangled+0x1f) [0xaddr]"
QString demangleFrame(const char* frame)
{
    QString text = QString::fromLocal8Bit(frame);
    const auto open = text.indexOf(QLatin1Char('('));
    const auto plus = text.indexOf(QLatin1Char('+'), open);
    // Covers a frame without a bracket, one without a plus sign and one with an empty name, such
    // as "module(+0x1f)".
    if (open < 0 || plus <= open + 1) {
        return text;
    }
    // For "app(_Z3foov+0x1f)" the bracket is at 3 and the plus at 11, so the 7 characters from 4
    // are taken and the result reads "app(foo()+0x1f)".
    const QByteArray mangled = text.mid(open + 1, plus - open - 1).toLocal8Bit();
    int status = 0;
    std::unique_ptr<char, decltype(&std::free)> demangled(
        abi::__cxa_demangle(mangled.constData(), nullptr, nullptr, &status), &std::free);
    // Names that are not mangled C++, such as "main", fail here and keep their original line.
    if (status != 0 || !demangled) {
        return text;
    }
    return text.left(open + 1) + QString::fromLocal8Bit(demangled.get()) + text.mid(plus);
}

} // namespace

Q_LOGGING_CATEGORY(lcKeystrokes, Logging::prepareCategory("mirt.editor.keys"), QtWarningMsg)

const char* Logging::prepareCategory(const char* id)
{
    installFilter();
    return id;
}

void Logging::setEnabled(bool enabled)
{
    installFilter();
    // Stored before the reinstall, since the filter reads this value as it runs over the
    // categories.
    g_enabled.store(enabled);
    reinstallFilter();
}

bool Logging::isEnabled()
{
    return g_enabled.load();
}

bool Logging::isDevelopmentBuild()
{
    return kDevelopmentBuild;
}

QString Logging::captureStackTrace(int skipFrames)
{
    constexpr int kMaxFrames = 64;
    void* frames[kMaxFrames];
    const int count = ::backtrace(frames, kMaxFrames);
    // backtrace_symbols allocates the pointers and strings as one block, so a single free releases
    // them all. It returns null when memory runs out, and the raw addresses are listed instead.
    std::unique_ptr<char*, decltype(&std::free)> symbols(::backtrace_symbols(frames, count),
                                                         &std::free);
    QStringList lines;
    // Frame 0 is this function.
    for (int i = 1 + skipFrames; i < count; ++i) {
        lines << (symbols ? demangleFrame(symbols.get()[i])
                          : QStringLiteral("0x%1").arg(quintptr(frames[i]), 0, 16));
    }
    return lines.join(QLatin1Char('\n'));
}

QString Logging::describe(const std::exception_ptr& failure)
{
    // Rethrowing a null exception_ptr is undefined, so it is answered with an empty text.
    if (!failure) {
        return {};
    }
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("未知错误");
    }
}

QString Logging::formatFailure(const QString& message, const QString& failureText,
                               const QString& stackTrace)
{
    QString head = message;
    if (!failureText.isEmpty()) {
        // The space is added only between two non-empty parts, so an empty message leaves no
        // leading blank.
        head += (head.isEmpty() ? QString() : QStringLiteral(" ")) + failureText;
    }
    return head + QStringLiteral("\n堆栈跟踪: ") + stackTrace;
}

void Logging::logFailure(const QLoggingCategory& category, const QString& message,
                         const std::exception_ptr& failure, QString stackTrace)
{
    if (stackTrace.isEmpty()) {
        // Skips one frame more than captureStackTrace's own, so that logFailure does not head the
        // trace.
        stackTrace = captureStackTrace(1);
    }
    qCWarning(category).noquote() << formatFailure(message, describe(failure), stackTrace);
}

} // namespace mirt::platform
