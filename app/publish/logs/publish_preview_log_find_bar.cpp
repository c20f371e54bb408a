/*
 * Keeps a search field and the editor's find input in step, in both directions. Typed text goes
 * through a timer to the find input; results come back through a listener that refreshes the match
 * count and the buttons. Text set on the find input from elsewhere is copied into the field, and
 * one flag stops either copy from echoing back. Stepping with the buttons also moves the editor's
 * selection and view. Both controllers are held by reference and have to outlive the bar.
 */
#include "publish/logs/publish_preview_log_find_bar.h"

#include "editor_engine/model/code_find_controller.h"
#include "editor_engine/model/code_find_field.h"
#include "editor_engine/model/code_find_value.h"
#include "editor_engine/model/code_line_editing_controller.h"
#include "platform/localized_text.h"
#include "publish/logs/publish_log_icons.h"
#include "ui_kit/app_icons.h"
#include "ui_kit/app_theme_notifier.h"

#include <QAction>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QToolButton>

namespace mirt::publish {

PublishPreviewLogFindBar::PublishPreviewLogFindBar(engine::CodeFindController& findController,
                                                   engine::CodeLineEditingController& editController,
                                                   const PublishLogTimer::Factory& timers,
                                                   QWidget* parent)
    : QWidget(parent), m_findController(findController), m_editController(editController)
{
    setObjectName(QStringLiteral("PublishPreviewLogFindBar"));
    m_searchTimer = timers(kSearchDelay, false, [this] { applySearchToController(); });

    m_field = new QLineEdit(this);
    m_field->setObjectName(QStringLiteral("PublishLogSearchField"));
    m_field->setPlaceholderText(platform::localized("Search…", "搜索…"));
    m_field->setMaximumWidth(kMaxFieldWidth);
    // Seeded before textChanged is connected, so an existing search text does not start the timer.
    m_field->setText(m_findController.findInputController().text());
    m_field->installEventFilter(this);
    connect(m_field, &QLineEdit::textChanged, this, [this] { onLocalInputChanged(); });
    connect(m_field, &QLineEdit::returnPressed, this, [this] { onSubmitted(); });

    m_matchLabel = new QLabel(this);
    m_matchLabel->setObjectName(QStringLiteral("PublishLogMatchLabel"));
    m_previous = new QToolButton(this);
    m_previous->setObjectName(QStringLiteral("PublishLogPreviousMatch"));
    m_previous->setToolTip(platform::localized("Previous match", "上一处"));
    m_next = new QToolButton(this);
    m_next->setObjectName(QStringLiteral("PublishLogNextMatch"));
    m_next->setToolTip(platform::localized("Next match", "下一处"));
    for (QToolButton* button : {m_previous, m_next}) {
        // Without focus of their own the buttons leave the caret in the search field when clicked.
        button->setFocusPolicy(Qt::NoFocus);
        button->setAutoRaise(true);
    }
    connect(m_previous, &QToolButton::clicked, this, [this] { navigateMatch(false); });
    connect(m_next, &QToolButton::clicked, this, [this] { navigateMatch(true); });

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 8, 16, 8);
    row->setSpacing(0);
    row->addWidget(m_field, 1);
    row->addSpacing(12);
    row->addWidget(m_matchLabel);
    row->addSpacing(12);
    row->addWidget(m_previous);
    row->addSpacing(12);
    row->addWidget(m_next);
    row->addStretch(0);

    // Each listener is kept in a member because the destructor needs the same object to remove it
    // again.
    m_findListener = engine::makeListener([this] { rebuild(); });
    m_findController.addListener(m_findListener);
    m_findInputListener = engine::makeListener([this] { onFindControllerInputChanged(); });
    m_findController.findInputController().addListener(m_findInputListener);
    m_focusListener = engine::makeListener([this] {
        m_field->setFocus(Qt::OtherFocusReason);
        m_field->selectAll();
    });
    m_findController.findInputController().addFocusRequestListener(m_focusListener);
    // applyStyle creates the clear action that rebuild then looks up by name and hides for an
    // empty field, so this order matters.
    applyStyle();
    rebuild();
}

PublishPreviewLogFindBar::~PublishPreviewLogFindBar()
{
    // The timer callback and the listeners capture this bar, while the controllers live on after
    // it, so all of them are detached before the members go.
    m_searchTimer->stop();
    m_field->removeEventFilter(this);
    m_findController.removeListener(m_findListener);
    m_findController.findInputController().removeListener(m_findInputListener);
    m_findController.findInputController().removeFocusRequestListener(m_focusListener);
}

void PublishPreviewLogFindBar::applyStyle()
{
    const ui_kit::AppTheme theme = ui_kit::AppThemeNotifier::of(this);
    // Looked up by object name so that a further call finds the action instead of adding a second
    // one to the field.
    auto* clear = m_field->findChild<QAction*>(QStringLiteral("PublishLogSearchClear"));
    if (clear == nullptr) {
        clear = m_field->addAction(ui_kit::AppIcons::icon(ui_kit::AppIcon::close,
                                                          theme.scheme.onSurfaceVariant, 16),
                                   QLineEdit::TrailingPosition);
        clear->setObjectName(QStringLiteral("PublishLogSearchClear"));
        clear->setToolTip(platform::localized("Clear", "清除"));
        connect(clear, &QAction::triggered, this, [this] { clearSearchKeepFocus(); });
    }
    m_matchLabel->setFont(theme.font(ui_kit::AppTextRole::bodySmall));
    QPalette palette = m_matchLabel->palette();
    palette.setColor(QPalette::WindowText, theme.scheme.onSurfaceVariant);
    m_matchLabel->setPalette(palette);
    m_previous->setIcon(PublishLogIcons::icon(PublishLogIcons::Kind::arrowUp, theme.scheme.onSurface, 18));
    m_next->setIcon(PublishLogIcons::icon(PublishLogIcons::Kind::arrowDown, theme.scheme.onSurface, 18));
}

void PublishPreviewLogFindBar::paintEvent(QPaintEvent* event)
{
    QWidget::paintEvent(event);
    const ui_kit::AppTheme theme = ui_kit::AppThemeNotifier::of(this);
    QPainter painter(this);
    painter.fillRect(rect(), theme.scheme.surface);
    painter.fillRect(QRect(0, 0, width(), 1), theme.scheme.outlineVariant);
}

QString PublishPreviewLogFindBar::matchLabelText() const
{
    const auto& value = m_findController.value();
    if (!value || !value->result || value->result->matches.isEmpty())
        return QStringLiteral("0/0");
    // The index counts from zero: index 2 of 12 matches reads 3/12.
    return QStringLiteral("%1/%2").arg(value->result->index + 1).arg(value->result->matches.size());
}

void PublishPreviewLogFindBar::rebuild()
{
    m_matchLabel->setText(matchLabelText());
    const auto& value = m_findController.value();
    const bool hasMatches = value && value->result && !value->result->matches.isEmpty();
    m_previous->setEnabled(hasMatches);
    m_next->setEnabled(hasMatches);
    // This goes by the field's own text, so the clear action appears with the first key, before
    // the delayed search runs.
    if (auto* clear = m_field->findChild<QAction*>(QStringLiteral("PublishLogSearchClear")))
        clear->setVisible(!m_field->text().isEmpty());
}

void PublishPreviewLogFindBar::onLocalInputChanged()
{
    if (m_syncingInput)
        return;
    rebuild();
    if (!m_field->text().isEmpty()) {
        m_searchTimer->start();
    } else {
        // With no text there is nothing to wait for: a pending search is cancelled and the empty
        // text goes out directly.
        m_searchTimer->stop();
        applySearchToController();
    }
}

void PublishPreviewLogFindBar::applySearchToController()
{
    engine::CodeFindField& input = m_findController.findInputController();
    // The timer, Enter and the clear action all lead here, so an unchanged text must not be sent
    // again.
    if (input.text() == m_field->text())
        return;
    m_syncingInput = true;
    input.setText(m_field->text());
    m_syncingInput = false;
}

void PublishPreviewLogFindBar::onFindControllerInputChanged()
{
    if (m_syncingInput)
        return;
    const QString text = m_findController.findInputController().text();
    if (text == m_field->text())
        return;
    m_syncingInput = true;
    m_field->setText(text);
    m_syncingInput = false;
    // onLocalInputChanged returned early because of the flag, so the clear action is brought up to
    // date here.
    rebuild();
}

bool PublishPreviewLogFindBar::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_field && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Escape && m_field->hasFocus()) {
            if (!m_field->text().isEmpty()) {
                clearSearchKeepFocus();
                return true;
            }
            // The modal reads a first Escape in a text field as leaving the field; an empty
            // search has nothing to leave, so the modal is to hear it as a request to close.
            setFocus(Qt::OtherFocusReason);
        }
    }
    // An Escape in an empty field also ends here and is not consumed, so it travels on after the
    // focus has moved to the bar.
    return QWidget::eventFilter(watched, event);
}

void PublishPreviewLogFindBar::clearSearchKeepFocus()
{
    m_searchTimer->stop();
    // Clearing a field with text emits textChanged, which applies the empty search at once. An
    // empty field emits nothing, so the find input is brought into step directly.
    if (!m_field->text().isEmpty())
        m_field->clear();
    else
        applySearchToController();
    focusFindInputSelected();
}

void PublishPreviewLogFindBar::focusFindInputSelected()
{
    m_findController.focusOnFindInput();
}

void PublishPreviewLogFindBar::onSubmitted()
{
    // Enter does not wait for the delay. The result is read only after the text is applied;
    // without matches, Enter stops at focusing the field. Otherwise it moves on by one match, so
    // pressing it again walks through them.
    m_searchTimer->stop();
    applySearchToController();
    focusFindInputSelected();
    const auto& value = m_findController.value();
    if (value && value->result && !value->result->matches.isEmpty()) {
        m_findController.nextMatch();
        focusFindInputSelected();
    }
}

void PublishPreviewLogFindBar::navigateMatch(bool forward)
{
    if (forward)
        m_findController.nextMatch();
    else
        m_findController.previousMatch();
    // The scroll reads the current match, so it has to follow the move.
    scrollToCurrentFindMatch();
}

void PublishPreviewLogFindBar::scrollToCurrentFindMatch()
{
    const auto match = m_findController.currentMatchSelection();
    if (!match)
        return;
    m_editController.setSelection(*match);
    engine::CodeLinePosition position = match->start();
    // A match on one line is centred on its middle: offsets 10 and 20 give 15. Across lines the
    // two offsets belong to different lines and their mean has no use, so the start stays.
    if (match->baseIndex == match->extentIndex)
        position.offset = (match->baseOffset + match->extentOffset) / 2;
    m_editController.makePositionCenterIfInvisible(position);
}

} // namespace mirt::publish
