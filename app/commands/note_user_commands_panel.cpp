/*
 * Shows the state of a script command list as a column of widgets and hands a clicked card's
 * script to a callback. The list's signal, a new width and a click on an expand button lead to
 * rebuild(), which throws the old widgets away and builds new ones from the list's status. What
 * must outlive a rebuild is kept in the panel: the ids of expanded cards and the width last built
 * for. A card carries its script as a dynamic property, which the event filter reads back on a
 * mouse release.
 */
#include "commands/note_user_commands_panel.h"

#include "commands/user_script_command_list.h"
#include "ui_kit/app_icons.h"
#include "ui_kit/app_progress_ring.h"
#include "ui_kit/app_theme_notifier.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollArea>
#include <QTextLayout>
#include <QToolButton>
#include <QTransform>
#include <QVBoxLayout>

namespace mirt::commands {

namespace {

constexpr int kCardGap = 8;
constexpr int kCardPadding = 12;
constexpr int kBadgeSize = 24;
constexpr int kExpandButtonSize = 24;
constexpr int kCollapsedLines = 2;
const char* const kScriptProperty = "userCommandScript";

// The text cut to `lines` lines of `width`, the last one ending in an ellipsis when cut.
QString elideToLines(const QString& text, const QFont& font, int width, int lines)
{
    QTextLayout layout(text, font);
    layout.beginLayout();
    QString out;
    for (int i = 0; i < lines; ++i) {
        QTextLine line = layout.createLine();
        // The text is used up before the line limit, so a short text comes back whole and without
        // an ellipsis.
        if (!line.isValid())
            break;
        // The width decides where the line breaks, so it must be set before the line's length is
        // read.
        line.setLineWidth(width);
        const QString part = text.mid(line.textStart(), line.textLength());
        if (i == lines - 1 && line.textStart() + line.textLength() < text.size()) {
            // The last allowed line takes all the remaining text, not just its own part, so that
            // elidedText() sees an overflow and adds the ellipsis. simplified() folds line breaks
            // and runs of blanks to keep the rest on one line.
            out += QFontMetrics(font).elidedText(text.mid(line.textStart()).simplified(),
                                                 Qt::ElideRight, width);
            break;
        }
        // No line break goes between the pieces: the label that shows the result wraps it again by
        // itself.
        out += part;
    }
    layout.endLayout();
    return out;
}

QIcon expandIcon(bool expanded, const QColor& color)
{
    const QIcon more = ui_kit::AppIcons::icon(ui_kit::AppIcon::expandMore, color, 20);
    if (!expanded)
        return more;
    // The collapse arrow is the expand arrow turned upside down.
    return QIcon(more.pixmap(20).transformed(QTransform().rotate(180)));
}

} // namespace

NoteUserCommandsPanel::NoteUserCommandsPanel(UserScriptCommandList& list, RunCommand onRunCommand,
                                             QWidget* parent)
    : QWidget(parent), m_list(&list), m_onRunCommand(std::move(onRunCommand)),
      m_layout(new QVBoxLayout(this))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    connect(&list, &UserScriptCommandList::changed, this, &NoteUserCommandsPanel::rebuild);
    // The list may have left the idle state before this panel existed, so the first build cannot
    // wait for a signal.
    rebuild();
}

// The spinner and the messages adapt through the layout alone, so only loaded cards are rebuilt.
// rebuild() records the width it used, so a change of height alone builds nothing.
void NoteUserCommandsPanel::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Ellipses and expand buttons depend on the width.
    if (m_list && m_list->status() == UserScriptCommandList::Status::loaded &&
        width() != m_builtWidth)
        rebuild();
}

bool NoteUserCommandsPanel::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        const QVariant script = watched->property(kScriptProperty);
        // Without a callback the release is passed on as if the card were not clickable.
        if (script.isValid() && m_onRunCommand) {
            m_onRunCommand(script.toString());
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void NoteUserCommandsPanel::rebuild()
{
    while (QLayoutItem* item = m_layout->takeAt(0)) {
        // deleteLater() keeps the widget until control is back in the event loop, so a rebuild set
        // off from inside a card's own event does not destroy that card under it.
        if (QWidget* widget = item->widget())
            widget->deleteLater();
        // takeAt() hands over the item, so it is freed here. A stretch has no widget and needs
        // nothing more.
        delete item;
    }
    // Set ahead of the early returns, so the width is recorded in every state.
    m_builtWidth = width();
    // The guarded pointer turns null once the list is destroyed; the panel then stays empty.
    if (!m_list)
        return;
    const ui_kit::AppTheme theme = ui_kit::AppThemeNotifier::of(this);
    const auto centred = [this](QWidget* widget) {
        m_layout->addStretch();
        m_layout->addWidget(widget, 0, Qt::AlignCenter);
        m_layout->addStretch();
    };
    const auto centredText = [&](const QString& text, const QColor& color) {
        auto* label = new QLabel(text, this);
        label->setObjectName(QStringLiteral("userCommandsMessage"));
        // Plain text keeps markup in an error message from being rendered.
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
        label->setAlignment(Qt::AlignCenter);
        label->setStyleSheet(QStringLiteral("color: %1;").arg(color.name()));
        centred(label);
    };
    switch (m_list->status()) {
    case UserScriptCommandList::Status::idle:
    case UserScriptCommandList::Status::loading:
        centred(new ui_kit::AppProgressRing(24, 2, this));
        return;
    case UserScriptCommandList::Status::failed:
        centredText(kFailurePrefix + m_list->error(), theme.scheme.error);
        return;
    case UserScriptCommandList::Status::loaded:
        break;
    }
    if (m_list->commands().isEmpty()) {
        centredText(kEmptyText, theme.scheme.onSurfaceVariant);
        return;
    }
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget(scroll);
    auto* cards = new QVBoxLayout(content);
    cards->setContentsMargins(0, 0, 0, 0);
    cards->setSpacing(kCardGap);
    // A width to measure text against, not the card's size, which the layout sets. A panel 400
    // wide gives 400 - 2 * 12 = 376.
    const int cardWidth = std::max(120, width() - 2 * kCardPadding);
    int index = 0;
    for (const UserScriptCommand& command : m_list->commands())
        cards->addWidget(buildCard(++index, command.id, command.title,
                                   command.description.trimmed(), command.script, cardWidth));
    // Takes up the spare height, so a few cards stay at the top instead of spreading out.
    cards->addStretch();
    scroll->setWidget(content);
    m_layout->addWidget(scroll);
}

// Builds one card without a parent; adding it to the caller's layout gives it one. `index` is the
// number shown, starting at 1, and `width` is the measuring width from rebuild().
QWidget* NoteUserCommandsPanel::buildCard(int index, const QString& id, const QString& title,
                                          const QString& description, const QString& script,
                                          int width)
{
    const ui_kit::AppTheme theme = ui_kit::AppThemeNotifier::of(this);
    auto* card = new QFrame;
    card->setObjectName(QStringLiteral("userCommandCard"));
    card->setProperty(kScriptProperty, script);
    card->setCursor(Qt::PointingHandCursor);
    // The id selector limits the rule to the card; a bare rule would also reach the labels inside
    // it.
    card->setStyleSheet(QStringLiteral("#userCommandCard { background: %1; border-radius: 8px; }")
                            .arg(theme.scheme.surfaceContainerHighest.name()));
    // The labels leave mouse events unhandled, so a click on the text reaches the card and this
    // filter too. The expand button consumes its own clicks and does not run the script.
    card->installEventFilter(this);
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(kCardPadding, kCardPadding, kCardPadding, kCardPadding);

    auto* badge = new QLabel(QString::number(index), card);
    badge->setObjectName(QStringLiteral("userCommandBadge"));
    badge->setAlignment(Qt::AlignCenter);
    badge->setFixedSize(kBadgeSize, kBadgeSize);
    badge->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: %3px;")
                             .arg(theme.scheme.primaryContainer.name(),
                                  theme.scheme.onPrimaryContainer.name())
                             .arg(kBadgeSize / 2));
    row->addWidget(badge, 0, Qt::AlignTop);

    auto* texts = new QVBoxLayout;
    // Takes off the badge, both outer paddings and one more padding: 376 - 24 - 36 = 316.
    const int textWidth = std::max(40, width - kBadgeSize - 3 * kCardPadding);
    auto* titleLabel = new QLabel(card);
    titleLabel->setObjectName(QStringLiteral("userCommandTitle"));
    titleLabel->setTextFormat(Qt::PlainText);
    titleLabel->setText(titleLabel->fontMetrics().elidedText(title, Qt::ElideRight, textWidth));
    titleLabel->setToolTip(title);
    texts->addWidget(titleLabel);
    // The description arrives trimmed, so a blank one leaves the card with its title only.
    if (!description.isEmpty()) {
        auto* line = new QHBoxLayout;
        auto* descriptionLabel = new QLabel(card);
        descriptionLabel->setObjectName(QStringLiteral("userCommandDescription"));
        descriptionLabel->setTextFormat(Qt::PlainText);
        descriptionLabel->setWordWrap(true);
        descriptionLabel->setStyleSheet(
            QStringLiteral("color: %1;").arg(theme.scheme.onSurfaceVariant.name()));
        const bool expanded = m_expanded.contains(id);
        // Measured as one line against the space left beside the button. With a text width of 316
        // the limit is 292: a description 300 wide gets a button, though it would fit without one.
        const bool overflows =
            descriptionLabel->fontMetrics().horizontalAdvance(description) >
            textWidth - kExpandButtonSize;
        const int descriptionWidth = overflows ? textWidth - kExpandButtonSize : textWidth;
        descriptionLabel->setText(expanded ? description
                                           : elideToLines(description, descriptionLabel->font(),
                                                          descriptionWidth, kCollapsedLines));
        line->addWidget(descriptionLabel, 1);
        if (overflows) {
            auto* expand = new QToolButton(card);
            expand->setObjectName(QStringLiteral("userCommandExpand"));
            expand->setAutoRaise(true);
            expand->setCheckable(true);
            expand->setChecked(expanded);
            expand->setFixedSize(kExpandButtonSize, kExpandButtonSize);
            expand->setIcon(expandIcon(expanded, theme.scheme.onSurfaceVariant));
            connect(expand, &QToolButton::clicked, this, [this, id] {
                // remove() returns false for an id that was not expanded, which makes this a
                // toggle.
                if (!m_expanded.remove(id))
                    m_expanded.insert(id);
                // Queued because rebuild() discards the very button whose click is being handled.
                QMetaObject::invokeMethod(this, &NoteUserCommandsPanel::rebuild,
                                          Qt::QueuedConnection);
            });
            line->addWidget(expand, 0, Qt::AlignTop);
        }
        texts->addLayout(line);
    }
    row->addLayout(texts, 1);
    return card;
}

} // namespace mirt::commands
