#pragma once

#include "preview/pdf_export_settings.h"

#include <QMetaType>
#include <QWidget>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

class QPushButton;

namespace mirt::platform {
class ProviderContainer;
}
namespace mirt::ui_kit {
class StepValueSlider;
}

namespace mirt::preview {

class PdfCustomPageSizeField;

// The settings-style rows the page is made of. The settings pages own the real ones; the page
// takes them injected and falls back to plain rows of its own.
struct PdfOptionsRowFactory {
    std::function<QWidget*(const QString& text, QWidget* parent)> fieldLabel;
    std::function<QWidget*(const QString& title, bool value, std::function<void(bool)> onChanged,
                           QWidget* parent)>
        switchTile;
    std::function<QWidget*(QWidget* parent)> divider;

    // Fills every missing builder with the plain row.
    [[nodiscard]] PdfOptionsRowFactory withFallbacks() const;
};

// Edits a copy of the PDF export settings: page preset or custom size, margins and three
// switches. OK hands back the confirmed settings (a refused custom size shows its message and
// keeps the page open); Cancel hands back none.
class PdfExportOptionsPage final : public QWidget {
    Q_OBJECT
public:
    explicit PdfExportOptionsPage(PdfExportSettings initialSettings,
                                  PdfOptionsRowFactory rows = {}, QWidget* parent = nullptr);

    [[nodiscard]] const PdfExportSettings& draft() const { return m_draft; }
    [[nodiscard]] PdfCustomPageSizeField* widthField() const { return m_widthField; }
    [[nodiscard]] PdfCustomPageSizeField* heightField() const { return m_heightField; }
    [[nodiscard]] ui_kit::StepValueSlider* marginSlider() const { return m_slider; }
    [[nodiscard]] QPushButton* presetChip(PdfExportPagePreset preset) const;
    // 8, 0 for Standard, 18, 25.
    [[nodiscard]] QPushButton* marginChip(int marginMm) const;
    [[nodiscard]] QPushButton* okButton() const { return m_ok; }
    [[nodiscard]] QPushButton* cancelButton() const { return m_cancel; }

    // Runs OK: answers the confirmed settings, or none (with the message shown) when refused.
    std::optional<PdfExportSettings> confirm();

signals:
    // The page's result: the confirmed settings, or none for Cancel.
    void finished(std::optional<mirt::preview::PdfExportSettings> result);

private:
    void selectPreset(PdfExportPagePreset preset);
    void setMarginMm(int value);
    void applyStandardMargin();
    void syncCustomControllers();
    void refresh();
    void close(std::optional<PdfExportSettings> result);

    PdfExportSettings m_draft;
    PdfCustomPageSizeField* m_widthField = nullptr;
    PdfCustomPageSizeField* m_heightField = nullptr;
    QWidget* m_customRow = nullptr;
    ui_kit::StepValueSlider* m_slider = nullptr;
    QList<QPushButton*> m_presetChips;
    QList<QPair<int, QPushButton*>> m_marginChips;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
};

// Opens the options page as the adaptive modal "pdfExportOptions" (a standard dialog on wide
// windows, full screen on narrow ones). Completes with the confirmed settings or none.
class PdfExportOptionsModal final {
public:
    static QCoro::Task<std::optional<PdfExportSettings>>
    show(platform::ProviderContainer& container, QWidget* context, PdfExportSettings settings,
         PdfOptionsRowFactory rows = {});
};

} // namespace mirt::preview

Q_DECLARE_METATYPE(mirt::preview::PdfExportSettings)
