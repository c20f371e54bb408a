#include "analytics/analytics_service.h"

#include "analytics/silent_analytics_service.h"

#include <QRegularExpression>
#include <cxxabi.h>
#include <memory>
#include <typeinfo>

namespace mirt::analytics {

namespace {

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
    std::unique_ptr<char, void (*)(void*)> readable(
        abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
    return QString::fromUtf8(status == 0 && readable ? readable.get() : mangled);
}

} // namespace

QCoro::Task<bool> AnalyticsService::start()
{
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
    return QStringLiteral("list");
}

QString AnalyticsService::sanitizeErrorMessage(const QString& message)
{
    // User folders name the person; note ids point at their content.
    static const QRegularExpression userFolder(QStringLiteral(R"((?:/Users/|/home/)[^\s:]+)"));
    static const QRegularExpression noteId(QStringLiteral(R"(noteId[=:]\s*\S+)"),
                                           QRegularExpression::CaseInsensitiveOption);
    QString text = message.trimmed();
    if (text.isEmpty()) {
        return text;
    }
    text.replace(userFolder, QStringLiteral("<path>"));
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
        std::rethrow_exception(error);
    } catch (const std::exception& failure) {
        return demangledTypeName(typeid(failure).name());
    } catch (...) {
        const std::type_info* type = abi::__cxa_current_exception_type();
        return type != nullptr ? demangledTypeName(type->name()) : QStringLiteral("unknown");
    }
}

AnalyticsService& AnalyticsService::instance()
{
    static SilentAnalyticsService silent;
    AnalyticsService* service = publishedService();
    return service != nullptr ? *service : silent;
}

void AnalyticsService::setInstance(AnalyticsService* service)
{
    publishedService() = service;
}

} // namespace mirt::analytics
