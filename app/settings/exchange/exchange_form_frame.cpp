/*
 * Keeps the widgets and state of an exchange form together: the column of fields, the busy line,
 * the action buttons, the validation line, a collapsible section and a single result card. The
 * column grows in call order, so fields, options and the action row appear as a page adds them,
 * and a result card goes after them. A run then moves through startRun, refuseRun, showResult or
 * showFailure, which switch these parts on and off. Which helps are open is stored by number,
 * apart from the labels, so it survives when the section is destroyed and built again.
 */
#include "settings/exchange/exchange_form_frame.h"

#include "analytics/analytics_service.h"
#include "platform/localized_text.h"
#include "platform/logging.h"
#include "platform/readable_error.h"
#include "settings/exchange/exchange_more_options_header.h"
#include "settings/exchange/exchange_progress_bar.h"
#include "settings/settings_route_page_frame.h"
#include "ui_kit/app_icons.h"
#include "ui_kit/app_theme_notifier.h"
#include "ui_kit/settings/settings_field_label.h"

#include <QCoreApplication>
#include <QEasingCurve>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace mirt::settings {

// Exactly one of two shells receives the body. In the modal the body sits bare and onBack is
// dropped unused; otherwise SettingsRoutePageFrame gets the title, the body and onBack.
ExchangeFormFrame::ExchangeFormFrame(const QString& title, bool isInSettingsModal,
                                     std::function<void()> onBack, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("ExchangeFormFrame"));
    auto* body = new QWidget;
    body->setObjectName(QStringLiteral("ExchangeFormBody"));
    auto* stack = new QVBoxLayout(body);
    if (isInSettingsModal)
        stack->setContentsMargins(0, 0, 0, 0);
    else
        stack->setContentsMargins(16, 16, 16, 24);
    stack->setSpacing(0);
    m_busyBar = new ExchangeProgressBar(body);
    // The hidden bar keeps its height in the layout, so the form below does not jump when a run
    // starts or ends.
    QSizePolicy keep = m_busyBar->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    m_busyBar->setSizePolicy(keep);
    m_busyBar->hide();
    stack->addWidget(m_busyBar);
    m_form = new QWidget(body);
    m_form->setObjectName(QStringLiteral("ExchangeForm"));
    m_column = new QVBoxLayout(m_form);
    m_column->setContentsMargins(0, 6, 0, 0);
    m_column->setSpacing(kFieldGap);
    stack->addWidget(m_form);
    // The stretch takes the spare height, which keeps the form at the top instead of spreading it
    // over a tall page.
    stack->addStretch(1);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    if (isInSettingsModal)
        outer->addWidget(body);
    else
        outer->addWidget(new SettingsRoutePageFrame(title, body, std::move(onBack), this));
}

// The page must not have a layout yet, since Qt does not install a second one on the same widget.
// The page owns the returned frame.
ExchangeFormFrame* ExchangeFormFrame::fill(QWidget* page, const QString& title,
                                           bool isInSettingsModal, std::function<void()> onBack)
{
    auto* frame = new ExchangeFormFrame(title, isInSettingsModal, std::move(onBack), page);
    auto* outer = new QVBoxLayout(page);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(frame);
    return frame;
}

void ExchangeFormFrame::addActionRow(const QString& text, ExchangeIcons::Kind icon,
                                     std::function<void()> onRun, std::function<void()> onReset)
{
    const ui_kit::AppTheme theme = ui_kit::AppThemeNotifier::of(m_form);
    auto* run = new QPushButton(text, m_form);
    run->setObjectName(QStringLiteral("ExchangeRunButton"));
    run->setIcon(ExchangeIcons::icon(icon, theme.scheme.onPrimary));
    // This call has to come before the connections, because it creates m_reset. Both callbacks
    // must be set: a click on a button with an empty std::function would throw.
    addActionRow(run);
    connect(m_reset, &QPushButton::clicked, this, std::move(onReset));
    connect(run, &QPushButton::clicked, this, std::move(onRun));
}

// Only the header is built here; the section stays closed until setExpanded(true). The header and
// the section share one inner layout, so opening the section places it directly under the header
// and not at the end of the form column.
void ExchangeFormFrame::addMoreOptions(std::function<void(QWidget*, QVBoxLayout*)> build,
                                       std::function<void()> dropped)
{
    m_buildSection = std::move(build);
    m_sectionDropped = std::move(dropped);
    auto* options = new QWidget(m_form);
    m_sectionSlot = new QVBoxLayout(options);
    m_sectionSlot->setContentsMargins(0, 0, 0, 0);
    m_sectionSlot->setSpacing(kFieldGap);
    m_header = new ExchangeMoreOptionsHeader(options);
    connect(m_header, &ExchangeMoreOptionsHeader::toggleRequested, this,
            [this] { setExpanded(!m_expanded); });
    m_sectionSlot->addWidget(m_header);
    m_column->addWidget(options);
}

// Needs addMoreOptions to have run, since the header is used without a check. The header's own
// setExpanded emits nothing, so this does not loop back through toggleRequested. Passing the
// current value again still rebuilds an open section, and its widgets start afresh.
void ExchangeFormFrame::setExpanded(bool expanded)
{
    m_expanded = expanded;
    m_header->setExpanded(expanded);
    rebuildSection();
}

void ExchangeFormFrame::rebuildSection()
{
    if (m_section != nullptr) {
        // Hiding frees the space at once, while deleteLater waits for the event loop, so a rebuild
        // may be started from a signal of a widget inside the old section.
        m_section->hide();
        m_section->deleteLater();
        m_section = nullptr;
    }
    // Told before the builder runs, so that pointers the page clears here are not wiped after the
    // builder has set them for the new section.
    if (m_sectionDropped)
        m_sectionDropped();
    if (!m_expanded)
        return;
    m_section = new QWidget(m_header->parentWidget());
    m_section->setObjectName(QStringLiteral("ExchangeMoreOptionsSection"));
    auto* column = new QVBoxLayout(m_section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(kFieldGap);
    if (m_buildSection)
        m_buildSection(m_section, column);
    m_sectionSlot->addWidget(m_section);
    // A child added to a parent that is already on screen is not visible by itself; showing it
    // here makes it so without waiting for the layout to do it.
    m_section->show();
}

// A second label under the same number replaces the first in m_helpTexts, which is how a rebuilt
// section takes over its toggles. The new label starts in the stored state: if help 3 was open
// before the rebuild, its new text is visible at once.
QLabel* ExchangeFormFrame::help(int which, const QString& text, QWidget* parent)
{
    QLabel* label = helpLabel(text, parent);
    label->setVisible(isHelpShown(which));
    m_helpTexts.insert(which, label);
    return label;
}

ui_kit::SettingsFieldLabel* ExchangeFormFrame::fieldLabel(const QString& text, int which,
                                                          bool required)
{
    // The label has no parent yet; fieldBlock gives it one. Its callback holds a bare pointer to
    // this frame, so the label must not outlive the frame.
    return new ui_kit::SettingsFieldLabel(text, required, [this, which] { toggleHelp(which); });
}

void ExchangeFormFrame::toggleHelp(int which)
{
    const bool shown = !isHelpShown(which);
    // Stored before anyone is told, so isHelpShown already gives the new value inside the
    // callback.
    m_helpShown.insert(which, shown);
    // Null when no text was made for this number or when its label was destroyed with the section;
    // the state is still kept for the next label.
    if (QLabel* text = m_helpTexts.value(which))
        text->setVisible(shown);
    if (m_onHelpToggled)
        m_onHelpToggled(which, shown);
}

// Labels stay registered and can be toggled again. The toggle callback is not called here, so a
// page that shows helps of its own has to hide those itself.
void ExchangeFormFrame::resetHelp()
{
    m_helpShown.clear();
    for (const QPointer<QLabel>& text : std::as_const(m_helpTexts)) {
        if (text)
            text->hide();
    }
}

spaces::TagInputWidget*
ExchangeFormFrame::addTagPathRootField(QVBoxLayout* column, QWidget* section,
                                       spaces::TagInputWidget::Options options, int which)
{
    // The options are a copy, so this limit overrides whatever the caller set without changing the
    // caller's object.
    options.maxTags = 1;
    auto* input = new spaces::TagInputWidget(options, section);
    QLabel* text = help(which,
                        platform::localized("Maps hierarchical tags to folder paths. Example: "
                                            "ROOT/project/abc with root=ROOT becomes project/abc.",
                                            "用于把层级标签映射到目录树。比如 ROOT/project/abc 在 "
                                            "root=ROOT 时会映射为 project/abc。"),
                        section);
    column->addWidget(
        fieldBlock(fieldLabel(platform::localized("Tag path root", "标签路径根"), which), input,
                   text, section));
    return input;
}

QString ExchangeFormFrame::tagHint()
{
    return platform::localized("Enter tag (supports hierarchy, e.g., Work/Project)",
                               "输入标签（支持层级，如：工作/项目）");
}

// Busy lasts until setBusy(false) is called from outside; neither showResult nor showFailure ends
// it.
void ExchangeFormFrame::startRun()
{
    setBusy(true);
    clearMessages();
}

// The old result goes too, so that the card of an earlier run does not stand beside the reason why
// this one was refused.
void ExchangeFormFrame::refuseRun(const QString& message)
{
    setValidation(message);
    clearResult();
}

void ExchangeFormFrame::clearMessages()
{
    setValidation(std::nullopt);
    clearResult();
}

// The full description goes to the log and to analytics, while showResult passes the same text
// through readableError before it reaches the card.
void ExchangeFormFrame::showFailure(const std::exception_ptr& failure, const QString& title,
                                    const QLoggingCategory& category, const QString& logText,
                                    analytics::AnalyticsService& analytics, const QString& event)
{
    const QString text = platform::Logging::describe(failure);
    platform::Logging::logFailure(category, logText, failure);
    analytics.trackFailure(event, {}, failure, text);
    showResult(ExchangeResultTone::error, title, text, {});
}

// The row takes ownership of the run button by becoming its parent. Until this has been called
// there are no buttons and no validation label, which is why setBusy, setValidation and
// validationMessage check for null.
void ExchangeFormFrame::addActionRow(QPushButton* run)
{
    m_reset = makeResetButton();
    m_run = run;
    // "Reset" (outlined, refresh icon) beside the filled run button, centred.
    auto* row = new QWidget(m_form);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    layout->addStretch(1);
    m_reset->setParent(row);
    m_run->setParent(row);
    m_run->setProperty("variant", QStringLiteral("filled"));
    layout->addWidget(m_reset);
    layout->addWidget(m_run);
    layout->addStretch(1);
    m_column->addWidget(row);
    m_validation = makeValidationLabel();
    m_column->addWidget(m_validation);
}

void ExchangeFormFrame::setBusy(bool busy)
{
    m_busy = busy;
    m_busyBar->setVisible(busy);
    // This attribute stops only the pointer, for the form and all its children. The buttons are
    // disabled as well, so that the keyboard cannot press them during a run.
    m_form->setAttribute(Qt::WA_TransparentForMouseEvents, busy);
    for (QPushButton* button : {m_reset, m_run}) {
        if (button != nullptr)
            button->setEnabled(!busy);
    }
}

std::optional<QString> ExchangeFormFrame::validationMessage() const
{
    // isHidden looks at the label's own flag, not at its ancestors, so a message is also reported
    // while the page itself is off screen.
    if (m_validation == nullptr || m_validation->isHidden())
        return std::nullopt;
    return m_validation->text();
}

// No value hides the line, whereas an empty string leaves it visible without text. Before the
// action row exists the message is dropped.
void ExchangeFormFrame::setValidation(std::optional<QString> message)
{
    if (m_validation == nullptr)
        return;
    m_validation->setText(message.value_or(QString()));
    m_validation->setVisible(message.has_value());
}

void ExchangeFormFrame::showResult(ExchangeResultTone tone, const QString& title,
                                   const std::optional<QString>& message,
                                   const QList<ExchangeResultMetric>& metrics)
{
    // Removing the old card first keeps to one card at a time and lets the new one be appended at
    // the end of the column.
    clearResult();
    // A failure reads as its message; the log has the rest.
    const std::optional<QString> shown =
        message ? std::optional(platform::readableError(*message)) : std::nullopt;
    m_resultCard = new ExchangeResultCard(tone, title, shown, metrics, m_form);
    m_column->addWidget(m_resultCard);
    m_resultCard->show();
    scrollToEnd();
}

// The pointer is cleared by hand because deletion is deferred: a QPointer turns null only once the
// card is really destroyed, and until then resultCard would return the dying card.
void ExchangeFormFrame::clearResult()
{
    if (m_resultCard) {
        m_resultCard->hide();
        m_resultCard->deleteLater();
    }
    m_resultCard = nullptr;
}

void ExchangeFormFrame::scrollToEnd()
{
    QPointer<ExchangeFormFrame> self(this);
    QTimer::singleShot(0, this, [self] {
        if (!self)
            return;
        // Pending layout requests are carried out now, otherwise the scroll bar's maximum would
        // not yet count a card that was just added and the animation would stop short of it.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QScrollArea* area = nullptr;
        for (QWidget* up = self->m_form->parentWidget(); up != nullptr; up = up->parentWidget()) {
            if ((area = qobject_cast<QScrollArea*>(up)) != nullptr)
                break;
        }
        // Without a scroll area above the form there is nothing to move.
        if (area == nullptr)
            return;
        QScrollBar* bar = area->verticalScrollBar();
        // The bar is both target and parent, so the animation cannot outlive it; otherwise it
        // deletes itself when it stops.
        auto* ease = new QPropertyAnimation(bar, "value", bar);
        ease->setDuration(kScrollMs);
        ease->setEasingCurve(QEasingCurve::OutCubic);
        ease->setStartValue(bar->value());
        ease->setEndValue(bar->maximum());
        ease->start(QAbstractAnimation::DeleteWhenStopped);
    });
}

QLabel* ExchangeFormFrame::helpLabel(const QString& text, QWidget* parent)
{
    const ui_kit::AppTheme theme = ui_kit::AppThemeNotifier::of(parent);
    auto* help = new QLabel(text, parent);
    help->setObjectName(QStringLiteral("ExchangeFieldHelp"));
    help->setWordWrap(true);
    help->setFont(theme.font(ui_kit::AppTextRole::bodySmall));
    QPalette palette = help->palette();
    palette.setColor(QPalette::WindowText, theme.scheme.onSurfaceVariant);
    help->setPalette(palette);
    // The explicit hide matters: it sets the flag by which fieldBlock tells a help text that must
    // stay closed from a widget that has merely not been shown yet.
    help->hide();
    return help;
}

QLabel* ExchangeFormFrame::makeValidationLabel()
{
    // The centred validation message in the error colour.
    const ui_kit::AppTheme theme = ui_kit::AppThemeNotifier::of(m_form);
    auto* label = new QLabel(m_form);
    label->setObjectName(QStringLiteral("ExchangeValidationMessage"));
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    label->setFont(theme.font(ui_kit::AppTextRole::bodyMedium));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, theme.scheme.error);
    label->setPalette(palette);
    label->hide();
    return label;
}

QPushButton* ExchangeFormFrame::makeResetButton()
{
    const ui_kit::AppTheme theme = ui_kit::AppThemeNotifier::of(m_form);
    auto* reset = new QPushButton(platform::localized("Reset", "重置"), m_form);
    reset->setObjectName(QStringLiteral("ExchangeResetButton"));
    reset->setIcon(ui_kit::AppIcons::icon(ui_kit::AppIcon::refresh, theme.scheme.primary, 18));
    return reset;
}

QWidget* ExchangeFormFrame::fieldBlock(QWidget* label, QWidget* control, QLabel* help,
                                       QWidget* parent)
{
    // A field label is one short line; left to wrap it folds into the width of its first word.
    if (auto* field = qobject_cast<ui_kit::SettingsFieldLabel*>(label))
        field->textLabel()->setWordWrap(false);
    auto* block = new QWidget(parent);
    auto* column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    // Null parts are skipped, so a field without a help text passes null.
    for (QWidget* part : {label, control, static_cast<QWidget*>(help)}) {
        if (part == nullptr)
            continue;
        // A new widget also counts as hidden before its first show, so isHidden alone is not
        // enough. A fresh input is hidden without the explicit flag and gets shown; a help label
        // after hide() has both and stays closed. This must be read before setParent, which itself
        // hides the widget.
        const bool hidden = part->isHidden() && part->testAttribute(Qt::WA_WState_ExplicitShowHide);
        part->setParent(block);
        column->addWidget(part);
        part->setVisible(!hidden);
    }
    return block;
}

} // namespace mirt::settings
