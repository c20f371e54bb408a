#pragma once

#include <QString>
#include <QStringList>
#include <functional>

class QButtonGroup;
class QLabel;
class QVBoxLayout;
class QWidget;

namespace mirt::settings {

// The body shared by the pages that offer one choice out of a few (language, theme): a heading
// when routed, then one radio button per label, ids in label order.
struct SettingsChoicePage {
    QWidget* content = nullptr;
    QVBoxLayout* column = nullptr;
    QLabel* heading = nullptr;
    QButtonGroup* choices = nullptr;

    static SettingsChoicePage build(QWidget* owner, const QString& title,
                                    const QStringList& labels, bool isInSettingsModal);
    // Puts the content into `owner`: bare inside the modal, in the routed page frame otherwise.
    void install(QWidget* owner, const QString& title, bool isInSettingsModal,
                 const std::function<void()>& popRoute) const;
};

} // namespace mirt::settings
