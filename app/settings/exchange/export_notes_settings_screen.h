#pragma once

#include "core_bridge/exchange_records.h"
#include "platform/watch_handle.h"
#include "settings/exchange/exchange_form_frame.h"
#include "settings/exchange/exchange_result_card.h"
#include "spaces/space_list_state.h"
#include "spaces/tag_input_widget.h"

#include <QDate>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <optional>
#include <qcoro/qcorotask.h>

class QPushButton;
class QVBoxLayout;

namespace mirt::platform {
class ProviderContainer;
}

namespace mirt::spaces {
class SpaceListNotifier;
}

namespace mirt::settings {

class ExchangeDateField;
class ExchangeMoreOptionsHeader;
class ExchangeSpaceNameField;
struct SettingsEnvironment;

// "Export notes": optional update-date range, tag filter, tag path root and space filter; the
// core writes the archive, which is then saved where the user chooses. Nothing of the form is
// kept: it starts empty each time the page opens.
class ExportNotesSettingsScreen final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxFilterTags = 10;

    ExportNotesSettingsScreen(platform::ProviderContainer& container, bool isInSettingsModal,
                              QWidget* parent = nullptr);
    ~ExportNotesSettingsScreen() override;

    // The options a run sends for the current form and loaded space list.
    [[nodiscard]] core_bridge::ExportNotesOptions
    exportOptions(const spaces::SpaceListWithCountOut& spaceList) const;
    // Whether the "More options" header shows its "Configured" badge.
    [[nodiscard]] bool isConfigured() const;

    QCoro::Task<void> runExport();
    void resetForm();
    // The line under the file name when pictures the notes show were not found: how many,
    // the first ones by note and reference; none when every picture went in.
    [[nodiscard]] static std::optional<QString>
    missingPicturesNotice(const core_bridge::ExportNotesResult& result);

    void setStartDate(std::optional<QDate> date);
    void setEndDate(std::optional<QDate> date);
    void setTagFilter(const QStringList& tags);
    void setTagPathRoot(const QStringList& tags);
    void setSpaceToken(const QString& token);
    void setExpanded(bool expanded);

    [[nodiscard]] bool isBusy() const { return m_frame->isBusy(); }
    [[nodiscard]] std::optional<QString> validationMessage() const
    {
        return m_frame->validationMessage();
    }
    // Null without a result.
    [[nodiscard]] ExchangeResultCard* resultCard() const { return m_frame->resultCard(); }
    [[nodiscard]] ExchangeMoreOptionsHeader* moreOptionsHeader() const
    {
        return m_frame->moreOptionsHeader();
    }
    [[nodiscard]] ExchangeDateField* startField() const { return m_startField; }
    // Null while the section is collapsed.
    [[nodiscard]] ExchangeDateField* endField() const { return m_endField; }
    [[nodiscard]] spaces::TagInputWidget* tagFilterInput() const { return m_tagFilterInput; }
    [[nodiscard]] spaces::TagInputWidget* tagRootInput() const { return m_tagRootInput; }
    [[nodiscard]] ExchangeSpaceNameField* spaceField() const { return m_spaceField; }
    [[nodiscard]] QPushButton* runButton() const { return m_frame->runButton(); }
    [[nodiscard]] QPushButton* resetButton() const { return m_frame->resetButton(); }
    [[nodiscard]] const QString& spaceToken() const { return m_spaceToken; }

private:
    enum Help { helpStart, helpEnd, helpTags, helpRoot, helpSpace };

    void buildSection(QWidget* section, QVBoxLayout* column);
    void refreshBadge();
    void showResult(ExchangeResultTone tone, const QString& title, const QString& message);

    platform::ProviderContainer& m_container;
    const SettingsEnvironment& m_environment;
    platform::WatchHandle<spaces::SpaceListNotifier> m_spaceList;

    std::optional<QDate> m_startDate;
    std::optional<QDate> m_endDate;
    QStringList m_tagFilter;
    QStringList m_tagPathRoot;
    QString m_spaceToken;

    ExchangeFormFrame* m_frame = nullptr;
    ExchangeDateField* m_startField = nullptr;
    ExchangeDateField* m_endField = nullptr;
    QPointer<spaces::TagInputWidget> m_tagFilterInput;
    QPointer<spaces::TagInputWidget> m_tagRootInput;
    ExchangeSpaceNameField* m_spaceField = nullptr;
};

} // namespace mirt::settings
