/*
 * Shows a PDF in a multi-page view and lets the user print it or save a copy. The constructor
 * builds a view page and an error page in one stacked layout, then checks the path and loads the
 * document. After that, the document's status signal and the navigator's page signal drive the
 * page index, the count and the floating counter, while a failure to open or load switches the
 * stack to the error page. Printing renders from the loaded document, whereas saving reads the
 * file from disk again. Both actions check a QPointer to the screen after waiting for the user.
 */
#include "preview/pdf_preview_screen.h"

#include "platform/file_dialogs.h"
#include "platform/localized_text.h"
#include "platform/logging.h"
#include "preview/saved_file_notice.h"
#include "ui_kit/app_snack_bar.h"
#include "ui_kit/scaled_font.h"

#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfPageNavigator>
#include <QPdfView>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QStackedLayout>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

MIRT_LOGGING_CATEGORY(lcPdfPreview, "mirt.preview.pdf")

namespace mirt::preview {

namespace {

using platform::localized;

constexpr int kPdfCounterBottom = 16;
constexpr int kPdfCounterMaxWidth = 300;
// Used both between pages and as the margin around them, so the spacing looks even on all sides.
constexpr int kPdfPageGap = 8;

bool runSystemPrintDialog(QPrinter& printer, QWidget* parent)
{
    QPrintDialog dialog(&printer, parent);
    return dialog.exec() == QDialog::Accepted;
}

} // namespace

PdfPreviewScreen::PdfPreviewScreen(QString filePath, QString fileName,
                                   platform::FileDialogs& dialogs, QWidget* parent)
    : QWidget(parent), m_filePath(std::move(filePath)), m_fileName(std::move(fileName)),
      m_dialogs(dialogs), m_printDialog(runSystemPrintDialog)
{
    m_stack = new QStackedLayout(this);
    m_stack->setContentsMargins(0, 0, 0, 0);

    m_document = new QPdfDocument(this);
    m_view = new QPdfView(this);
    m_view->setDocument(m_document);
    m_view->setPageMode(QPdfView::PageMode::MultiPage);
    m_view->setZoomMode(QPdfView::ZoomMode::FitInView);
    m_view->setPageSpacing(kPdfPageGap);
    m_view->setDocumentMargins(QMargins(kPdfPageGap, kPdfPageGap, kPdfPageGap, kPdfPageGap));
    m_stack->addWidget(m_view);

    m_errorView = new QWidget(this);
    auto* errorColumn = new QVBoxLayout(m_errorView);
    errorColumn->addStretch();
    auto* icon = new QLabel(m_errorView);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxCritical).pixmap(64, 64));
    icon->setAlignment(Qt::AlignCenter);
    errorColumn->addWidget(icon);
    m_errorLabel = new QLabel(m_errorView);
    m_errorLabel->setAlignment(Qt::AlignCenter);
    m_errorLabel->setWordWrap(true);
    m_errorLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_errorLabel->setFont(ui_kit::scaledFont(m_errorLabel->font(), 1.2));
    errorColumn->addWidget(m_errorLabel);
    auto* printPreview = new QPushButton(localized("Use print preview", "使用打印预览"), m_errorView);
    printPreview->setObjectName(QStringLiteral("usePrintPreview"));
    // The returned task is dropped here. handlePrint has no co_await, so it runs to its end inside
    // the click.
    connect(printPreview, &QPushButton::clicked, this, [this] { handlePrint(); });
    errorColumn->addWidget(printPreview, 0, Qt::AlignHCenter);
    errorColumn->addStretch();
    m_stack->addWidget(m_errorView);

    // The counter is a child of the screen but not part of the stacked layout, so it can float
    // over the pages. Its stacking order and position are therefore managed by hand in
    // updateCounter and placeCounter.
    m_counter = new QLabel(this);
    m_counter->setObjectName(QStringLiteral("pdfPageCounter"));
    m_counter->setAlignment(Qt::AlignCenter);
    m_counter->setStyleSheet(QStringLiteral(
        "QLabel { color: white; background: rgba(0, 0, 0, 150); border-radius: 14px; "
        "padding: 4px 14px; }"));
    m_counter->setMaximumWidth(kPdfCounterMaxWidth);
    m_counter->hide();

    connect(m_document, &QPdfDocument::statusChanged, this, &PdfPreviewScreen::onStatusChanged);
    connect(m_view->pageNavigator(), &QPdfPageNavigator::currentPageChanged, this,
            &PdfPreviewScreen::onPageChanged);

    // Must stay last: loading can report a status at once, which needs the connections above, and
    // showError uses the label, the stack and the counter.
    checkFileExists();
}

// Child widgets and objects are deleted by the base class destructors, when the members of this
// class are already gone. Both slots use those members, so the connections have to be cut here
// first.
PdfPreviewScreen::~PdfPreviewScreen()
{
    // The document closes while it is destroyed as our child and reports that change.
    QObject::disconnect(m_document, nullptr, this, nullptr);
    QObject::disconnect(m_view->pageNavigator(), nullptr, this, nullptr);
}

void PdfPreviewScreen::checkFileExists()
{
    const QFileInfo info(m_filePath);
    const bool exists = info.exists();
    qCDebug(lcPdfPreview) << "PDF 预览: 检查文件路径: " << m_filePath;
    qCDebug(lcPdfPreview) << "PDF 预览: 绝对路径: " << info.absoluteFilePath();
    qCDebug(lcPdfPreview) << "PDF 预览: 文件是否存在: " << exists;
    if (!exists) {
        showError(localized("The PDF file does not exist: ", "PDF 文件不存在: ") +
                  info.absoluteFilePath());
        return;
    }
    // A path that exists yet cannot be read (a folder, no permission) is told apart from a
    // missing file and from a file the viewer cannot parse.
    QFile file(m_filePath);
    if (!file.open(QIODevice::ReadOnly)) {
        const QString reason = file.errorString();
        qCWarning(lcPdfPreview) << "PDF 预览: 检查文件时出错: " << reason;
        showError(localized("Checking the file failed: ", "检查文件时出错: ") + reason);
        return;
    }
    qCDebug(lcPdfPreview) << "PDF 预览: 文件大小: " << file.size() << " 字节";
    // The open was only a probe for readability; the document opens the path by itself.
    file.close();
    m_document->load(m_filePath);
}

// Keeps the message as well as showing it, because updateCounter treats a set message as a reason
// to keep the counter hidden.
void PdfPreviewScreen::showError(const QString& message)
{
    m_errorMessage = message;
    m_errorLabel->setText(message);
    m_stack->setCurrentWidget(m_errorView);
    m_counter->hide();
}

void PdfPreviewScreen::onStatusChanged()
{
    switch (m_document->status()) {
    case QPdfDocument::Status::Ready:
        m_pageCount = m_document->pageCount();
        // Clamped to 0 so that the one-based counter text cannot start below 1.
        m_currentPageIndex = std::max(0, m_view->pageNavigator()->currentPage());
        updateCounter();
        break;
    case QPdfDocument::Status::Error: {
        QString reason;
        switch (m_document->error()) {
        case QPdfDocument::Error::FileNotFound: reason = QStringLiteral("file not found"); break;
        case QPdfDocument::Error::InvalidFileFormat: reason = QStringLiteral("invalid file format"); break;
        case QPdfDocument::Error::IncorrectPassword: reason = QStringLiteral("password required"); break;
        case QPdfDocument::Error::UnsupportedSecurityScheme: reason = QStringLiteral("unsupported security scheme"); break;
        default: reason = QStringLiteral("unknown error"); break;
        }
        showError(localized("PDF load failed: ", "PDF 加载失败: ") + reason);
        break;
    }
    // The remaining states, such as loading, leave the counter and the visible page as they are.
    default:
        break;
    }
}

void PdfPreviewScreen::onPageChanged(int page)
{
    m_currentPageIndex = std::max(0, page);
    // The count is read again on each page change, but a count of 0 does not replace the last
    // known total.
    const int count = m_document->pageCount();
    if (count > 0 && count != m_pageCount) {
        m_pageCount = count;
    }
    updateCounter();
}

QString PdfPreviewScreen::pageCounterText() const
{
    if (m_pageCount < 1) {
        return {};
    }
    // The index is zero-based: index 2 of 12 pages reads "3 / 12".
    return QStringLiteral("%1 / %2").arg(m_currentPageIndex + 1).arg(m_pageCount);
}

void PdfPreviewScreen::updateCounter()
{
    if (m_pageCount < 1 || m_errorMessage) {
        m_counter->hide();
        return;
    }
    m_counter->setText(pageCounterText());
    // The label must take its new size before placeCounter runs, since centring depends on its
    // width and "9 / 10" is narrower than "10 / 10".
    m_counter->adjustSize();
    m_counter->show();
    m_counter->raise();
    placeCounter();
}

void PdfPreviewScreen::placeCounter()
{
    // Centred horizontally and measured up from the bottom edge: in an 800 x 600 screen a 60 x 28
    // label goes to x = (800 - 60) / 2 = 370 and y = 600 - 28 - 16 = 556.
    m_counter->move((width() - m_counter->width()) / 2,
                    height() - m_counter->height() - kPdfCounterBottom);
}

void PdfPreviewScreen::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeCounter();
}

// Draws each page as an image rendered by the document. Returns false both when the document has
// no pages, for instance because it is not loaded, and when the painter cannot begin on the
// printer.
bool PdfPreviewScreen::printTo(QPrinter& printer)
{
    const int pages = m_document->pageCount();
    if (pages < 1) {
        return false;
    }
    // Each page keeps its own size; the printer's page follows it.
    printer.setFullPage(true);
    // The first page's size has to be set before the painter begins, because begin() already
    // starts that page.
    printer.setPageSize(QPageSize(m_document->pagePointSize(0), QPageSize::Point));
    QPainter painter;
    if (!painter.begin(&printer)) {
        return false;
    }
    for (int page = 0; page < pages; ++page) {
        const QSizeF points = m_document->pagePointSize(page);
        if (page > 0) {
            // For later pages the size is set before newPage(), so that the new page is the one
            // that takes it.
            printer.setPageSize(QPageSize(points, QPageSize::Point));
            printer.newPage();
        }
        const QRect target = painter.viewport();
        // The printer's resolution is clamped to 150 to 600 dpi, which bounds the image's memory
        // use yet keeps text legible. A point is 1/72 inch, so a 612 x 792 page on a 1200 dpi
        // printer is rendered at 600 dpi as 5100 x 6600 pixels, and drawImage scales that to the
        // target.
        const double dpi = std::max(150, std::min(printer.resolution(), 600));
        const QSize pixels((points * dpi / 72.0).toSize());
        const QImage image = m_document->render(page, pixels);
        painter.drawImage(target, image);
    }
    painter.end();
    return true;
}

QCoro::Task<void> PdfPreviewScreen::handlePrint()
{
    QPointer<PdfPreviewScreen> self(this);
    try {
        if (!QFileInfo::exists(m_filePath)) {
            ui_kit::AppSnackBar::show(window(), localized("PDF file does not exist", "PDF 文件不存在"),
                                      ui_kit::AppSnackBar::Tint::error);
            co_return;
        }
        // A document that is not ready gets another attempt at loading before the dialog opens. If
        // that fails too, printTo finds no pages and returns false.
        if (m_document->status() != QPdfDocument::Status::Ready) {
            m_document->load(m_filePath);
        }
        QPrinter printer(QPrinter::HighResolution);
        printer.setDocName(QStringLiteral("Document"));
        // Events can be processed while the user decides, so the screen may be gone when the
        // runner returns; self is tested before any member is used again. Cancelling ends quietly.
        if (!m_printDialog(printer, this) || !self) {
            co_return;
        }
        // Turned into an exception so that this failure reaches the user through the same message
        // as the others.
        if (!printTo(printer)) {
            throw std::runtime_error("the printer could not start");
        }
    } catch (const std::exception& error) {
        if (self) {
            ui_kit::AppSnackBar::show(window(),
                                      localized("Print failed: ", "打印失败: ") + QString::fromUtf8(error.what()),
                                      ui_kit::AppSnackBar::Tint::error);
        }
    }
}

QCoro::Task<void> PdfPreviewScreen::handleSave()
{
    QPointer<PdfPreviewScreen> self(this);
    try {
        QFile file(m_filePath);
        if (!file.exists()) {
            ui_kit::AppSnackBar::show(window(), localized("PDF file does not exist", "PDF 文件不存在"),
                                      ui_kit::AppSnackBar::Tint::error);
            co_return;
        }
        if (!file.open(QIODevice::ReadOnly)) {
            // toStdString() encodes as UTF-8 and the handler below decodes with fromUtf8(), so a
            // translated reason survives the trip.
            throw std::runtime_error(file.errorString().toStdString());
        }
        platform::SaveFileRequest request;
        // The content is read before the dialog opens, so the request carries the file as it was
        // at that moment.
        request.bytes = file.readAll();
        request.title = localized("Choose export destination", "选择导出保存位置");
        request.suggestedName = m_fileName;
        request.extensions = {QStringLiteral("pdf")};
        const std::optional<QString> path = co_await m_dialogs.saveFile(std::move(request));
        // The screen may have been closed while the dialog was open; nothing of it may be touched
        // before this test.
        if (!self) {
            co_return;
        }
        if (!path || path->isEmpty()) {
            ui_kit::AppSnackBar::show(window(), localized("Save cancelled", "已取消保存"));
            co_return;
        }
        // The callback holds the window rather than this screen, and only weakly, so it can still
        // report after the screen is closed and does nothing once the window is gone.
        QPointer<QWidget> host = window();
        SavedFileNotice::show(this, m_fileName, *path, [host](const QString& text) {
            if (host) {
                ui_kit::AppSnackBar::show(host, text, ui_kit::AppSnackBar::Tint::error);
            }
        });
    } catch (const std::exception& error) {
        if (self) {
            ui_kit::AppSnackBar::show(window(),
                                      localized("Save failed: ", "保存失败: ") + QString::fromUtf8(error.what()),
                                      ui_kit::AppSnackBar::Tint::error);
        }
    }
}

} // namespace mirt::preview
