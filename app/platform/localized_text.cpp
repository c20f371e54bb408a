/*
 * Picks between an English and a Chinese text by the process-wide localisation, and announces
 * changes of it so that texts can be set again. localized() reads the current kind at each call,
 * which is why followLanguage reruns the whole callback.
 */
#include "platform/localized_text.h"

namespace mirt::platform {

ActiveLocalization& ActiveLocalization::instance()
{
    static ActiveLocalization active;
    return active;
}

void ActiveLocalization::setKind(std::optional<LocalizationKind> kind)
{
    // Setting the same kind again emits nothing, which spares the followers a rebuild.
    if (kind == m_kind) {
        return;
    }
    m_kind = kind;
    emit changed();
}

void followLanguage(QObject* owner, std::function<void()> apply)
{
    Q_ASSERT(owner != nullptr);
    // Runs before the connection is made because std::move below empties `apply`.
    apply();
    // The owner as context: the connection ends with it, and never runs on a dead owner.
    QObject::connect(&ActiveLocalization::instance(), &ActiveLocalization::changed, owner,
                     std::move(apply));
}

QString localized(const QString& en, const QString& zh)
{
    return localized(ActiveLocalization::instance().kind(), en, zh);
}

QString localized(const char* en, const char* zh)
{
    return isChinese(ActiveLocalization::instance().kind()) ? QString::fromUtf8(zh)
                                                            : QString::fromUtf8(en);
}

QString localized(std::optional<LocalizationKind> kind, const QString& en, const QString& zh)
{
    return isChinese(kind) ? zh : en;
}

} // namespace mirt::platform
