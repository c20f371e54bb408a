/*
 * Keeps one control in step with the space list: a change signal of the notifier runs rebuild(),
 * which fills a single slot with a dropdown, an error text or a progress line. The token lives in
 * m_options and the dropdown shows a coerced form of it, so a token that drops out of the list is
 * not lost and is shown again once its space is back. A pick in the dropdown goes out through
 * onChanged and takes effect when the page calls setToken(). Apart from the widget, a static
 * coroutine lets a run wait for the list it needs to translate a token.
 */
#include "settings/exchange/exchange_space_name_field.h"

#include "platform/localized_text.h"
#include "platform/logging.h"
#include "settings/exchange/exchange_progress_bar.h"
#include "spaces/app_space_dropdown_entries.h"
#include "spaces/space_list_notifier.h"
#include "ui_kit/app_anchored_dropdown_field.h"
#include "ui_kit/app_theme_notifier.h"
#include "ui_kit/settings/settings_field_label.h"

#include <QLabel>
#include <QVBoxLayout>
#include <optional>

namespace mirt::settings {

MIRT_LOGGING_CATEGORY(lcExchangeSpaceField, "mirt.settings.exchange.space")

using spaces::AppSpaceDropdownEntries;

ExchangeSpaceNameField::ExchangeSpaceNameField(spaces::SpaceListNotifier& spaceList,
                                               Options options, QWidget* parent)
    : QWidget(parent), m_spaceList(&spaceList), m_options(std::move(options))
{
    setObjectName(QStringLiteral("ExchangeSpaceNameField"));
    const ui_kit::AppTheme theme = ui_kit::AppThemeNotifier::of(parent);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto* label = new ui_kit::SettingsFieldLabel(
        m_options.label, false,
        [this] {
            if (m_options.onHelpToggle)
                m_options.onHelpToggle();
        },
        this);
    label->textLabel()->setWordWrap(false);
    column->addWidget(label);
    // A layout of its own holds the control's place between label and help text while rebuild()
    // swaps the widget in it.
    m_controlSlot = new QVBoxLayout;
    m_controlSlot->setContentsMargins(0, 0, 0, 0);
    column->addLayout(m_controlSlot);
    m_help = new QLabel(m_options.helpText, this);
    m_help->setObjectName(QStringLiteral("ExchangeFieldHelp"));
    m_help->setWordWrap(true);
    m_help->setFont(theme.font(ui_kit::AppTextRole::bodySmall));
    QPalette palette = m_help->palette();
    palette.setColor(QPalette::WindowText, theme.scheme.onSurfaceVariant);
    m_help->setPalette(palette);
    m_help->setVisible(m_options.helpShown);
    column->addWidget(m_help);

    // The signal reports later changes only, so the first rebuild() is called by hand to show the
    // state the list has now.
    connect(&spaceList, &platform::NotifierBase::changed, this, &ExchangeSpaceNameField::rebuild);
    rebuild();
}

QString ExchangeSpaceNameField::spaceListNotReadyText()
{
    return platform::localized("Space list is not loaded yet. Please try again in a moment.",
                               "空间列表尚未加载完成，请稍后重试。");
}

QCoro::Task<std::optional<spaces::SpaceListWithCountOut>>
ExchangeSpaceNameField::requireSpaceListReady(QPointer<spaces::SpaceListNotifier> spaceList)
{
    // The pointer is taken by value, so the coroutine has its own copy, which turns null if the
    // notifier is destroyed.
    if (!spaceList)
        co_return std::nullopt;
    if (spaceList->state().valueOrNull() == nullptr) {
        // A failed reload must not escape to the caller, which then simply gets none from the
        // state check below.
        try {
            co_await spaceList->refresh();
        } catch (...) {
            platform::Logging::logFailure(lcExchangeSpaceField(),
                                          QStringLiteral("Space list reload failed:"),
                                          std::current_exception());
        }
        // The notifier may have been destroyed during the wait, so it is tested again before its
        // state is read.
        if (!spaceList)
            co_return std::nullopt;
    }
    // The state is read afresh after the reload, and the list is copied out so that the result
    // does not depend on the notifier's lifetime.
    if (const spaces::SpaceListWithCountOut* list = spaceList->state().valueOrNull())
        co_return *list;
    co_return std::nullopt;
}

void ExchangeSpaceNameField::setToken(const QString& token)
{
    if (m_options.token == token)
        return;
    m_options.token = token;
    // m_options.token keeps the page's token as given; only the value handed to the field is
    // coerced to an entry it offers.
    if (auto* field = dropdown()) {
        // Keeps the open list's field alive; only the shown entry changes.
        field->setValue(
            AppSpaceDropdownEntries::coerceExchangeToken(field->entries(), m_options.mode, token));
        return;
    }
    // With no dropdown there is nothing to select; the token waits in m_options for the next
    // dropdown that is built.
    rebuild();
}

void ExchangeSpaceNameField::setHelpShown(bool shown)
{
    m_options.helpShown = shown;
    m_help->setVisible(shown);
}

ui_kit::AppAnchoredDropdownField<QString>* ExchangeSpaceNameField::dropdown() const
{
    // m_control may also be the error label, the progress line or null, and the cast gives null
    // for each of these.
    return dynamic_cast<ui_kit::AppAnchoredDropdownField<QString>*>(m_control);
}

QString ExchangeSpaceNameField::shownToken() const
{
    if (auto* field = dropdown(); field != nullptr && field->value())
        return *field->value();
    return {};
}

void ExchangeSpaceNameField::rebuild()
{
    // Stays null when the notifier is gone or has no list; entries is then left unset, which is
    // what the branches below test.
    const spaces::SpaceListWithCountOut* list =
        m_spaceList ? m_spaceList->state().valueOrNull() : nullptr;
    std::optional<spaces::SpaceDropdownEntries> entries;
    if (list != nullptr) {
        const auto localization = platform::ActiveLocalization::instance().kind();
        entries = m_options.mode == spaces::ExchangeSpaceFieldMode::exportFilter
                      ? AppSpaceDropdownEntries::forExchangeExport(localization, *list)
                      : AppSpaceDropdownEntries::forExchangeImport(localization, *list);
    }
    // A reload (names or counts) updates the shown field in place: the user may have its list
    // open.
    if (auto* field = dropdown(); field != nullptr && m_spaceList) {
        if (entries) {
            field->setEntries(*entries);
            field->setValue(AppSpaceDropdownEntries::coerceExchangeToken(*entries, m_options.mode,
                                                                         m_options.token));
            return;
        }
        // While it reloads, the last list stays.
        if (!m_spaceList->state().hasError())
            return;
    }
    // A dropdown gets this far only when the list is missing with an error or the notifier is
    // gone; an error label or progress line is replaced on each call. deleteLater() keeps the old
    // widget valid for code of it still on the call stack, and hide() takes it off the screen at
    // once.
    if (m_control != nullptr) {
        m_control->hide();
        m_control->deleteLater();
        m_control = nullptr;
    }
    // Both may point to the widget just scheduled for deletion, so they are cleared with it.
    m_progress = nullptr;
    m_error = nullptr;
    if (!m_spaceList)
        return;
    const ui_kit::AppTheme theme = ui_kit::AppThemeNotifier::of(this);
    const spaces::SpaceListValue& state = m_spaceList->state();
    // Entries are tested before the error, so a state that offers a list shows the dropdown even
    // if it also reports an error.
    if (entries) {
        auto* field = new ui_kit::AppAnchoredDropdownField<QString>(this);
        field->setObjectName(QStringLiteral("ExchangeSpaceDropdown"));
        field->setEntries(*entries);
        field->setValue(AppSpaceDropdownEntries::coerceExchangeToken(*entries, m_options.mode,
                                                                     m_options.token));
        // The pick is not stored in m_options here, or setToken() would see an equal token and
        // return early.
        field->setOnChanged([this](const QString& token) {
            // The page answers with setToken().
            if (m_options.onChanged)
                m_options.onChanged(token);
        });
        m_control = field;
    } else if (state.hasError()) {
        m_error = new QLabel(state.error(), this);
        m_error->setObjectName(QStringLiteral("ExchangeSpaceError"));
        m_error->setWordWrap(true);
        m_error->setFont(theme.font(ui_kit::AppTextRole::bodyMedium));
        QPalette palette = m_error->palette();
        palette.setColor(QPalette::WindowText, theme.scheme.error);
        m_error->setPalette(palette);
        m_control = m_error;
    } else {
        m_progress = new ExchangeProgressBar(this);
        m_control = m_progress;
    }
    m_controlSlot->addWidget(m_control);
    m_control->show();
}

} // namespace mirt::settings
