/*
 * Wraps the theme list in a modal page and reports the chosen reference to the form that opened
 * it. One selection object is shared: the form's text seeds it, the list writes it, and the
 * Confirm button follows its changed signal. Confirming calls the form's callback and then pops
 * the page, while closing goes to the surrounding modal scope without calling the callback.
 */
#include "publish/themes/publish_theme_picker_modal_page.h"

#include "platform/localized_text.h"
#include "publish/themes/publish_theme_selection.h"
#include "ui_kit/adaptive_modal_scaffold.h"
#include "ui_kit/adaptive_modal_scope.h"
#include "ui_kit/app_theme_notifier.h"
#include "ui_kit/modal_layout.h"
#include "ui_kit/modal_navigator.h"

#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace mirt::publish {

namespace {

// Blank text becomes no selection, which keeps Confirm disabled. For example, "  ann/paper "
// yields "ann/paper" and "   " yields none.
std::optional<QString> initialThemeSelection(const QString& text)
{
    const QString trimmed = text.trimmed();
    return trimmed.isEmpty() ? std::nullopt : std::optional(trimmed);
}

} // namespace

// m_args is declared before m_selection, so it is already filled when the selection is seeded from
// it. The args parameter has been moved from by then and must not be read instead.
PublishThemePickerModalPage::PublishThemePickerModalPage(PublishThemePickerRouteArgs args,
                                                         PublishThemePickerPage::Services services,
                                                         QWidget* parent)
    : QWidget(parent), m_args(std::move(args)), m_selection(std::make_unique<PublishThemeSelection>(
                                                    initialThemeSelection(m_args.currentText)))
{
    setObjectName(QStringLiteral("PublishThemePickerModalPage"));
    m_list = new PublishThemePickerPage(std::move(services), *m_selection);

    m_confirm = new QPushButton(platform::localized("Confirm", "确定"));
    m_confirm->setObjectName(QStringLiteral("ThemePickerConfirm"));
    m_confirm->setProperty("variant", QStringLiteral("filled"));
    connect(m_confirm, &QPushButton::clicked, this, [this] { confirmSelection(); });
    const auto syncConfirm = [this] { m_confirm->setEnabled(m_selection->isConfirmable()); };
    // The signal reports later changes only, so the state for the initial selection is set by
    // hand.
    syncConfirm();
    connect(m_selection.get(), &platform::NotifierBase::changed, this, syncConfirm);

    // The close callback holds a guarded pointer instead of this; if the page is gone, the scope
    // lookup is skipped and nothing happens.
    QPointer<PublishThemePickerModalPage> guard(this);
    m_close = ui_kit::ModalLayout::closeButton(
        [guard] {
            if (auto* scope = guard ? ui_kit::AdaptiveModalScope::maybeOf(guard) : nullptr)
                scope->close();
        },
        platform::localized("Close", "关闭"), ui_kit::AppThemeNotifier::of(this));
    m_close->setObjectName(QStringLiteral("ThemePickerClose"));

    ui_kit::AdaptiveModalScaffoldOptions options;
    options.actions = {m_confirm, m_close};
    options.showBackButton = true;
    m_scaffold = new ui_kit::AdaptiveModalScaffold(platform::localized("Choose theme", "选择模板"),
                                                   m_list, options, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_scaffold);
}

// Defined here because the header only forward declares PublishThemeSelection, and unique_ptr
// needs the complete type to delete it. The selection is destroyed before the child widgets, so
// the list's destructor must not use it.
PublishThemePickerModalPage::~PublishThemePickerModalPage() = default;

void PublishThemePickerModalPage::confirmSelection()
{
    // The method is public and can be called without the button, so it repeats the check. It also
    // keeps the dereference below from reading an empty optional.
    if (!m_selection->isConfirmable()) {
        return;
    }
    const QString chosen = *m_selection->state();
    if (m_args.onSelected) {
        m_args.onSelected(chosen);
    }
    if (auto* navigator = ui_kit::ModalNavigator::of(this)) {
        navigator->pop();
    }
}

QSize PublishThemePickerModalPage::sizeHint() const
{
    return m_scaffold->sizeHint();
}

int PublishThemePickerModalPage::heightForWidth(int width) const
{
    return m_scaffold->heightForWidth(width);
}

} // namespace mirt::publish
