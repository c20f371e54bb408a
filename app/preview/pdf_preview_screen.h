#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <qcoro/qcorotask.h>

class QLabel;
class QPdfDocument;
class QPdfView;
class QPrinter;
class QStackedLayout;

namespace mirt::platform {
class FileDialogs;
}

namespace mirt::preview {

// A rendered PDF page by page with a page counter, and the route's two actions for it:
// printing through the system print dialog and saving a copy through the save dialog.
class PdfPreviewScreen final : public QWidget {
    Q_OBJECT
public:
    // Asks the user about the printer; false when cancelled. Replaced in tests.
    using PrintDialogRunner = std::function<bool(QPrinter& printer, QWidget* parent)>;

    PdfPreviewScreen(QString filePath, QString fileName, platform::FileDialogs& dialogs,
                     QWidget* parent = nullptr);
    ~PdfPreviewScreen() override;

    [[nodiscard]] const QString& filePath() const { return m_filePath; }
    [[nodiscard]] const QString& fileName() const { return m_fileName; }
    [[nodiscard]] int currentPageIndex() const { return m_currentPageIndex; }
    [[nodiscard]] int pageCount() const { return m_pageCount; }
    // "3 / 12"; empty while no page count is known.
    [[nodiscard]] QString pageCounterText() const;
    [[nodiscard]] std::optional<QString> errorMessage() const { return m_errorMessage; }
    [[nodiscard]] QPdfView* view() const { return m_view; }

    void setPrintDialogRunner(PrintDialogRunner runner) { m_printDialog = std::move(runner); }

    QCoro::Task<void> handleSave();
    QCoro::Task<void> handlePrint();
    // Prints every page at its own size; false when the printer could not start.
    bool printTo(QPrinter& printer);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void checkFileExists();
    void showError(const QString& message);
    void onStatusChanged();
    void onPageChanged(int page);
    void updateCounter();
    void placeCounter();

    QString m_filePath;
    QString m_fileName;
    platform::FileDialogs& m_dialogs;
    PrintDialogRunner m_printDialog;
    QPdfDocument* m_document = nullptr;
    QPdfView* m_view = nullptr;
    QLabel* m_counter = nullptr;
    QStackedLayout* m_stack = nullptr;
    QWidget* m_errorView = nullptr;
    QLabel* m_errorLabel = nullptr;
    int m_currentPageIndex = 0;
    int m_pageCount = 0;
    std::optional<QString> m_errorMessage;
};

} // namespace mirt::preview
