/*
 * Builds the page that edits PDF export settings and opens it as a modal. m_draft is the working
 * copy: chips, slider and switches replace it through copyWith, and after a chip or slider change
 * refresh() brings the widgets back in line with it. The width and height fields differ, as their
 * text reaches the settings only when confirm() reads it. A confirmed value leaves through
 * close(), which emits it and hands it to the surrounding modal scope, and
 * PdfExportOptionsModal::show() turns the modal's result back into an optional.
 */
#include "preview/pdf_export_options_page.h"

#include "platform/localized_text.h"
#include "preview/pdf_custom_page_size_field.h"
#include "ui_kit/adaptive_modal.h"
#include "ui_kit/adaptive_modal_scaffold.h"
#include "ui_kit/adaptive_modal_scope.h"
#include "ui_kit/app_modal_surface_id.h"
#include "ui_kit/app_snack_bar.h"
#include "ui_kit/step_value_slider.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace mirt::preview {

namespace {

using platform::localized;

constexpr int kChipSpacing = 8;

QPushButton* makeChip(const QString& text, QWidget* parent)
{
    auto* chip = new QPushButton(text, parent);
    chip->setCheckable(true);
    // Exclusivity is left to refresh(), which derives the checked chip from the draft. Qt's own
    // auto-exclusive groups could not show the state in which no margin chip matches.
    chip->setAutoExclusive(false);
    chip->setCursor(Qt::PointingHandCursor);
    chip->setStyleSheet(QStringLiteral(
        "QPushButton { border: 1px solid palette(mid); border-radius: 8px; padding: 5px 12px; }"
        "QPushButton:checked { background: palette(highlight); color: palette(highlighted-text); "
        "border-color: palette(highlight); }"));
    return chip;
}

QWidget* chipRow(const QList<QPushButton*>& chips, QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(kChipSpacing);
    for (auto* chip : chips) {
        layout->addWidget(chip);
    }
    // The stretch takes the spare width, so the chips stay together at the start of the row.
    layout->addStretch();
    return row;
}

} // namespace

// Works on a copy, and each builder is tested on its own, so a caller may inject one row kind and
// leave the others plain.
PdfOptionsRowFactory PdfOptionsRowFactory::withFallbacks() const
{
    PdfOptionsRowFactory rows = *this;
    if (!rows.fieldLabel) {
        rows.fieldLabel = [](const QString& text, QWidget* parent) -> QWidget* {
            auto* label = new QLabel(text, parent);
            QFont font = label->font();
            font.setWeight(QFont::DemiBold);
            label->setFont(font);
            return label;
        };
    }
    if (!rows.switchTile) {
        rows.switchTile = [](const QString& title, bool value, std::function<void(bool)> onChanged,
                             QWidget* parent) -> QWidget* {
            auto* box = new QCheckBox(title, parent);
            box->setChecked(value);
            box->setLayoutDirection(Qt::RightToLeft); // title first, switch at the end
            // Connected after setChecked(), so showing the initial value does not call onChanged.
            // The box is its own context object, which ends the connection together with the
            // widget.
            QObject::connect(box, &QCheckBox::toggled, box,
                             [onChanged = std::move(onChanged)](bool on) { onChanged(on); });
            return box;
        };
    }
    if (!rows.divider) {
        rows.divider = [](QWidget* parent) -> QWidget* {
            auto* line = new QFrame(parent);
            line->setFrameShape(QFrame::HLine);
            line->setFrameShadow(QFrame::Sunken);
            return line;
        };
    }
    return rows;
}

PdfExportOptionsPage::PdfExportOptionsPage(PdfExportSettings initialSettings,
                                           PdfOptionsRowFactory rowFactory, QWidget* parent)
    : QWidget(parent), m_draft(std::move(initialSettings))
{
    const PdfOptionsRowFactory rows = rowFactory.withFallbacks();
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setSpacing(12);

    column->addWidget(rows.fieldLabel(localized("Page size", "页面尺寸"), body));
    const QList<QPair<PdfExportPagePreset, QString>> presets = {
        {PdfExportPagePreset::a4, QStringLiteral("A4")},
        {PdfExportPagePreset::a5, QStringLiteral("A5")},
        {PdfExportPagePreset::phonePortrait, localized("Phone", "手机版")},
        {PdfExportPagePreset::custom, localized("Custom", "自定义")}};
    for (const auto& [preset, text] : presets) {
        auto* chip = makeChip(text, body);
        // The preset travels on the chip as an int; presetChip() and refresh() find the chip by
        // comparing this property.
        chip->setProperty("preset", static_cast<int>(preset));
        connect(chip, &QPushButton::clicked, this, [this, preset = preset] { selectPreset(preset); });
        m_presetChips << chip;
    }
    column->addWidget(chipRow(m_presetChips, body));

    m_customRow = new QWidget(body);
    auto* customLayout = new QHBoxLayout(m_customRow);
    customLayout->setContentsMargins(0, 0, 0, 0);
    customLayout->setSpacing(12);
    m_widthField = new PdfCustomPageSizeField(localized("Width", "宽度"),
                                              PdfExportSettings::kMaxPageWidthMm, m_customRow);
    m_heightField = new PdfCustomPageSizeField(localized("Height", "高度"),
                                               PdfExportSettings::kMaxPageHeightMm, m_customRow);
    customLayout->addWidget(m_widthField, 1);
    customLayout->addWidget(m_heightField, 1);
    column->addWidget(m_customRow);

    column->addWidget(rows.fieldLabel(localized("Margins", "页边距"), body));
    m_slider = new ui_kit::StepValueSlider(m_draft.resolvedMarginMm(), PdfExportSettings::kMinMarginMm,
                                           PdfExportSettings::kMaxMarginMm, QStringLiteral("mm"), 0,
                                           body);
    connect(m_slider, &ui_kit::StepValueSlider::changed, this,
            [this](int value) { setMarginMm(value); });
    column->addWidget(m_slider);
    // The number is both the chip's key and its margin, except that 0 is a marker for "follow the
    // page" and not a margin of 0 mm. The click handler, refresh() and marginChip() rely on this.
    const QList<QPair<int, QString>> margins = {{8, localized("Compact", "紧凑")},
                                                {0, localized("Standard", "标准")},
                                                {18, localized("Loose", "宽松")},
                                                {25, localized("Wide", "宽边")}};
    QList<QPushButton*> marginButtons;
    for (const auto& [mm, text] : margins) {
        auto* chip = makeChip(text, body);
        connect(chip, &QPushButton::clicked, this, [this, mm = mm] {
            if (mm == 0) {
                applyStandardMargin();
            } else {
                setMarginMm(mm);
            }
        });
        m_marginChips.append({mm, chip});
        marginButtons << chip;
    }
    column->addWidget(chipRow(marginButtons, body));

    column->addWidget(rows.divider(body));
    // Each switch changes one member of the draft. The copy is taken from m_draft at the moment of
    // the toggle, so margins and presets chosen earlier survive. No refresh() follows, because the
    // tile already shows its own new state.
    const auto switchRow = [&](const QString& title, bool value, auto apply) {
        column->addWidget(rows.switchTile(
            title, value, [this, apply](bool on) { m_draft = m_draft.copyWith(apply(on)); }, body));
    };
    switchRow(localized("Heading numbering", "自动标题编号"), m_draft.headingNumbering(), [](bool on) {
        PdfExportSettingsChanges c;
        c.headingNumbering = on;
        return c;
    });
    switchRow(localized("Page footer", "底部页码"), m_draft.pageFooter(), [](bool on) {
        PdfExportSettingsChanges c;
        c.pageFooter = on;
        return c;
    });
    switchRow(localized("Code line numbers", "代码行号"), m_draft.codeLineNumbers(), [](bool on) {
        PdfExportSettingsChanges c;
        c.codeLineNumbers = on;
        return c;
    });
    column->addStretch();

    m_cancel = new QPushButton(localized("Cancel", "取消"));
    m_cancel->setFlat(true);
    m_ok = new QPushButton(localized("OK", "确定"));
    m_ok->setDefault(true);
    connect(m_cancel, &QPushButton::clicked, this, [this] { close(std::nullopt); });
    connect(m_ok, &QPushButton::clicked, this, [this] {
        // A refused custom size yields none here, and close() is skipped so that the user can
        // correct the fields.
        if (auto confirmed = confirm()) {
            close(std::move(confirmed));
        }
    });
    ui_kit::AdaptiveModalScaffoldOptions scaffoldOptions;
    scaffoldOptions.actions = {m_cancel, m_ok};
    auto* scaffold = new ui_kit::AdaptiveModalScaffold(localized("PDF export settings", "PDF 导出设置"),
                                                       body, scaffoldOptions, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scaffold);

    // Both calls touch the size fields, the slider and the chips, so they have to come after all
    // of these have been created.
    syncCustomControllers();
    refresh();
}

QPushButton* PdfExportOptionsPage::presetChip(PdfExportPagePreset preset) const
{
    for (auto* chip : m_presetChips) {
        if (chip->property("preset").toInt() == static_cast<int>(preset)) {
            return chip;
        }
    }
    return nullptr;
}

// Takes the chip's key, so 0 finds Standard; a margin without a chip of its own gives null.
QPushButton* PdfExportOptionsPage::marginChip(int marginMm) const
{
    for (const auto& [mm, chip] : m_marginChips) {
        if (mm == marginMm) {
            return chip;
        }
    }
    return nullptr;
}

// A new preset restarts the margin: with 18 mm chosen on A4, a click on A5 clears the 18 and turns
// following on, so Standard becomes the checked chip.
void PdfExportOptionsPage::selectPreset(PdfExportPagePreset preset)
{
    PdfExportSettingsChanges c;
    c.pagePreset = preset;
    c.marginFollowPage = true;
    c.clearMarginMm = true;
    // The fixed presets drop a custom size held by the draft, while choosing Custom leaves the
    // held size in place for the fields to show.
    if (preset != PdfExportPagePreset::custom) {
        c.clearPageWidthMm = true;
        c.clearPageHeightMm = true;
    }
    m_draft = m_draft.copyWith(c);
    syncCustomControllers();
    refresh();
}

// Shared by the slider and the fixed margin chips. An explicit margin ends following the page, and
// the closing refresh() moves the slider when a chip was clicked and updates the chips when the
// slider was moved.
void PdfExportOptionsPage::setMarginMm(int value)
{
    PdfExportSettingsChanges c;
    c.marginMm = std::clamp(value, PdfExportSettings::kMinMarginMm, PdfExportSettings::kMaxMarginMm);
    c.marginFollowPage = false;
    m_draft = m_draft.copyWith(c);
    refresh();
}

// Sets the flag and clears the stored number together, so no earlier explicit margin stays behind
// in the draft.
void PdfExportOptionsPage::applyStandardMargin()
{
    PdfExportSettingsChanges c;
    c.marginFollowPage = true;
    c.clearMarginMm = true;
    m_draft = m_draft.copyWith(c);
    refresh();
}

// Overwrites whatever was typed, so it runs at construction and on a preset change but not from
// refresh(). Called there, a mere margin change would discard a size the user has typed and not
// yet confirmed. Without an explicit size in the draft the fields show the effective one.
void PdfExportOptionsPage::syncCustomControllers()
{
    m_widthField->setText(
        QString::number(m_draft.pageWidthMm().value_or(m_draft.effectivePageWidthMm())));
    m_heightField->setText(
        QString::number(m_draft.pageHeightMm().value_or(m_draft.effectivePageHeightMm())));
}

// Makes the widgets match the draft and does not change the draft itself. It is also needed when
// the choice stays the same: a click on the already checked chip unchecks it in Qt, and this call
// checks it again.
void PdfExportOptionsPage::refresh()
{
    for (auto* chip : m_presetChips) {
        chip->setChecked(chip->property("preset").toInt() == static_cast<int>(m_draft.pagePreset()));
    }
    m_customRow->setVisible(m_draft.pagePreset() == PdfExportPagePreset::custom);
    m_slider->setValue(m_draft.resolvedMarginMm());
    for (const auto& [mm, chip] : m_marginChips) {
        // With following off and a margin of 18, just the 18 chip is checked. A slider value that
        // no chip carries leaves all of them unchecked.
        chip->setChecked(mm == 0 ? m_draft.marginFollowPage()
                                 : !m_draft.marginFollowPage() && m_draft.marginMm() == mm);
    }
}

// Leaves m_draft untouched in both outcomes: the typed size goes into a separate candidate, so
// after a refusal the draft still holds its earlier size.
std::optional<PdfExportSettings> PdfExportOptionsPage::confirm()
{
    // selectPreset() clears the size only on a click, so initial settings that pair a fixed preset
    // with a leftover size are cleaned up here.
    if (m_draft.pagePreset() != PdfExportPagePreset::custom) {
        PdfExportSettingsChanges c;
        c.clearPageWidthMm = true;
        c.clearPageHeightMm = true;
        return m_draft.copyWith(c);
    }
    // An empty field keeps the size the draft holds.
    PdfExportSettingsChanges c;
    c.pageWidthMm = m_widthField->value();
    c.pageHeightMm = m_heightField->value();
    const PdfExportSettings candidate = m_draft.copyWith(c);
    if (const auto problem = candidate.validateCustomPage()) {
        // Shown on the window rather than in the page, and the none returned next is what keeps
        // the page open.
        ui_kit::AppSnackBar::show(window(), PdfExportSettings::customPageProblemMessage(*problem));
        return std::nullopt;
    }
    return candidate;
}

// Reports the result on two paths. The signal goes out even when the page is used outside a modal,
// where no scope is found; inside one, the scope receives the settings, or an invalid QVariant for
// Cancel.
void PdfExportOptionsPage::close(std::optional<PdfExportSettings> result)
{
    emit finished(result);
    if (auto* scope = ui_kit::AdaptiveModalScope::maybeOf(this)) {
        scope->close(result ? QVariant::fromValue(*result) : QVariant());
    }
}

// Suspends until the modal is closed. The settings are passed by value and captured by the page
// builder, so editing does not touch the caller's copy.
QCoro::Task<std::optional<PdfExportSettings>>
PdfExportOptionsModal::show(platform::ProviderContainer& container, QWidget* context,
                            PdfExportSettings settings, PdfOptionsRowFactory rows)
{
    ui_kit::AdaptiveModalOptions options;
    options.size = ui_kit::AdaptiveModalSize::standard;
    options.narrowPresentation = ui_kit::AdaptiveModalNarrowPresentation::fullScreen;
    const QVariant result = co_await ui_kit::AdaptiveModal::open(
        container, context, ui_kit::AppModalSurfaceId::pdfExportOptions, QStringLiteral("/"),
        [settings, rows](const ui_kit::ModalRouteSettings& route) -> QWidget* {
            // The modal is opened at "/", the one route this builder knows; other names get no
            // page.
            if (route.name != QLatin1String("/")) {
                return nullptr;
            }
            return new PdfExportOptionsPage(settings, rows);
        },
        options);
    // An invalid variant, which is what close() sends for Cancel, counts as no result, and so does
    // a value of an unrelated type.
    if (!result.canConvert<PdfExportSettings>() || !result.isValid()) {
        co_return std::nullopt;
    }
    co_return result.value<PdfExportSettings>();
}

} // namespace mirt::preview
