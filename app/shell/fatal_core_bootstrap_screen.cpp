/*
 * Shows a failed start of the core as a card with the error and the Copy, Retry and Exit buttons.
 * The constructor builds the widgets once; setInputs then turns the exception into stored state,
 * and retranslate turns that state into the visible texts, which lets a language change run it
 * again on its own. applyTheme does the same for colours, fonts and icons. A damaged database
 * found in the error selects another explanation and another detail, both on the screen and for
 * Copy. Two event filters do the sizing: one fits the card to the window, the other fits the
 * detail field to its text.
 */
#include "shell/fatal_core_bootstrap_screen.h"

#include "platform/localized_text.h"
#include "platform/logging.h"
#include "platform/readable_error.h"
#include "shell/app_log_file.h"
#include "shell/busy_spinner.h"
#include "ui_kit/app_icons.h"
#include "ui_kit/app_style.h"
#include "ui_kit/app_theme_notifier.h"
#include "ui_kit/toast.h"

#include <QAbstractTextDocumentLayout>
#include <QClipboard>
#include <QDate>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QScopedValueRollback>
#include <QScrollArea>
#include <QTextDocument>
#include <QTextEdit>
#include <QVBoxLayout>
#include <QtMath>
#include "vesko/wire/errors.h"

MIRT_LOGGING_CATEGORY(lcFatalScreen, "mirt.shell.fatal_core_screen")
// The failure in full, stack included, reaches the log file in every build: the screen sends
// the user there for what it does not show.
Q_LOGGING_CATEGORY(lcFatalFailure, "vesko.shell.fatal_core_failure")

namespace mirt::shell {

namespace {

using platform::localized;

constexpr int kCardMaxWidth = 520;
constexpr int kWindowMargin = 24;
constexpr int kIconSize = 40;
constexpr int kSpinnerSize = 18;
constexpr int kActionGap = 8;

// Keeps the card at 520 pixels, or narrower when the window leaves less room.
class CardWidthKeeper final : public QObject {
public:
    // The card is the parent, so the keeper is deleted along with it, and Qt removes the event
    // filter of a destroyed object by itself.
    CardWidthKeeper(QWidget* screen, QWidget* card) : QObject(card), m_screen(screen), m_card(card)
    {
        screen->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_screen && event->type() == QEvent::Resize) {
            // A screen 1000 pixels wide leaves 952, so the card stays at 520; one of 500 leaves
            // 452, which the card takes. Below 48 pixels the room is negative and is raised to 0.
            const int room = m_screen->width() - 2 * kWindowMargin;
            m_card->setFixedWidth(qMax(0, qMin(kCardMaxWidth, room)));
        }
        // The event is only observed; returning true would keep the screen from handling its own
        // resize.
        return false;
    }

private:
    QWidget* m_screen;
    QWidget* m_card;
};

// Keeps a text field exactly as tall as its text at its own width, with the padding the style
// gives it, so that the body scrolls as one and a short text is never cut: the height follows
// every relayout, and is measured again when the field's width, font or style changes.
class TextHeightKeeper final : public QObject {
public:
    // The connection is to the layout the document has at this moment. Giving the field another
    // document or layout later would leave its height no longer following the text.
    explicit TextHeightKeeper(QTextEdit* edit) : QObject(edit), m_edit(edit)
    {
        edit->installEventFilter(this);
        connect(edit->document()->documentLayout(),
                &QAbstractTextDocumentLayout::documentSizeChanged, this, [this] { fit(); });
    }

    // Can re-enter itself: setTextWidth may emit documentSizeChanged, which calls fit() again. The
    // comparisons of width and height end this, since the nested call finds the values already
    // set.
    void fit()
    {
        QTextDocument* document = m_edit->document();
        // Zero until the field has been laid out; the text width is then left alone instead of
        // wrapping at nothing.
        const int width = m_edit->viewport()->width();
        if (width > 0 && !qFuzzyCompare(document->textWidth(), qreal(width)))
            document->setTextWidth(width);
        // The style's padding and frame sit between the field's edge and its text.
        const int chrome = m_edit->height() - m_edit->viewport()->height();
        // Rounded up so that the last line is not cut. Text 37.2 pixels high in a field of 100
        // with a viewport of 92 gives 38 + 8 = 46.
        const int height = qCeil(document->size().height()) + qMax(0, chrome);
        // A new height causes another resize event, which queues another fit(); skipping an equal
        // height is what ends that cycle.
        if (m_edit->height() != height)
            m_edit->setFixedHeight(height);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if (watched == m_edit && (type == QEvent::Resize || type == QEvent::FontChange ||
                                  type == QEvent::StyleChange || type == QEvent::Polish)) {
            // Queued, because the filter sees the event before the field has handled it: the
            // viewport still has its old size at this point, and measuring now would use that.
            QMetaObject::invokeMethod(this, [this] { fit(); }, Qt::QueuedConnection);
        }
        return false;
    }

private:
    QTextEdit* m_edit;
};

} // namespace

// Either callback may be empty; the click handlers check before calling.
FatalCoreBootstrapScreen::FatalCoreBootstrapScreen(std::function<void()> onRetry,
                                                   std::function<void()> onExit, QWidget* parent)
    : QWidget(parent), m_onRetry(std::move(onRetry)), m_onExit(std::move(onExit))
{
    setObjectName(QStringLiteral("fatalCoreBootstrapScreen"));
    setAttribute(Qt::WA_StyledBackground);

    auto* outer = new QGridLayout(this);
    outer->setContentsMargins(kWindowMargin, kWindowMargin, kWindowMargin, kWindowMargin);
    // The card narrows with the window (CardWidthKeeper); its width must not hold the window.
    outer->setSizeConstraint(QLayout::SetNoConstraint);

    m_card = new QWidget(this);
    m_card->setObjectName(QStringLiteral("fatalCoreCard"));
    m_card->setAttribute(Qt::WA_StyledBackground);
    // The starting width; CardWidthKeeper corrects it at the screen's first resize.
    m_card->setFixedWidth(kCardMaxWidth);
    new CardWidthKeeper(this, m_card);
    outer->addWidget(m_card, 0, 0, Qt::AlignCenter);

    auto* column = new QVBoxLayout(m_card);
    column->setContentsMargins(24, 24, 24, 20);
    column->setSpacing(16);

    m_icon = new QLabel(m_card);
    m_icon->setFixedSize(kIconSize, kIconSize);
    column->addWidget(m_icon);

    m_title = new QLabel(m_card);
    m_title->setObjectName(QStringLiteral("fatalCoreTitle"));
    m_title->setWordWrap(true);
    column->addWidget(m_title);

    auto* scroll = new QScrollArea(m_card);
    scroll->setObjectName(QStringLiteral("fatalCoreBody"));
    // Lets the body take the width of the scroll area, so that its texts wrap there instead of
    // needing the horizontal scroll bar that is switched off below.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* body = new QWidget(scroll);
    body->setObjectName(QStringLiteral("fatalCoreBodyContent"));
    auto* bodyColumn = new QVBoxLayout(body);
    bodyColumn->setContentsMargins(0, 0, 0, 0);
    bodyColumn->setSpacing(8);
    m_explanation = new QLabel(body);
    m_explanation->setWordWrap(true);
    bodyColumn->addWidget(m_explanation);
    m_detailsLabel = new QLabel(body);
    m_detailsLabel->setObjectName(QStringLiteral("fatalCoreDetailsLabel"));
    bodyColumn->addWidget(m_detailsLabel);
    // Plain text (the detail comes from outside: never read as markup) that breaks long paths
    // anywhere and grows to its full height, so that the body scrolls as one.
    m_detailText = new QTextEdit(body);
    m_detailText->setObjectName(QStringLiteral("fatalCoreDetail"));
    m_detailText->setReadOnly(true);
    m_detailText->setAcceptRichText(false);
    m_detailText->setFrameShape(QFrame::NoFrame);
    m_detailText->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_detailText->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_detailText->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    m_detailText->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_detailText->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // Without the document's own margin the detail text lines up with the labels above it.
    m_detailText->document()->setDocumentMargin(0);
    // The width hint is ignored, so that the field takes the width the body has and never asks for
    // more; the fixed height belongs to TextHeightKeeper.
    m_detailText->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    new TextHeightKeeper(m_detailText);
    bodyColumn->addWidget(m_detailText);
    bodyColumn->addStretch();
    scroll->setWidget(body);
    // The stretch gives the spare height to the body: the title and the buttons stay in view while
    // a long detail scrolls between them.
    column->addWidget(scroll, 1);

    auto* actions = new QHBoxLayout();
    actions->setSpacing(kActionGap);
    m_copy = new QPushButton(m_card);
    m_copy->setProperty("variant", QStringLiteral("text"));
    actions->addWidget(m_copy);
    actions->addStretch();
    m_retry = new QPushButton(m_card);
    auto* retryInner = new QHBoxLayout(m_retry);
    retryInner->setContentsMargins(0, 0, 0, 0);
    // Lives in a layout inside the button, centred where the label is otherwise drawn; retranslate
    // blanks the label while a retry runs, so the two do not overlap.
    m_spinner = new BusySpinner(kSpinnerSize, m_retry);
    m_spinner->hide();
    retryInner->addWidget(m_spinner, 0, Qt::AlignCenter);
    actions->addWidget(m_retry);
    m_exit = new QPushButton(m_card);
    m_exit->setProperty("variant", QStringLiteral("filled"));
    m_exit->setDefault(true);
    actions->addWidget(m_exit);
    column->addLayout(actions);

    connect(m_copy, &QPushButton::clicked, this, &FatalCoreBootstrapScreen::copyErrorDetail);
    connect(m_retry, &QPushButton::clicked, this, [this] {
        if (m_onRetry && !m_retrying) {
            m_onRetry();
        }
    });
    connect(m_exit, &QPushButton::clicked, this, [this] {
        if (m_onExit && !m_retrying) {
            m_onExit();
        }
    });
    connect(&platform::ActiveLocalization::instance(), &platform::ActiveLocalization::changed, this,
            &FatalCoreBootstrapScreen::retranslate);

    applyTheme();
    // No failure is known yet, so this fills in the general explanation and leaves the detail
    // empty until setInputs is called.
    retranslate();
}

QString FatalCoreBootstrapScreen::formatErrorDetail(const std::exception_ptr& error,
                                                    const QString& stackTrace)
{
    // Without an error but with a stack the text begins with the line feed added below, which the
    // final trim removes: a null error and "at main" give just "at main".
    QString detail = error ? platform::Logging::describe(error) : QString();
    if (!stackTrace.isEmpty()) {
        detail += QLatin1Char('\n') + stackTrace;
    }
    return detail.trimmed();
}

std::optional<vesko::wire::DamagedDatabase>
FatalCoreBootstrapScreen::damagedDatabase(const std::exception_ptr& error)
{
    if (!error) {
        return std::nullopt;
    }
    try {
        // An exception_ptr does not reveal its type, so the error is thrown again here and sorted
        // by the handlers. An error that is not a CoreError ends as nullopt.
        std::rethrow_exception(error);
    } catch (const vesko::wire::CoreError& core) {
        // Being a CoreError is not enough: the result depends on what parse reads out of the
        // message.
        return vesko::wire::DamagedDatabase::parse(core.message());
    } catch (...) {
    }
    return std::nullopt;
}

void FatalCoreBootstrapScreen::setInputs(std::exception_ptr error, QString stackTrace,
                                         bool isRetrying, const QString& documentsRoot)
{
    // Worked out before any member changes, because it is compared with the detail of the previous
    // call.
    const QString fullDetail = formatErrorDetail(error, stackTrace);
    // Rebuilds for the retry spinner are not new failures; log each failure once, in full.
    if (!m_built || fullDetail != m_fullDetail) {
        qCCritical(lcFatalFailure).noquote()
            << QStringLiteral("应用致命启动失败（initLibrary）: ") + fullDetail;
    }
    // Tells the first call apart: a first failure with an empty detail would otherwise equal the
    // initial m_fullDetail and not be logged. Just the latest detail is remembered, so a failure
    // that comes back after a different one is logged again.
    m_built = true;
    m_fullDetail = fullDetail;
    m_message = error ? platform::readableError(platform::Logging::describe(error)).trimmed()
                      : QString();
    m_damaged = damagedDatabase(error);
    // Names the log file for the day of this call. A blank root gives an empty path, and
    // retranslate then leaves out the log file line.
    m_logFile = documentsRoot.trimmed().isEmpty()
                    ? QString()
                    : AppLogFile::filePath(documentsRoot.trimmed(), QDate::currentDate());

    m_retrying = isRetrying;
    m_retry->setEnabled(!isRetrying);
    m_exit->setEnabled(!isRetrying);
    m_spinner->setVisible(isRetrying);
    // Comes last, as it reads the message, the damage, the log path and the retry flag set above.
    retranslate();
}

// Builds the texts from stored members alone, so it can run at any time after the widgets exist.
// It also sets m_detail, which detail() returns and Copy uses for a damaged database; as its
// labels are localized, that text changes with the language.
void FatalCoreBootstrapScreen::retranslate()
{
    m_title->setText(localized("Unable to start the app", "应用无法启动"));
    if (m_damaged) {
        // What the user can do about it, in their words; the raw error and its stack are in
        // the log.
        m_explanation->setText(localized(
            "The notes database is damaged, so your notes cannot be opened. Nothing was changed: "
            "the file was left exactly as it was found. Replace the database file named below "
            "with a copy from your backup, then click Retry. The log file below holds the "
            "technical details.",
            "笔记数据库已损坏，无法打开你的笔记。应用没有做任何更改，该文件保持原样。请用备份中的"
            "副本替换下方列出的数据库文件，然后点击「重试」。技术细节记录在下方的日志文件中。"));
        QStringList lines{localized("Database file: ", "数据库文件：") + m_damaged->file,
                          localized("Problem: ", "问题：") + m_damaged->reason};
        if (!m_logFile.isEmpty()) {
            lines << localized("Log file: ", "日志文件：") + m_logFile;
        }
        m_detail = lines.join(QLatin1Char('\n'));
    } else {
        m_explanation->setText(localized(
            "The core library failed to initialize. The app cannot run until this is fixed. See "
            "the error details below, then retry or exit.",
            "核心库初始化失败，应用无法正常运行。请查看下方错误信息，修复环境后点击「重试」，或退出"
            "应用。"));
        // The message alone; Copy hands over the whole detail, stack included, for a report.
        m_detail = m_message;
    }
    // Replacing the text drops the user's selection and cursor, so it is left alone when nothing
    // changed, such as when a retry merely starts or stops.
    if (m_detailText->toPlainText() != m_detail) {
        m_detailText->setPlainText(m_detail);
    }
    m_detailsLabel->setText(localized("Error details", "错误详情"));
    m_copy->setText(localized("Copy", "复制"));
    m_exit->setText(localized("Exit app", "退出应用"));

    const QString retryText = localized("Retry", "重试");
    // A label 30 pixels wide gives a minimum width of 78. It has to be set before the text is
    // cleared, or the button would be free to shrink around the spinner.
    if (m_retrying) {
        // The spinner stands in for the label; the button keeps the width the label gave it.
        m_retry->setMinimumWidth(m_retry->fontMetrics().horizontalAdvance(retryText) + 48);
        m_retry->setText(QString());
    } else {
        m_retry->setText(retryText);
    }
}

void FatalCoreBootstrapScreen::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    const QEvent::Type type = event->type();
    // Without the flag, the style sheet set in applyTheme would lead straight back into
    // applyTheme.
    if ((type == QEvent::PaletteChange || type == QEvent::ApplicationPaletteChange ||
         type == QEvent::StyleChange) &&
        !m_applyingTheme) {
        applyTheme();
    }
}

void FatalCoreBootstrapScreen::applyTheme()
{
    // Setting the style sheet changes the palette again; that change is our own.
    const QScopedValueRollback<bool> guard(m_applyingTheme, true);
    const ui_kit::AppTheme theme = ui_kit::AppThemeNotifier::of(this);
    const ui_kit::AppColorScheme& scheme = theme.scheme;
    using ui_kit::AppStyle;
    // The rule for the details label carries a second id, which makes it more specific than the
    // general QLabel rule; that is why its colour wins over %3.
    const QString styleSheet =
        QStringLiteral(
            "#fatalCoreBootstrapScreen { background: %1; }"
            "#fatalCoreCard { background: %2; border-radius: 16px; }"
            "#fatalCoreCard QLabel { color: %3; background: transparent; }"
            "#fatalCoreBody, #fatalCoreBodyContent { background: transparent; }"
            "#fatalCoreCard QLabel#fatalCoreDetailsLabel { color: %4; }"
            "#fatalCoreCard QTextEdit#fatalCoreDetail { color: %5; background: transparent; "
            "border: none; }")
            .arg(AppStyle::cssColor(scheme.background),
                 AppStyle::cssColor(scheme.surfaceContainerLow),
                 AppStyle::cssColor(scheme.onSurface), AppStyle::cssColor(scheme.onSurfaceVariant),
                 AppStyle::cssColor(scheme.error));
    // Setting a style sheet restyles the whole subtree, so an unchanged one is skipped. The fonts
    // and icons below are set on every call, because they are not part of the compared text.
    if (styleSheet != m_styleSheet) {
        m_styleSheet = styleSheet;
        setStyleSheet(styleSheet);
    }
    QFont titleFont = theme.font(ui_kit::AppTextRole::titleLarge);
    titleFont.setWeight(QFont::DemiBold);
    m_title->setFont(titleFont);
    // A pixmap has its colour drawn in and cannot follow the style sheet, so it is made anew for
    // each theme.
    m_icon->setPixmap(ui_kit::AppIcons::icon(ui_kit::AppIcon::error, scheme.error, kIconSize)
                          .pixmap(kIconSize, kIconSize));
    m_copy->setIcon(ui_kit::AppIcons::icon(ui_kit::AppIcon::copy, scheme.primary, 18));
    m_spinner->setColor(scheme.primary);
}

void FatalCoreBootstrapScreen::copyErrorDetail()
{
    // For a damaged database this is the text on the screen. Otherwise it is more than the screen
    // shows: the full detail with the stack, not just the message.
    const QString text = m_damaged ? m_detail : m_fullDetail;
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->setText(text);
    // setText reports no result, so reading the text back is how a failed copy is noticed; the
    // confirming toast is then not shown.
    if (clipboard->text() != text) {
        qCWarning(lcFatalScreen) << "Copying the error details to the clipboard failed";
        return;
    }
    ui_kit::showToast(this, localized("Full text copied", "已复制全文"), ui_kit::ToastKind::info);
}

} // namespace mirt::shell
