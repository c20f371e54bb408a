/*
 * Holds what analytics services share: cleaning texts before they are reported, naming errors, and
 * a process-wide access point. sanitizeErrorMessage() and the map overload of stripPaths() both
 * rely on the text overload, which finds paths with one pattern and shortens them through
 * reducedPath(). instance() answers with the service last given to setInstance(), or a silent one.
 * That pointer owns nothing, so a published service must be withdrawn before it is destroyed.
 */
#include "analytics/analytics_service.h"

#include "analytics/silent_analytics_service.h"

#include <QRegularExpression>
#include <cxxabi.h>
#include <memory>
#include <typeinfo>

namespace mirt::analytics {

namespace {

// Returned by reference so that setInstance() writes the same slot that instance() reads.
AnalyticsService*& publishedService()
{
    static AnalyticsService* service = nullptr;
    return service;
}

QString demangledTypeName(const char* mangled)
{
    if (mangled == nullptr) {
        return {};
    }
    int status = 0;
    // __cxa_demangle allocates its result with malloc, hence std::free as the deleter. If it
    // fails, the mangled name is used as it is.
    std::unique_ptr<char, void (*)(void*)> readable(
        abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
    return QString::fromUtf8(status == 0 && readable ? readable.get() : mangled);
}

// One pattern finds every address or path; the named group says which kind it is. Other
// addresses are matched too, so that the path inside "https://host/a/b" is not taken apart.
const QRegularExpression& pathPattern()
{
    static const QRegularExpression pattern(QStringLiteral(
        R"((?<file>\bfile:[^\s"<>|]+))"
        R"(|(?<address>\b[A-Za-z][A-Za-z0-9+.\-]*://[^\s"'<>]*))"
        R"(|(?<windows>(?<![\w\\])(?:[A-Za-z]:[\\/]|\\\\)[^\s"<>|:]*))"
        R"(|(?<unix>(?<![\w.~\-/\\<])~?/[^\s"<>|:]+))"));
    return pattern;
}

// A path's file name; the user's own folder ("/home/ann", "C:\Users\ann") names the user and
// becomes "<path>".
QString reducedPath(QString path)
{
    if (path.startsWith(QLatin1String("file:"), Qt::CaseInsensitive)) {
        path = path.mid(5);
    }
    static const QRegularExpression separators(QStringLiteral(R"([/\\]+)"));
    // Empty parts are skipped, so "/home/ann/" splits into "home" and "ann" and becomes "<path>",
    // while "/home/ann/notes/a.md" has "notes" as its parent and becomes "a.md".
    const QStringList parts = path.split(separators, Qt::SkipEmptyParts);
    // Nothing but separators, such as "//", has no name to keep and is returned unchanged.
    if (parts.isEmpty()) {
        return path;
    }
    if (parts.size() >= 2) {
        const QString& parent = parts.at(parts.size() - 2);
        if (parent.compare(QLatin1String("home"), Qt::CaseInsensitive) == 0 ||
            parent.compare(QLatin1String("Users"), Qt::CaseInsensitive) == 0) {
            return QStringLiteral("<path>");
        }
    }
    return parts.constLast();
}

// Works with the map overload of stripPaths() by mutual recursion: a nested map goes there, and
// its values come back here. Numbers, booleans and other types pass unchanged.
QVariant strippedValue(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::QString:
        return AnalyticsService::stripPaths(value.toString());
    case QMetaType::QStringList: {
        QStringList items = value.toStringList();
        for (QString& item : items) {
            item = AnalyticsService::stripPaths(item);
        }
        return items;
    }
    case QMetaType::QVariantList: {
        QVariantList items = value.toList();
        for (QVariant& item : items) {
            item = strippedValue(item);
        }
        return items;
    }
    case QMetaType::QVariantMap:
        return AnalyticsService::stripPaths(value.toMap());
    default:
        return value;
    }
}

} // namespace

QString AnalyticsService::stripPaths(const QString& text)
{
    if (!text.contains(QLatin1Char('/')) && !text.contains(QLatin1Char('\\'))) {
        return text;
    }
    QString result;
    // Marks the end of the last match. The text from there to the next match is copied as it
    // stands, and the tail follows after the loop.
    qsizetype done = 0;
    QRegularExpressionMatchIterator matches = pathPattern().globalMatch(text);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        result += QStringView(text).mid(done, match.capturedStart() - done);
        done = match.capturedEnd();
        QString found = match.captured();
        if (match.capturedLength(QStringLiteral("address")) > 0) {
            result += found;
            continue;
        }
        // Punctuation and a closing quote after a path belong to the sentence around it.
        qsizetype end = found.size();
        // For "Cannot open /tmp/a.md." the match is "/tmp/a.md."; the full stop is set aside, the
        // path becomes "a.md", and the full stop is put back. At least one character is left for
        // the path.
        while (end > 1 && QStringLiteral(".,;:!?)]}'").contains(found.at(end - 1))) {
            --end;
        }
        result += reducedPath(found.left(end)) + found.mid(end);
    }
    result += QStringView(text).mid(done);
    return result;
}

QVariantMap AnalyticsService::stripPaths(const QVariantMap& data)
{
    QVariantMap stripped;
    for (auto it = data.cbegin(); it != data.cend(); ++it) {
        // Only values are cleaned; keys go through as they are.
        stripped.insert(it.key(), strippedValue(it.value()));
    }
    return stripped;
}

QCoro::Task<bool> AnalyticsService::start()
{
    // The default for a service with nothing to bring up: the task finishes with false.
    co_return false;
}

QString AnalyticsService::mapOpenReasonSource(const QString& reason)
{
    if (reason == QLatin1String("new_note")) {
        return QStringLiteral("new");
    }
    if (reason == QLatin1String("app_restore") || reason == QLatin1String("quick_action")) {
        return reason;
    }
    if (reason == QLatin1String("share") || reason == QLatin1String("share_intent")) {
        return QStringLiteral("share");
    }
    // Unknown and empty reasons end here as well.
    return QStringLiteral("list");
}

QString AnalyticsService::sanitizeErrorMessage(const QString& message)
{
    // Folders name the person and their private structure; note ids point at their content.
    static const QRegularExpression noteId(QStringLiteral(R"(noteId[=:]\s*\S+)"),
                                           QRegularExpression::CaseInsensitiveOption);
    QString text = message.trimmed();
    if (text.isEmpty()) {
        return text;
    }
    // The cut comes last, so the limit applies to the shortened text: "noteId: abc" first becomes
    // "noteId=<redacted>", and a result of 81 characters keeps 80 plus the ellipsis.
    text = stripPaths(text);
    text.replace(noteId, QStringLiteral("noteId=<redacted>"));
    if (text.size() <= kSanitizedMessageLimit) {
        return text;
    }
    return text.left(kSanitizedMessageLimit) + QStringLiteral("…");
}

QString AnalyticsService::errorKind(const std::exception_ptr& error)
{
    if (!error) {
        return {};
    }
    try {
        // The pointer gives no access to its object, so the error is thrown again and caught here.
        // typeid on the reference yields the dynamic type, not std::exception.
        std::rethrow_exception(error);
    } catch (const std::exception& failure) {
        return demangledTypeName(typeid(failure).name());
    } catch (...) {
        // Values outside std::exception, such as a thrown int, are named through the C++ ABI,
        // which knows the exception being handled; the call therefore has to stay inside this
        // handler.
        const std::type_info* type = abi::__cxa_current_exception_type();
        return type != nullptr ? demangledTypeName(type->name()) : QStringLiteral("unknown");
    }
}

AnalyticsService& AnalyticsService::instance()
{
    // Built on the first call and kept until the process ends, so callers get a usable reference
    // even when nothing is published.
    static SilentAnalyticsService silent;
    AnalyticsService* service = publishedService();
    return service != nullptr ? *service : silent;
}

void AnalyticsService::setInstance(AnalyticsService* service)
{
    publishedService() = service;
}

} // namespace mirt::analytics
