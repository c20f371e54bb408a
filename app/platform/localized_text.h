#pragma once
// Texts are written at their point of use in both languages and picked by the active
// localisation. A widget sets them through followLanguage, which sets them now and again after
// every language change, so no text stays in the language it was built in:
//     followLanguage(label, [label] { label->setText(localized("Close", "关闭")); });
// The active localisation is set by the application frame; with none (outside any frame, in
// tests of single widgets) the English text is used. The frame may start in the system's
// language and switch once the stored choice has been read.

#include <QObject>
#include <QString>
#include <functional>
#include <optional>

namespace mirt::platform {

// The four localisation objects the interface can have, one per supported locale.
enum class LocalizationKind {
    En,   // en
    EnUs, // en_US
    Zh,   // zh
    ZhCn, // zh_CN
};

// Chinese for the two Chinese kinds; English for the others and for none.
[[nodiscard]] constexpr bool isChinese(std::optional<LocalizationKind> kind) noexcept
{
    return kind == LocalizationKind::Zh || kind == LocalizationKind::ZhCn;
}

// The process-wide active localisation: the platform's stand-in for asking the view tree.
// GUI thread only.
class ActiveLocalization final : public QObject {
    Q_OBJECT
public:
    [[nodiscard]] static ActiveLocalization& instance();

    [[nodiscard]] std::optional<LocalizationKind> kind() const noexcept { return m_kind; }
    void setKind(std::optional<LocalizationKind> kind);

signals:
    // The language may have changed; texts built with localized() should be rebuilt.
    void changed();

private:
    ActiveLocalization() = default;
    std::optional<LocalizationKind> m_kind;
};

// The text for the active localisation.
[[nodiscard]] QString localized(const QString& en, const QString& zh);
[[nodiscard]] QString localized(const char* en, const char* zh);
// Runs `apply` now and again after every language change, for as long as `owner` lives. The
// one way a widget (or an action, a model) shows localized() texts: whatever `apply` sets is
// set anew in the new language.
void followLanguage(QObject* owner, std::function<void()> apply);

// The text for a given localisation, for texts built from a locale rather than the frame's.
[[nodiscard]] QString localized(std::optional<LocalizationKind> kind, const QString& en,
                                const QString& zh);

} // namespace mirt::platform
