/*
 * Builds the viewer's header buttons and carries out what they and the "more" menu ask for. The
 * editor is reached through a key that is called at the moment of use and may answer null. The
 * menu is built anew on each click; a picked item sends its enum value as an integer through
 * triggered() to onMenuSelected(), which calls the editor or starts the download coroutine. The
 * level rows bypass that path and toggle the editor's filter directly. Copying and downloading
 * report their outcome as toasts.
 */
#include "publish/logs/publish_preview_log_dialog_header.h"

#include "platform/file_dialogs.h"
#include "platform/localized_text.h"
#include "platform/logging.h"
#include "publish/logs/publish_log_icons.h"
#include "ui_kit/app_icons.h"
#include "ui_kit/app_popup_menu.h"
#include "ui_kit/app_popup_menu_item.h"
#include "ui_kit/app_theme_notifier.h"
#include "ui_kit/desktop_compact_context.h"
#include "ui_kit/modal_layout.h"
#include "ui_kit/toast.h"
#include "ui_kit/theme_binding.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

MIRT_LOGGING_CATEGORY(lcPublishLogHeader, "mirt.publish.log_header")

namespace mirt::publish {

namespace {

// Rounds to the nearest whole pixel, halves away from zero: 35.4 gives 35 and 35.5 gives 36. A
// plain int conversion would cut both to 35.
int logMenuPx(double value)
{
    return int(std::lround(value));
}

// Lays out one icon-and-text row and wraps it in a menu item carrying `value` as an int, which the
// triggered() handler turns back into the enum. `context` only supplies theme and sizes; it does
// not become the parent. Colors are fixed at this point, which suits a menu rebuilt on each
// opening.
ui_kit::AppPopupMenuItem* logMenuItem(QWidget* context, PublishLogIcons::Kind icon,
                                      const QString& label, PublishPreviewLogMenuItem value,
                                      bool enabled)
{
    const ui_kit::AppTheme theme = ui_kit::AppThemeNotifier::of(context);
    const ui_kit::DesktopCompactContext compact = ui_kit::DesktopCompactContext::of(context);
    QColor color = theme.scheme.onSurface;
    // The dimming has to be in the color itself: setColor() without a color group, used below,
    // sets the disabled group as well, so Qt would not grey the text. The icon is drawn in the
    // same color.
    if (!enabled)
        color.setAlphaF(0.38f);
    auto* content = new QWidget;
    auto* row = new QHBoxLayout(content);
    const int padding = logMenuPx(compact.popupMenuIconTileContentPaddingH());
    row->setContentsMargins(padding, 0, padding, 0);
    row->setSpacing(logMenuPx(compact.popupMenuIconTextGap()));
    const int iconSize = logMenuPx(compact.popupMenuIconSize());
    auto* iconLabel = new QLabel;
    ui_kit::ThemeBinding::setLabelIcon(iconLabel, PublishLogIcons::icon(icon, color, iconSize), iconSize);
    iconLabel->setFixedSize(iconSize, iconSize);
    row->addWidget(iconLabel);
    auto* text = new QLabel(label);
    text->setFont(theme.font(ui_kit::AppTextRole::bodyMedium));
    QPalette palette = text->palette();
    palette.setColor(QPalette::WindowText, color);
    text->setPalette(palette);
    row->addWidget(text, 1);
    // Adds up all parts of the row so that the label is not clipped. With padding 12, icon 16, gap
    // 8 and a text 100 wide this is 24 + 16 + 8 + 100 = 148.
    content->setMinimumWidth(padding * 2 + iconSize + row->spacing() +
                             text->fontMetrics().horizontalAdvance(label));
    auto* item = new ui_kit::AppPopupMenuItem(content, QVariant::fromValue(int(value)), true,
                                              logMenuPx(compact.popupMenuItemHeight()),
                                              logMenuPx(compact.popupMenuTextHorizontalPadding()));
    item->setEnabled(enabled);
    // Named by the enum's number, which unlike the label does not change with the language.
    item->setObjectName(QStringLiteral("PublishLogMenuItem%1").arg(int(value)));
    return item;
}

// The level filter inside the menu: a label and one row per level with its check mark. A tap
// toggles the level and redraws the marks; the menu stays open.
class PublishLogLevelFilterGroup final : public QWidget {
public:
    PublishLogLevelFilterGroup(QWidget* context, PublishLogEditorKey editorKey)
        : m_editorKey(std::move(editorKey))
    {
        setObjectName(QStringLiteral("PublishLogLevelFilterGroup"));
        const ui_kit::AppTheme theme = ui_kit::AppThemeNotifier::of(context);
        const ui_kit::DesktopCompactContext compact = ui_kit::DesktopCompactContext::of(context);
        m_primary = theme.scheme.primary;
        m_checkSize = logMenuPx(compact.popupMenuCheckIconSize());
        const int rowHeight = logMenuPx(compact.popupMenuItemHeight());
        // Four rows plus 28 scaled pixels for the label and the 6-pixel margins above and below.
        // With rows of 32 the height is 128 + 28 = 156 at scale 1 and 128 + 35 = 163 at scale
        // 1.25. The 4 must match the length of kAllPublishLogLevels, as the height is fixed.
        setFixedHeight(logMenuPx(rowHeight * 4 + 28 * compact.uiUserScale()));
        const int padding = logMenuPx(compact.popupMenuTextHorizontalPadding());
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(padding, 6, padding, 6);
        column->setSpacing(0);
        auto* label = new QLabel(platform::localized("Filter by level", "按级别过滤"));
        label->setFont(theme.font(ui_kit::AppTextRole::labelSmall));
        QPalette secondary = label->palette();
        secondary.setColor(QPalette::WindowText, theme.scheme.onSurfaceVariant);
        label->setPalette(secondary);
        column->addWidget(label);
        for (PublishLogLevel level : kAllPublishLogLevels) {
            auto* row = new QWidget;
            row->setObjectName(QStringLiteral("PublishLogLevelRow_") + PublishLogLevels::token(level));
            row->setFixedHeight(rowHeight);
            row->setCursor(Qt::PointingHandCursor);
            auto* line = new QHBoxLayout(row);
            line->setContentsMargins(0, 0, 0, 0);
            auto* token = new QLabel(PublishLogLevels::token(level));
            token->setFont(theme.font(ui_kit::AppTextRole::bodyMedium));
            // The stretch factor gives the token all spare width and so pushes the check mark to
            // the right edge.
            line->addWidget(token, 1);
            auto* check = new QLabel;
            check->setObjectName(QStringLiteral("PublishLogLevelCheck"));
            // The fixed size keeps the mark's place when it is blank, so toggling does not shift
            // the row.
            check->setFixedSize(m_checkSize, m_checkSize);
            line->addWidget(check);
            // The rows are plain widgets, so the group handles their clicks in eventFilter().
            // Clicks on the labels arrive there too, because a plain-text QLabel passes mouse
            // events on to its parent.
            row->installEventFilter(this);
            m_rows.append({level, row, check});
            column->addWidget(row);
        }
        // Must come after the loop, since it walks m_rows to set the first marks.
        redraw();
    }

    void redraw()
    {
        // Both the key and its answer may be empty. Without an editor all rows appear checked,
        // which matches the default filter.
        PublishLogEditor* editor = m_editorKey ? m_editorKey() : nullptr;
        const PublishLogLevelSet enabled =
            editor != nullptr ? editor->enabledLevels() : PublishLogLevels::all();
        for (const Row& row : m_rows) {
            const bool on = enabled.contains(row.level);
            // Mirrors the mark as a dynamic property, so the state can be read without comparing
            // icons.
            row.check->setProperty("checked", on);
            ui_kit::ThemeBinding::setLabelIcon(
                row.check, on ? ui_kit::AppIcons::icon(ui_kit::AppIcon::check, m_primary, m_checkSize) : QIcon(),
                m_checkSize);
        }
    }

protected:
    // Handles the mouse for all rows: the release toggles the level, and both press and release
    // are consumed so that they do not travel on to the menu, which has to stay open. Other events
    // take the default path.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::MouseButtonRelease) {
            for (const Row& row : m_rows) {
                if (row.widget != watched)
                    continue;
                PublishLogEditor* editor = m_editorKey ? m_editorKey() : nullptr;
                // The marks are redrawn from the editor's own set, and only when it answers true;
                // a refused toggle leaves them as they were.
                if (editor != nullptr && editor->toggleLogLevelFilter(row.level))
                    redraw();
                return true;
            }
        }
        if (event->type() == QEvent::MouseButtonPress)
            return true;
        return QWidget::eventFilter(watched, event);
    }

private:
    // The raw pointers stay valid because row and check are descendants of the group and are
    // destroyed with it.
    struct Row {
        PublishLogLevel level;
        QWidget* widget;
        QLabel* check;
    };
    PublishLogEditorKey m_editorKey;
    QList<Row> m_rows;
    QColor m_primary;
    // The constructor replaces this with the scaled size before the first redraw.
    int m_checkSize = 16;
};

void showLogMoreMenu(QToolButton* anchor, const PublishLogEditorKey& editorKey, const QString& title,
                     platform::FileDialogs* fileDialogs)
{
    const ui_kit::AppTheme theme = ui_kit::AppThemeNotifier::of(anchor);
    // Whether the editor exists is noted now, when the menu is built.
    const bool hasEditor = editorKey && editorKey() != nullptr;
    auto* menu = new ui_kit::AppPopupMenu;
    menu->setObjectName(QStringLiteral("PublishLogMoreMenu"));
    using Item = PublishPreviewLogMenuItem;
    using Icon = PublishLogIcons::Kind;
    menu->addItem(logMenuItem(anchor, Icon::wrapText,
                              platform::localized("Toggle word wrap", "自动换行"), Item::wrap, true));
    menu->addItem(logMenuItem(anchor, Icon::alignBottom,
                              platform::localized("Scroll to bottom", "跳到底部"), Item::scrollToEnd,
                              true));
    // Reload and download are greyed out when no editor existed as the menu was built. The editor
    // can still vanish while the menu is open, so onMenuSelected() looks it up again.
    auto* refresh = logMenuItem(anchor, Icon::document,
                                platform::localized("Reload from disk", "从磁盘刷新"), Item::refresh,
                                hasEditor);
    menu->addItem(refresh);
    menu->addItem(logMenuItem(anchor, Icon::download,
                              platform::localized("Download log file", "下载日志文件"),
                              Item::download, hasEditor));
    auto* divider = new QFrame;
    divider->setFixedHeight(1);
    divider->setStyleSheet(
        QStringLiteral("background: %1;").arg(theme.scheme.outlineVariant.name()));
    // The divider and the filter group go in as bare entries without a PublishPreviewLogMenuItem
    // value, unlike the items above.
    menu->addEntry(divider);
    menu->addEntry(new PublishLogLevelFilterGroup(anchor, editorKey));

    // The button can be destroyed while the menu is open, so the handler tests this before using
    // it as the toast context.
    QPointer<QToolButton> guard(anchor);
    QObject::connect(menu, &ui_kit::AppPopupMenu::triggered, menu,
                     [guard, editorKey, title, fileDialogs](const QVariant& value) {
                         bool ok = false;
                         const int raw = value.toInt(&ok);
                         // The cast to the enum below is valid only within this range, which
                         // relies on `download` having the highest value; a new item placed after
                         // it would be ignored until this bound is moved.
                         if (!ok || raw < 0 || raw > int(Item::download) || !guard)
                             return;
                         PublishPreviewLogDialogHeader::onMenuSelected(guard, editorKey, title,
                                                                       fileDialogs, Item(raw));
                     });
    // Below the button, opening towards the dialog's inside.
    menu->adjustSize();
    // Lines up the right edges of menu and button, which needs the width settled by adjustSize().
    // For a button 32 wide and a menu 220 wide, x is 32 - 220 = -188 from the button's left edge.
    menu->popup(anchor, anchor->mapToGlobal(QPoint(anchor->width() - menu->width(), anchor->height())));
}

} // namespace

// Returns the buttons in display order, without a parent, so the caller has to place them in a
// widget that owns them. `context` is used only to read the theme, and the icons keep the colors
// read here.
QList<QWidget*> PublishPreviewLogDialogHeader::buildActions(QWidget* context,
                                                            PublishLogEditorKey editorKey,
                                                            QString title,
                                                            std::function<void()> onClose,
                                                            platform::FileDialogs* fileDialogs)
{
    const ui_kit::AppTheme theme = ui_kit::AppThemeNotifier::of(context);
    auto* copyButton = new QToolButton;
    copyButton->setObjectName(QStringLiteral("PublishLogCopy"));
    copyButton->setAutoRaise(true);
    copyButton->setToolTip(platform::localized("Copy", "复制"));
    copyButton->setIcon(ui_kit::AppIcons::icon(ui_kit::AppIcon::copy, theme.scheme.onSurface, 20));
    copyButton->setIconSize(QSize(20, 20));
    // The button is also the connection's context object, so the captured raw pointer cannot
    // outlive it: the connection ends with the button.
    QObject::connect(copyButton, &QToolButton::clicked, copyButton,
                     [copyButton, editorKey] { copy(copyButton, editorKey); });

    auto* more = new QToolButton;
    more->setObjectName(QStringLiteral("PublishLogMore"));
    more->setAutoRaise(true);
    more->setToolTip(platform::localized("More Actions", "更多操作"));
    more->setIcon(PublishLogIcons::icon(PublishLogIcons::Kind::moreVert, theme.scheme.onSurface, 20));
    more->setIconSize(QSize(20, 20));
    QObject::connect(more, &QToolButton::clicked, more, [more, editorKey, title, fileDialogs] {
        showLogMoreMenu(more, editorKey, title, fileDialogs);
    });

    QToolButton* close = ui_kit::ModalLayout::closeButton(std::move(onClose),
                                                          platform::localized("Close", "关闭"), theme);
    close->setObjectName(QStringLiteral("PublishLogClose"));
    return {copyButton, more, close};
}

// The editor does the copying and reports its scope; this only picks the toast. A missing editor
// and an editor with nothing to copy both give none and the same message.
void PublishPreviewLogDialogHeader::copy(QWidget* context, const PublishLogEditorKey& editorKey)
{
    PublishLogEditor* editor = editorKey ? editorKey() : nullptr;
    const std::optional<PublishLogCopyScope> scope =
        editor != nullptr ? editor->copyText() : std::nullopt;
    if (!scope) {
        ui_kit::showToast(context, platform::localized("No content to copy", "无可复制内容"),
                          ui_kit::ToastKind::info);
    } else if (*scope == PublishLogCopyScope::selected) {
        ui_kit::showToast(context, platform::localized("Selected text copied", "已复制选中文本"),
                          ui_kit::ToastKind::success);
    } else {
        ui_kit::showToast(context, platform::localized("Full text copied", "已复制全文"),
                          ui_kit::ToastKind::success);
    }
}

void PublishPreviewLogDialogHeader::onMenuSelected(QWidget* context,
                                                   const PublishLogEditorKey& editorKey,
                                                   const QString& title,
                                                   platform::FileDialogs* fileDialogs,
                                                   PublishPreviewLogMenuItem item)
{
    // Download is handled before the editor lookup because it reports a missing editor with a
    // toast of its own, while the other items just return. The dropped task keeps running by
    // itself.
    if (item == PublishPreviewLogMenuItem::download) {
        (void)downloadLogFile(context, editorKey, title, fileDialogs);
        return;
    }
    PublishLogEditor* editor = editorKey ? editorKey() : nullptr;
    if (editor == nullptr)
        return;
    switch (item) {
    case PublishPreviewLogMenuItem::wrap:
        editor->toggleSoftWrap();
        break;
    case PublishPreviewLogMenuItem::scrollToEnd:
        editor->scheduleScrollToEnd();
        break;
    case PublishPreviewLogMenuItem::refresh:
        (void)editor->reloadFromDisk();
        break;
    // Already handled above; the case is listed so that the switch names this value too.
    case PublishPreviewLogMenuItem::download:
        break;
    }
}

// Takes key and title by value, since the coroutine frame must own them: the caller holds only
// references and returns at the first suspension.
QCoro::Task<void> PublishPreviewLogDialogHeader::downloadLogFile(QWidget* context,
                                                                 PublishLogEditorKey editorKey,
                                                                 QString title,
                                                                 platform::FileDialogs* fileDialogs)
{
    QPointer<QWidget> guard(context);
    // The raw editor pointer is used only to start the read; everything after the suspension works
    // on the payload, so the editor may disappear meanwhile.
    PublishLogEditor* editor = editorKey ? editorKey() : nullptr;
    std::optional<PublishLogFilePayload> payload;
    if (editor != nullptr)
        payload = co_await editor->readLogFileForDownload(title);
    // The header may have been closed during the read; then there is nowhere to show a result.
    if (!guard)
        co_return;
    // Covers both a missing editor, for which nothing was read, and a read that gave no payload.
    if (!payload) {
        ui_kit::showToast(guard, platform::localized("Log file not found on disk.", "磁盘上找不到日志文件。"),
                          ui_kit::ToastKind::error);
        co_return;
    }
    try {
        // Throwing sends a missing dialog service through the handler below, so it is logged and
        // shown like any other failed save.
        if (fileDialogs == nullptr)
            throw platform::FileDialogError("no file dialogs");
        platform::SaveFileRequest request;
        // The bytes and the name are copied rather than moved out, as the payload's name is needed
        // again for the success toast.
        request.bytes = payload->bytes;
        request.title = platform::localized("Choose export destination", "选择导出保存位置");
        request.suggestedName = payload->fileName;
        request.extensions = {fileExtension(payload->fileName)};
        const std::optional<QString> saved = co_await fileDialogs->saveFile(std::move(request));
        if (!guard)
            co_return;
        // No path and an empty path both count as cancelled.
        if (saved && !saved->isEmpty()) {
            ui_kit::showToast(guard,
                              payload->fileName +
                                  platform::localized(" saved successfully", " 保存成功"),
                              ui_kit::ToastKind::success);
        } else {
            ui_kit::showToast(guard, platform::localized("Save cancelled", "已取消保存"),
                              ui_kit::ToastKind::info);
        }
    } catch (const std::exception& error) {
        // Logged before the guard is tested, so the failure is recorded even when the header is
        // gone and no toast can appear.
        qCWarning(lcPublishLogHeader).noquote() << "Saving the log file failed:" << error.what();
        if (guard) {
            ui_kit::showToast(guard,
                              platform::localized("Save failed: ", "保存失败: ") +
                                  QString::fromUtf8(error.what()),
                              ui_kit::ToastKind::error);
        }
    }
}

// Gives the lower-case extension without its dot, for the save dialog: "preview.log.txt" gives
// "txt" and "Export.LOG" gives "log".
QString PublishPreviewLogDialogHeader::fileExtension(const QString& fileName)
{
    const QString lower = fileName.toLower();
    if (lower.endsWith(QLatin1String(".log.txt")))
        return QStringLiteral("txt");
    const qsizetype dot = lower.lastIndexOf(QLatin1Char('.'));
    // The dot must exist and not be the last character. For "name." the dot is at 4 and size - 1
    // is 4, so the test fails and the fallback "log" applies, as it does for "name", where the
    // index is -1.
    if (dot >= 0 && dot < lower.size() - 1)
        return lower.mid(dot + 1);
    return QStringLiteral("log");
}

} // namespace mirt::publish
