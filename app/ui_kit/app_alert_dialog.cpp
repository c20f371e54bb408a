/*
 * Shows a modal alert with a title, a text or content widget and a row of buttons, and reports the
 * answer as the id of the chosen action, or an empty string when it is dismissed. open() makes the
 * dialog the surface of a ModalOverlay. Closing buttons, a press on the barrier and Escape all
 * lead to done(), which emits finished and then closes the layer. exec() awaits that signal, and
 * ask() builds a dialog and awaits exec(). m_finished keeps the answer to a single one, also when
 * the destructor has to give it.
 */
#include "ui_kit/app_alert_dialog.h"

#include "ui_kit/app_theme_notifier.h"
#include "ui_kit/modal_completion.h"
#include "ui_kit/modal_layout.h"

#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

namespace mirt::ui_kit {

namespace {

constexpr int kAlertPadding = 24;
constexpr int kAlertTitleGap = 16;
constexpr int kAlertActionsGap = 24;
constexpr int kAlertActionSpacing = 8;

const char* variantOf(AppAlertActionStyle style)
{
    switch (style) {
    case AppAlertActionStyle::text:
        return "text";
    case AppAlertActionStyle::filled:
        return "filled";
    case AppAlertActionStyle::danger:
        return "danger";
    }
    return "text";
}

} // namespace

AppAlertDialog::AppAlertDialog(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("AppAlertDialog"));
    setAttribute(Qt::WA_StyledBackground, false);
    setFocusPolicy(Qt::StrongFocus);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(kAlertPadding, kAlertPadding, kAlertPadding, kAlertPadding);
    column->setSpacing(0);

    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("AppAlertDialogTitle"));
    m_title->setTextFormat(Qt::PlainText);
    m_title->setWordWrap(true);
    // Hidden until setTitle gets a text, so an alert without a title has no empty line at the top.
    m_title->hide();
    column->addWidget(m_title);

    auto* bodyHost = new QWidget(this);
    m_body = new QVBoxLayout(bodyHost);
    m_body->setContentsMargins(0, 0, 0, 0);
    m_body->setSpacing(kAlertTitleGap);
    m_text = new QLabel(bodyHost);
    m_text->setObjectName(QStringLiteral("AppAlertDialogText"));
    m_text->setTextFormat(Qt::PlainText);
    m_text->setWordWrap(true);
    m_text->hide();
    m_body->addWidget(m_text);
    column->addWidget(bodyHost);

    m_actionRow = new QWidget(this);
    auto* actions = new QHBoxLayout(m_actionRow);
    actions->setContentsMargins(0, kAlertActionsGap, 0, 0);
    actions->setSpacing(kAlertActionSpacing);
    actions->addStretch(1);
    column->addWidget(m_actionRow);

    auto* shadow = new QGraphicsDropShadowEffect(this);
    shadow->setBlurRadius(24);
    shadow->setOffset(0, 6);
    shadow->setColor(QColor(0, 0, 0, 60));
    setGraphicsEffect(shadow);
    applyTheme();
}

AppAlertDialog::~AppAlertDialog()
{
    // A window closing under the dialog still gives its waiter an answer.
    if (!m_finished) {
        // Set before the signal, so a slot that calls done() from here returns at once.
        m_finished = true;
        emit finished(QString());
    }
}

void AppAlertDialog::setTitle(const QString& title)
{
    m_title->setText(title);
    m_title->setVisible(!title.isEmpty());
    // The spacing also falls between the body and the buttons, on top of the button row's own
    // margin: 16 + 24 = 40 pixels with a title, 24 without.
    if (auto* column = static_cast<QVBoxLayout*>(layout()))
        column->setSpacing(title.isEmpty() ? 0 : kAlertTitleGap);
}

void AppAlertDialog::setText(const QString& text)
{
    m_text->setText(text);
    m_text->setVisible(!text.isEmpty());
}

void AppAlertDialog::setContent(QWidget* content)
{
    // The old widget is deleted later by the event loop, so content can be replaced from one of
    // its own signals. Passing null leaves just the text.
    if (m_content != nullptr)
        m_content->deleteLater();
    m_content = content;
    if (content != nullptr)
        m_body->addWidget(content);
}

QPushButton* AppAlertDialog::addAction(const AppAlertAction& action)
{
    auto* button = new QPushButton(action.label, m_actionRow);
    button->setProperty("variant", QString::fromLatin1(variantOf(action.style)));
    button->setProperty("actionId", action.id);
    button->setCursor(Qt::PointingHandCursor);
    button->setAutoDefault(false);
    m_actionRow->layout()->addWidget(button);
    m_buttons << button;
    // Text actions do not become the default. In an alert made only of them, Enter presses a
    // button only if that button has the focus.
    if (action.style != AppAlertActionStyle::text) {
        // The confirming action comes last in the row; a later one takes over.
        if (QPushButton* previous = defaultButton())
            previous->setDefault(false);
        button->setDefault(true);
    }
    const QString id = action.id;
    // actionTriggered goes out for every click, and finished follows only for an action that
    // closes the dialog. If a slot has already called done(), the call below does nothing.
    const bool closes = action.closesDialog;
    connect(button, &QPushButton::clicked, this, [this, id, closes] {
        emit actionTriggered(id);
        if (closes)
            done(id);
    });
    return button;
}

// Searches in the order the actions were added: the first match wins when ids repeat, and an
// unknown id gives null.
QPushButton* AppAlertDialog::actionButton(const QString& id) const
{
    for (QPushButton* button : m_buttons) {
        if (button->property("actionId").toString() == id)
            return button;
    }
    return nullptr;
}

QPushButton* AppAlertDialog::defaultButton() const
{
    for (QPushButton* button : m_buttons) {
        if (button->isDefault())
            return button;
    }
    return nullptr;
}

QString AppAlertDialog::title() const
{
    return m_title->text();
}

QString AppAlertDialog::text() const
{
    return m_text->text();
}

void AppAlertDialog::open(QWidget* context)
{
    // A dialog opens once: the call is ignored while it is open, after it has been answered, or
    // without a context widget. exec() handles the refusal for a missing context.
    if (m_overlay || m_finished || context == nullptr)
        return;
    auto* overlay = new ModalOverlay(context);
    overlay->setObjectName(QStringLiteral("AppAlertDialogLayer"));
    m_overlay = overlay;
    applyTheme();
    QColor barrier = AppThemeNotifier::of(context).scheme.scrim;
    if (!barrier.isValid())
        barrier = Qt::black;
    barrier.setAlphaF(float(m_barrierOpacity));
    overlay->setBarrierColor(barrier);
    overlay->setSurface(this, [](const QRect& area, const QWidget& surface) {
        // The width is the area less a margin on each side, held between kMinWidth and kMaxWidth.
        // The area's width is part of the final minimum, so a window narrower than kMinWidth gets
        // a dialog of exactly its own width.
        const int available = std::max(0, area.width() - 2 * kWindowMargin);
        const int width = std::min({kMaxWidth, std::max(kMinWidth, available), area.width()});
        // The wrapped labels grow taller as the dialog gets narrower, so the height is asked for
        // the chosen width and then cut to the area.
        const int height = surface.hasHeightForWidth() ? surface.heightForWidth(width)
                                                       : surface.sizeHint().height();
        QRect r(0, 0, width, std::min(height, area.height()));
        r.moveCenter(area.center());
        return r;
    });
    // Both ways of dismissing use the default argument, so the waiter gets an empty id.
    connect(overlay, &ModalOverlay::barrierPressed, this, [this] { done(); });
    connect(overlay, &ModalOverlay::escapePressed, this, [this] { done(); });
    overlay->open();
    show();
    // A content widget (a text field) takes the focus; otherwise the dialog itself, so that
    // Escape reaches the layer.
    if (m_content != nullptr &&
        (m_content->focusPolicy() != Qt::NoFocus || m_content->focusProxy() != nullptr))
        m_content->setFocus(Qt::PopupFocusReason);
    else if (!isAncestorOf(focusWidget()))
        setFocus(Qt::PopupFocusReason);
}

void AppAlertDialog::done(const QString& actionId)
{
    if (m_finished)
        return;
    // The state changes before the signal goes out, so a slot that calls done() or open() again
    // has no effect. The overlay is kept in a local because the member is already cleared when the
    // layer has to be closed. A dialog that never had a layer deletes itself instead.
    m_finished = true;
    ModalOverlay* overlay = m_overlay;
    m_overlay = nullptr;
    emit finished(actionId);
    // The layer owns the dialog: both go once the answer has been given.
    if (overlay != nullptr)
        overlay->close();
    else
        deleteLater();
}

QCoro::Task<QString> AppAlertDialog::exec(QWidget* context)
{
    // A separate object holds the result because the dialog may be gone when the wait ends.
    // Nothing after the co_await touches the dialog, and its destructor also emits finished, which
    // completes the wait.
    auto* completion = new ModalCompletion();
    // Connected before open(), so an answer given while opening is not lost.
    connect(this, &AppAlertDialog::finished, completion,
            [completion](const QString& id) { completion->finish(id); });
    open(context);
    // When open() refuses, for example for a null context, done() answers with an empty id, so the
    // wait below can end.
    if (!isOpen() && !m_finished)
        done();
    const QVariant result = co_await completion->wait();
    completion->deleteLater();
    co_return result.toString();
}

QCoro::Task<QString> AppAlertDialog::ask(QWidget* context, const QString& title,
                                         const QString& text, const QList<AppAlertAction>& actions)
{
    // A QCoro task starts running at once, so the title, text and actions passed by reference are
    // read before the first suspension, while temporaries in the caller's expression still exist.
    auto* dialog = new AppAlertDialog();
    dialog->setTitle(title);
    dialog->setText(text);
    for (const AppAlertAction& action : actions)
        dialog->addAction(action);
    co_return co_await dialog->exec(context);
}

QList<AppAlertDialog*> AppAlertDialog::openDialogs(const QWidget* widget)
{
    QList<AppAlertDialog*> result;
    for (ModalOverlay* overlay : ModalOverlay::openOverlays(widget)) {
        // Layers can carry other kinds of surface; the cast gives null for those and they are
        // skipped.
        if (auto* dialog = qobject_cast<AppAlertDialog*>(overlay->surface());
            dialog && dialog->isOpen())
            result << dialog;
    }
    return result;
}

void AppAlertDialog::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const AppTheme theme = AppThemeNotifier::of(this);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), ModalLayout::kCornerRadius, ModalLayout::kCornerRadius);
    painter.fillPath(path, theme.scheme.surfaceContainerHigh);
}

void AppAlertDialog::keyPressEvent(QKeyEvent* event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // The keypad's Enter arrives with KeypadModifier set, so that flag is masked out. Enter with
    // Shift, Ctrl or another modifier is passed on like any other key.
    if (!enter || (event->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) {
        QWidget::keyPressEvent(event);
        return;
    }
    QWidget* focus = focusWidget();
    // A content widget (a name field) submits on Enter itself when it means to.
    if (m_content != nullptr && (focus == m_content || m_content->isAncestorOf(focus))) {
        QWidget::keyPressEvent(event);
        return;
    }
    auto* focusedButton = qobject_cast<QPushButton*>(focus);
    // A focused button of this dialog wins over the default one: with a cancel button focused,
    // Enter presses it even if another button is the default. Focus elsewhere makes the cast null
    // and falls back to the default.
    QPushButton* target = m_buttons.contains(focusedButton) ? focusedButton : defaultButton();
    // With no usable button, Enter goes on to the base class, which leaves it for the parent
    // widget.
    if (target == nullptr || !target->isEnabled() || !target->isVisible()) {
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
    target->click();
}

void AppAlertDialog::changeEvent(QEvent* event)
{
    // applyTheme sets fonts and palettes on the labels, not on the dialog itself, so it does not
    // set off this event again.
    if (event->type() == QEvent::PaletteChange)
        applyTheme();
    QWidget::changeEvent(event);
}

void AppAlertDialog::applyTheme()
{
    const AppTheme theme = AppThemeNotifier::of(this);
    QFont titleFont = theme.font(AppTextRole::titleLarge);
    titleFont.setWeight(QFont::Weight(theme.controls.dialogTitleWeight));
    m_title->setFont(titleFont);
    m_text->setFont(theme.font(AppTextRole::bodyMedium));
    // Starts from the label's current palette and replaces one role, which leaves its other
    // colours as they were.
    QPalette titlePalette = m_title->palette();
    titlePalette.setColor(QPalette::WindowText, theme.scheme.onSurface);
    m_title->setPalette(titlePalette);
    QPalette textPalette = m_text->palette();
    textPalette.setColor(QPalette::WindowText, theme.scheme.onSurfaceVariant);
    m_text->setPalette(textPalette);
}

} // namespace mirt::ui_kit
