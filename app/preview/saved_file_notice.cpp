/*
 * Shows the notice as a plain child widget of the top-level window. show() settles the text,
 * retires the notice found by its object name, then creates the new one, which places itself,
 * starts its timer and follows the window's resizes through an event filter. The timer, the
 * action, a press and a newer notice all close it with deleteLater(), so it is never destroyed
 * inside its own handlers. The action passes the path and the error sink to the reveal function,
 * by default a coroutine that reports failures through the sink.
 */
#include "preview/saved_file_notice.h"

#include "platform/localized_text.h"
#include "platform/readable_error.h"
#include "preview/file_manager_reveal.h"
#include "preview/saved_file_names.h"
#include "ui_kit/app_theme_notifier.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <qcoro/qcorotask.h>

namespace mirt::preview {

namespace {

constexpr int kNoticeMargin = 16;
constexpr int kNoticeHeight = 48;
const char* const kNoticeName = "mirtSavedFileNotice";

// Takes its arguments by value because the coroutine can outlive the click and the notice that
// started it. The caller drops the task, so a failure has to be caught here to reach the user.
QCoro::Task<void> revealAndReport(QString path, SavedFileNotice::ErrorSink onError)
{
    try {
        co_await FileManagerReveal::reveal(path);
    } catch (const std::exception& error) {
        if (onError) {
            onError(platform::localized("Operation failed: ", "操作失败：")
                    + platform::readableError(error));
        }
    }
}

} // namespace

int SavedFileNotice::cappedWidth(const QWidget* context)
{
    const QWidget* window = context ? context->window() : nullptr;
    const int width = window ? window->width() : 0;
    // A null context counts as width 0 and ends at 0 instead of -48. A window 400 wide gives 352,
    // one 1000 wide gives 480.
    return std::max(0, std::min(width - 48, 480));
}

SavedFileNotice* SavedFileNotice::current(const QWidget* context)
{
    if (!context || !context->window()) {
        return nullptr;
    }
    return context->window()->findChild<SavedFileNotice*>(QString::fromLatin1(kNoticeName),
                                                          Qt::FindDirectChildrenOnly);
}

SavedFileNotice* SavedFileNotice::show(QWidget* context, std::optional<QString> displayName,
                                       const QString& path, ErrorSink onError,
                                       std::optional<QString> message, Reveal reveal)
{
    if (!context || !context->window()) {
        return nullptr;
    }
    const QString shown =
        displayName ? *displayName : truncateFileNameForDisplay(fileNameFromPath(path));
    // A display name from the caller is shortened here too; one derived from the path has at most
    // 32 units already and passes unchanged.
    const QString text = message ? *message
                                 : platform::localized("Saved as: ", "已保存为：")
                                       + truncateFileNameForDisplay(shown);
    if (auto* old = current(context)) {
        old->deleteLater();
        // The old notice lives on until the event loop deletes it, so its name is cleared for
        // current() to find only the new one.
        old->setObjectName(QString());
    }
    if (!reveal) {
        reveal = [](const QString& file, ErrorSink sink) {
            revealAndReport(file, std::move(sink));
        };
    }
    auto* notice = new SavedFileNotice(context->window(), text, path, std::move(onError),
                                       std::move(reveal));
    // The qualified call is needed because the static show() hides the inherited one.
    notice->QWidget::show();
    notice->raise();
    return notice;
}

SavedFileNotice::SavedFileNotice(QWidget* window, const QString& text, const QString& path,
                                 ErrorSink onError, Reveal reveal)
    : QWidget(window), m_window(window), m_fullText(text), m_path(path)
{
    setObjectName(QString::fromLatin1(kNoticeName));
    setAttribute(Qt::WA_StyledBackground, false);
    const ui_kit::AppTheme theme = ui_kit::AppThemeNotifier::of(window);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 0, 8, 0);
    m_label = new QLabel(this);
    // Plain text keeps a file name that looks like markup from being rendered as such.
    m_label->setTextFormat(Qt::PlainText);
    QPalette palette = m_label->palette();
    palette.setColor(QPalette::WindowText, theme.scheme.onPrimary);
    m_label->setPalette(palette);
    row->addWidget(m_label, 1);
    m_action = new QPushButton(platform::localized("Show in Folder", "显示位置"), this);
    m_action->setFlat(true);
    m_action->setCursor(Qt::PointingHandCursor);
    m_action->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; font-weight: 600; "
                                           "padding: 6px 10px; }")
                                .arg(theme.scheme.onPrimary.name()));
    row->addWidget(m_action);
    connect(m_action, &QPushButton::clicked, this,
            [this, reveal = std::move(reveal), onError = std::move(onError)] {
                const QString file = m_path;
                reveal(file, onError);
                deleteLater();
            });
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &QObject::deleteLater);
    m_timer.start(kDurationMs);
    // Qt drops the filter by itself when the notice is destroyed, so nothing has to remove it.
    window->installEventFilter(this);
    place();
}

QString SavedFileNotice::text() const
{
    return m_fullText;
}

void SavedFileNotice::place()
{
    if (!m_window) {
        return;
    }
    const int width = cappedWidth(m_window);
    setFixedSize(width, kNoticeHeight);
    const int labelWidth = std::max(0, width - m_action->sizeHint().width() - 32);
    // The text is always elided from the full one, so a window that grows again brings back what
    // was cut.
    m_label->setText(m_label->fontMetrics().elidedText(m_fullText, Qt::ElideRight, labelWidth));
    // In a window of 400 × 300 the notice is 352 wide and sits at x = 24, y = 300 - 48 - 16 = 236.
    move((m_window->width() - width) / 2, m_window->height() - kNoticeHeight - kNoticeMargin);
}

bool SavedFileNotice::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_window && event->type() == QEvent::Resize) {
        place();
    }
    // The base returns false, so the window still handles its own resize.
    return QWidget::eventFilter(watched, event);
}

void SavedFileNotice::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(ui_kit::AppThemeNotifier::of(this).scheme.primary);
    painter.drawRoundedRect(rect(), 8, 8);
}

void SavedFileNotice::mousePressEvent(QMouseEvent*)
{
    // The base handler isn't called, as it would ignore the event and pass the press on to the
    // window underneath.
    deleteLater();
}

} // namespace mirt::preview
