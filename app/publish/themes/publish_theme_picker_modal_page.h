#pragma once

#include "publish/themes/publish_theme_picker_page.h"

#include <QMetaType>
#include <QWidget>
#include <functional>

class QPushButton;
class QToolButton;

namespace mirt::ui_kit {
class AdaptiveModalScaffold;
}

namespace mirt::publish {

class PublishThemeSelection;

// What the site form hands the picker: the theme field's text and where the choice goes.
struct PublishThemePickerRouteArgs {
    QString currentText;
    std::function<void(const QString& expression)> onSelected;
};

// The picker as a page of the site form's modal ("/theme"): "Choose theme", back to the form,
// Confirm (only with a selection) and a close button that closes the whole form unsaved.
class PublishThemePickerModalPage final : public QWidget {
    Q_OBJECT
public:
    PublishThemePickerModalPage(PublishThemePickerRouteArgs args,
                                PublishThemePickerPage::Services services,
                                QWidget* parent = nullptr);
    ~PublishThemePickerModalPage() override;

    [[nodiscard]] PublishThemePickerPage* list() const { return m_list; }
    [[nodiscard]] QPushButton* confirmButton() const { return m_confirm; }
    [[nodiscard]] QToolButton* closeButton() const { return m_close; }
    [[nodiscard]] const PublishThemeSelection& selection() const { return *m_selection; }

    // Hands a non-empty selection to the form and returns to it.
    void confirmSelection();

    // The modal sizes itself from its page: these are the scaffold's.
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;

private:
    PublishThemePickerRouteArgs m_args;
    std::unique_ptr<PublishThemeSelection> m_selection;
    PublishThemePickerPage* m_list = nullptr;
    QPushButton* m_confirm = nullptr;
    QToolButton* m_close = nullptr;
    ui_kit::AdaptiveModalScaffold* m_scaffold = nullptr;
};

} // namespace mirt::publish

Q_DECLARE_METATYPE(mirt::publish::PublishThemePickerRouteArgs)
