#pragma once

#include "settings/exchange/exchange_icons.h"
#include "settings/exchange/exchange_result_card.h"
#include "spaces/tag_input_widget.h"

#include <QHash>
#include <QPointer>
#include <QWidget>
#include <exception>
#include <functional>
#include <optional>

class QLabel;
class QLoggingCategory;
class QPushButton;
class QVBoxLayout;

namespace mirt::analytics {
class AnalyticsService;
}

namespace mirt::ui_kit {
class SettingsFieldLabel;
}

namespace mirt::settings {

class ExchangeMoreOptionsHeader;
class ExchangeProgressBar;

// The frame both exchange pages share: their form column, a thin progress line along its top
// edge while a run is busy (the form then ignores the pointer), and the page's outer form: bare
// inside the settings modal, which scrolls it, or a routed page with its app bar, insets and
// own scrolling.
class ExchangeFormFrame final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kFieldGap = 24;
    static constexpr int kScrollMs = 220;

    ExchangeFormFrame(const QString& title, bool isInSettingsModal, std::function<void()> onBack,
                      QWidget* parent = nullptr);
    // A frame that fills the whole of `page`.
    [[nodiscard]] static ExchangeFormFrame*
    fill(QWidget* page, const QString& title, bool isInSettingsModal, std::function<void()> onBack);

    [[nodiscard]] QWidget* form() const { return m_form; }
    [[nodiscard]] QVBoxLayout* formColumn() const { return m_column; }
    [[nodiscard]] ExchangeProgressBar* busyBar() const { return m_busyBar; }

    // The centred "Reset" and run buttons, then the validation line, at the end of the form
    // column. Both buttons are disabled while the frame is busy.
    void addActionRow(QPushButton* run);
    // The same with a run button of `text` and `icon` in the colour on the primary colour.
    void addActionRow(const QString& text, ExchangeIcons::Kind icon, std::function<void()> onRun,
                      std::function<void()> onReset);

    // The "More options" header in the form column and, while expanded, the section under it:
    // made anew by `build` at each opening, dropped at each closing (`dropped` is told first,
    // also when the section is not open).
    void addMoreOptions(std::function<void(QWidget* section, QVBoxLayout* column)> build,
                        std::function<void()> dropped);
    void setExpanded(bool expanded);
    [[nodiscard]] bool isExpanded() const { return m_expanded; }
    [[nodiscard]] ExchangeMoreOptionsHeader* moreOptionsHeader() const { return m_header; }

    // Help texts by the page's own numbers. A text made for a number shows while the number is
    // toggled on; toggling outlives the text (the section is rebuilt) until resetHelp.
    [[nodiscard]] QLabel* help(int which, const QString& text, QWidget* parent);
    // A field label whose info button toggles help `which`.
    [[nodiscard]] ui_kit::SettingsFieldLabel* fieldLabel(const QString& text, int which,
                                                         bool required = false);
    void toggleHelp(int which);
    [[nodiscard]] bool isHelpShown(int which) const { return m_helpShown.value(which, false); }
    // Hides every help text.
    void resetHelp();
    // For helps the frame does not hold the text of: told after each toggle.
    void setOnHelpToggled(std::function<void(int which, bool shown)> onToggled)
    {
        m_onHelpToggled = std::move(onToggled);
    }

    // The "Tag path root" field both pages end with: one tag of `options`, help `which`.
    [[nodiscard]] spaces::TagInputWidget*
    addTagPathRootField(QVBoxLayout* column, QWidget* section,
                        spaces::TagInputWidget::Options options, int which);
    [[nodiscard]] static QString tagHint();

    // A run starts: the frame turns busy and drops the validation line and the result.
    void startRun();
    // The form cannot run: the validation line says why.
    void refuseRun(const QString& message);
    // The validation line and the result card go.
    void clearMessages();
    // A run failed: logged, tracked as `event`, shown as an error card titled `title`.
    void showFailure(const std::exception_ptr& failure, const QString& title,
                     const QLoggingCategory& category, const QString& logText,
                     analytics::AnalyticsService& analytics, const QString& event);
    [[nodiscard]] QPushButton* runButton() const { return m_run; }
    [[nodiscard]] QPushButton* resetButton() const { return m_reset; }

    void setBusy(bool busy);
    [[nodiscard]] bool isBusy() const { return m_busy; }

    [[nodiscard]] std::optional<QString> validationMessage() const;
    void setValidation(std::optional<QString> message);

    // One result card at a time, below everything else; showing one scrolls it into view.
    void showResult(ExchangeResultTone tone, const QString& title,
                    const std::optional<QString>& message,
                    const QList<ExchangeResultMetric>& metrics);
    void clearResult();
    // Null without a result.
    [[nodiscard]] ExchangeResultCard* resultCard() const { return m_resultCard; }

    // After the next frame, eases the nearest scrolling ancestor to its end.
    void scrollToEnd();

    // A field's help text: small, muted, wrapping; hidden until its info button shows it.
    [[nodiscard]] static QLabel* helpLabel(const QString& text, QWidget* parent);
    // A label over its control, the help text 6 pixels under the control.
    [[nodiscard]] static QWidget* fieldBlock(QWidget* label, QWidget* control, QLabel* help,
                                             QWidget* parent);

private:
    [[nodiscard]] QLabel* makeValidationLabel();
    [[nodiscard]] QPushButton* makeResetButton();

    void rebuildSection();

    QWidget* m_form = nullptr;
    QVBoxLayout* m_column = nullptr;
    ExchangeProgressBar* m_busyBar = nullptr;
    bool m_busy = false;
    QPushButton* m_reset = nullptr;
    QPushButton* m_run = nullptr;
    QLabel* m_validation = nullptr;
    QPointer<ExchangeResultCard> m_resultCard;
    ExchangeMoreOptionsHeader* m_header = nullptr;
    QVBoxLayout* m_sectionSlot = nullptr;
    QWidget* m_section = nullptr;
    bool m_expanded = false;
    std::function<void(QWidget*, QVBoxLayout*)> m_buildSection;
    std::function<void()> m_sectionDropped;
    QHash<int, bool> m_helpShown;
    QHash<int, QPointer<QLabel>> m_helpTexts;
    std::function<void(int, bool)> m_onHelpToggled;
};

} // namespace mirt::settings
