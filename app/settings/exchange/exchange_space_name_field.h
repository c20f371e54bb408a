#pragma once

#include "spaces/exchange_space_field_mode.h"

#include "spaces/space_list_state.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

class QLabel;
class QVBoxLayout;

namespace mirt::spaces {
class SpaceListNotifier;
}

namespace mirt::ui_kit {
template <typename T> class AppAnchoredDropdownField;
}

namespace mirt::settings {

class ExchangeProgressBar;

// The space choice of the exchange pages: a field label with its help toggle, then, by the
// space list's state, a thin progress line, the error's text, or a dropdown of the mode's
// entries. A token that is no longer offered shows the mode's fallback entry; the page keeps
// its token, only the display changes.
class ExchangeSpaceNameField final : public QWidget {
    Q_OBJECT
public:
    struct Options {
        spaces::ExchangeSpaceFieldMode mode = spaces::ExchangeSpaceFieldMode::exportFilter;
        QString token;
        std::function<void(const QString& token)> onChanged;
        QString label;
        QString helpText;
        bool helpShown = false;
        std::function<void()> onHelpToggle;
    };

    ExchangeSpaceNameField(spaces::SpaceListNotifier& spaceList, Options options,
                           QWidget* parent = nullptr);

    // The loaded space list; when there is none, one reload is awaited (its failure is only
    // logged). None when the list is still missing or the holder went away meanwhile.
    [[nodiscard]] static QCoro::Task<std::optional<spaces::SpaceListWithCountOut>>
    requireSpaceListReady(QPointer<spaces::SpaceListNotifier> spaceList);
    // What a run says when that list is still missing.
    [[nodiscard]] static QString spaceListNotReadyText();

    void setToken(const QString& token);
    void setHelpShown(bool shown);
    [[nodiscard]] const QString& token() const { return m_options.token; }
    // The token the dropdown shows; empty while the list is not loaded.
    [[nodiscard]] QString shownToken() const;
    // Null unless the list is loaded.
    [[nodiscard]] ui_kit::AppAnchoredDropdownField<QString>* dropdown() const;
    [[nodiscard]] QLabel* errorLabel() const { return m_error; }
    [[nodiscard]] ExchangeProgressBar* progressBar() const { return m_progress; }
    [[nodiscard]] QLabel* helpLabel() const { return m_help; }

private:
    void rebuild();

    QPointer<spaces::SpaceListNotifier> m_spaceList;
    Options m_options;
    QVBoxLayout* m_controlSlot = nullptr;
    QWidget* m_control = nullptr;
    ExchangeProgressBar* m_progress = nullptr;
    QLabel* m_error = nullptr;
    QLabel* m_help = nullptr;
};

} // namespace mirt::settings
