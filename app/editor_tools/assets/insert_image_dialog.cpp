/*
 * Builds the form that asks for a picture address and description, and the coroutines that pick a
 * local file, store it and open the form in a modal. An upload does not insert anything itself: it
 * writes the stored reference into the address field, and the user confirms it like a typed
 * address. Confirming closes the modal first; the opening coroutine then turns the stored pair
 * into Markdown and passes it on. The busy flag and the address text together decide which
 * controls are enabled.
 */
#include "editor_tools/assets/insert_image_dialog.h"

#include "editor_tools/assets/vesko_asset_staging.h"
#include "editor_tools/assets/vesko_image_asset_pipeline.h"
#include "platform/localized_text.h"
#include "platform/logging.h"
#include "ui_kit/adaptive_modal.h"
#include "ui_kit/adaptive_modal_scope.h"
#include "ui_kit/app_progress_ring.h"
#include "ui_kit/app_theme_notifier.h"
#include "ui_kit/toast.h"
#include "ui_kit/scaled_font.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace mirt::editor_tools {

namespace {

MIRT_LOGGING_CATEGORY(lcInsertImage, "mirt.editor_tools.InsertImageDialog")

constexpr int kUploadIconSize = 16;

// An arrow up out of a tray.
QIcon insertImageUploadIcon(const QColor& colour)
{
    // The pixmap is 32 by 32 pixels with a ratio of 2, so the coordinates below are on a 16 by 16
    // grid and the icon stays sharp on dense screens.
    QPixmap pixmap(kUploadIconSize * 2, kUploadIconSize * 2);
    pixmap.setDevicePixelRatio(2);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(colour, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    painter.drawLine(QPointF(8, 2.5), QPointF(8, 10.5));
    painter.drawPolyline(QPolygonF({QPointF(4.5, 6), QPointF(8, 2.5), QPointF(11.5, 6)}));
    painter.drawPolyline(
        QPolygonF({QPointF(2.5, 10), QPointF(2.5, 13.5), QPointF(13.5, 13.5), QPointF(13.5, 10)}));
    return QIcon(pixmap);
}

} // namespace

QString buildInsertImageMarkdownTemplate(const std::optional<QString>& alt, const QString& url)
{
    // With the description "cat" and the address "u" the result is "![cat](u)"; with no
    // description it is "![{$1:alt}](u)".
    QString text = QStringLiteral("![{$1:alt}]({$2:url})");
    if (alt && !alt->isEmpty())
        text.replace(QStringLiteral("{$1:alt}"), *alt);
    text.replace(QStringLiteral("{$2:url}"), url);
    return text;
}

// The environment is taken by reference and used across a suspension, so the caller must keep it
// alive until the task has finished.
QCoro::Task<QStringList> pickLocalImagePaths(const VeskoAssetEnvironment& environment,
                                             bool allowMultiple, QWidget* context, int maxCount)
{
    QStringList paths;
    // A picker supplied by the environment replaces the native dialog. Both routes share the
    // clean-up below, so its result is filtered and cut in the same way.
    if (environment.pickFiles) {
        paths = co_await environment.pickFiles(context, allowMultiple, maxCount);
    } else {
        const QString filter = platform::localized("Images", "图片") +
                               QStringLiteral(" (*.jpg *.jpeg *.png *.gif *.webp *.bmp *.heic "
                                              "*.heif *.tif *.tiff *.svg)");
        const QString title = platform::localized("Choose images", "选择图片");
        if (allowMultiple)
            paths = QFileDialog::getOpenFileNames(context, title, QString(), filter);
        else if (const QString one = QFileDialog::getOpenFileName(context, title, QString(), filter);
                 !one.isEmpty())
            paths << one;
    }
    // Empty paths go before the cut, so that they don't use up places: of 12 chosen files with a
    // maximum of 9, the first 9 usable entries are kept.
    paths.removeIf([](const QString& path) { return path.isEmpty(); });
    co_return paths.mid(0, maxCount);
}

// Members are initialised in the order they are declared, so m_upload has to stay declared before
// m_uploadSpinner, which takes it as its parent.
InsertImageDialog::InsertImageDialog(VeskoAssetEnvironment environment,
                                     std::function<void()> onClose,
                                     std::function<void(QString, std::optional<QString>)> onConfirm,
                                     QWidget* parent)
    : QWidget(parent), m_environment(std::move(environment)), m_onClose(std::move(onClose)),
      m_onConfirm(std::move(onConfirm)), m_address(new QLineEdit(this)),
      m_description(new QLineEdit(this)), m_upload(new QPushButton(this)),
      m_uploadSpinner(new ui_kit::AppProgressRing(kUploadIconSize, 2, m_upload)),
      m_cancel(new QPushButton(platform::localized("Cancel", "取消"), this)),
      m_ok(new QPushButton(platform::localized("OK", "好的"), this))
{
    setObjectName(QStringLiteral("InsertImageDialog"));
    const ui_kit::AppTheme theme = ui_kit::AppThemeNotifier::of(parent != nullptr ? parent : this);
    const auto& scheme = theme.scheme;

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 20, 24, 20);
    column->setSpacing(12);
    auto* title = new QLabel(platform::localized("Insert Markdown Image", "插入 Markdown 图片"), this);
    title->setObjectName(QStringLiteral("InsertImageTitle"));
    QFont titleFont = ui_kit::scaledFont(title->font(), 1.25);
    titleFont.setWeight(QFont::DemiBold);
    title->setFont(titleFont);
    column->addWidget(title);
    auto* hint = new QLabel(platform::localized(
                                "Please enter a network image link. Or click the button in the "
                                "bottom left to upload a local image.",
                                "请输入网络图片链接。或点击左下角按钮上传本地图片。"),
                            this);
    hint->setObjectName(QStringLiteral("InsertImageHint"));
    hint->setWordWrap(true);
    hint->setFont(ui_kit::scaledFont(hint->font(), 0.9));
    QPalette hintPalette = hint->palette();
    hintPalette.setColor(QPalette::WindowText, scheme.onSurfaceVariant);
    hint->setPalette(hintPalette);
    column->addWidget(hint);

    m_address->setObjectName(QStringLiteral("InsertImageAddress"));
    m_address->setPlaceholderText(platform::localized("Image URL or local upload", "图片链接或本地上传"));
    m_description->setObjectName(QStringLiteral("InsertImageDescription"));
    m_description->setPlaceholderText(
        platform::localized("Image description (optional)", "图片描述 (可不填)"));
    // The form of arg() that fills all the places in one go takes strings only, hence the
    // conversion of the radius.
    const QString fieldStyle =
        QStringLiteral("QLineEdit { border: 1px solid %1; border-radius: %2px; padding: 6px 8px; "
                       "background: %3; color: %4; } QLineEdit:focus { border-color: %5; }")
            .arg(scheme.outlineVariant.name(), QString::number(kCornerRadius),
                 scheme.surfaceContainerLowest.name(), scheme.onSurface.name(), scheme.primary.name());
    m_address->setStyleSheet(fieldStyle);
    m_description->setStyleSheet(fieldStyle);
    column->addWidget(m_address);
    column->addWidget(m_description);
    column->addSpacing(4);

    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    m_upload->setObjectName(QStringLiteral("InsertImageUpload"));
    m_upload->setIcon(insertImageUploadIcon(scheme.primary));
    m_upload->setFlat(true);
    m_uploadSpinner->setColor(scheme.primary);
    m_uploadSpinner->hide();
    m_cancel->setObjectName(QStringLiteral("InsertImageCancel"));
    m_ok->setObjectName(QStringLiteral("InsertImageOk"));
    const QString buttonStyle =
        QStringLiteral("QPushButton { border-radius: %1px; padding: 6px 14px; }")
            .arg(kCornerRadius);
    m_cancel->setStyleSheet(buttonStyle);
    m_ok->setStyleSheet(
        QStringLiteral("QPushButton { border-radius: %1px; padding: 6px 18px; border: none; "
                       "background: %2; color: %3; } QPushButton:disabled { background: %4; "
                       "color: %5; }")
            .arg(QString::number(kCornerRadius), scheme.primary.name(), scheme.onPrimary.name(),
                 scheme.surfaceContainerHighest.name(), scheme.outline.name()));
    m_upload->setStyleSheet(QStringLiteral("QPushButton { border: none; padding: 6px 8px; color: %1; }")
                                .arg(scheme.primary.name()));
    row->addWidget(m_upload);
    row->addStretch();
    row->addWidget(m_cancel);
    row->addWidget(m_ok);
    column->addLayout(row);

    // Also fires when an upload fills in the address, so the OK button follows typed and uploaded
    // text alike.
    connect(m_address, &QLineEdit::textChanged, this, &InsertImageDialog::refresh);
    // Enter does not pass through the OK button, so the conditions that enable the button are
    // tested again here.
    const auto onEnter = [this] {
        if (!m_busy && !m_address->text().trimmed().isEmpty())
            handleConfirm();
    };
    connect(m_address, &QLineEdit::returnPressed, this, onEnter);
    connect(m_description, &QLineEdit::returnPressed, this, onEnter);
    connect(m_ok, &QPushButton::clicked, this, &InsertImageDialog::handleConfirm);
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        if (m_onClose)
            m_onClose();
    });
    // Dropping the returned task does not cancel it: a QCoro coroutine starts at once and carries
    // on by itself.
    connect(m_upload, &QPushButton::clicked, this, [this] { (void)handlePickLocalImage(); });
    // Sets the first state: the upload button gets its text here, and OK starts disabled because
    // the address is empty.
    refresh();
}

InsertImageDialog::~InsertImageDialog()
{
    *m_alive = false;
}

QSize InsertImageDialog::sizeHint() const
{
    return {kWidth, QWidget::sizeHint().height()};
}

void InsertImageDialog::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_address->setFocus(Qt::OtherFocusReason);
}

// Derives the state of all the controls from m_busy and the address, so it can be called at any
// time and as often as needed. Code that changes m_busy must call it afterwards, as setBusy()
// does.
void InsertImageDialog::refresh()
{
    m_address->setEnabled(!m_busy);
    m_description->setEnabled(!m_busy);
    m_upload->setEnabled(!m_busy);
    m_cancel->setEnabled(!m_busy);
    m_ok->setEnabled(!m_busy && !m_address->text().trimmed().isEmpty());
    if (m_busy) {
        // The leading spaces make room for the spinner, which lies over the button at x = 8, the
        // same as the button's left padding.
        m_upload->setText(QStringLiteral("   ") + platform::localized("Processing...", "处理中..."));
        m_upload->setIcon(QIcon());
        // Centres the spinner on the button's hinted height: a hint of 30 gives (30 - 16) / 2 = 7.
        // The text and icon are changed first because the hint depends on them.
        m_uploadSpinner->move(8, (m_upload->sizeHint().height() - kUploadIconSize) / 2);
        m_uploadSpinner->show();
    } else {
        m_upload->setText(platform::localized("Upload", "上传"));
        m_upload->setIcon(insertImageUploadIcon(ui_kit::AppThemeNotifier::of(this).scheme.primary));
        m_uploadSpinner->hide();
    }
}

void InsertImageDialog::setBusy(bool busy)
{
    m_busy = busy;
    refresh();
}

void InsertImageDialog::handleConfirm()
{
    const QString address = m_address->text().trimmed();
    // OK and Enter already rule out an empty address, but the method is public and can be called
    // directly.
    if (address.isEmpty()) {
        ui_kit::showToast(this, platform::localized("Please enter image URL", "请输入图片链接"),
                          ui_kit::ToastKind::warning);
        return;
    }
    const QString description = m_description->text().trimmed();
    // A description of blanks only counts as none, so the template keeps its "alt" hole.
    const std::optional<QString> alt =
        description.isEmpty() ? std::nullopt : std::optional<QString>(description);
    // Closing may delete this dialog and its members with it. The callback is therefore copied,
    // and after m_onClose() only locals are used.
    auto onConfirm = m_onConfirm;
    if (m_onClose)
        m_onClose();
    if (onConfirm)
        onConfirm(address, alt);
}

// Built on the first upload and then reused; a dialog that only takes a typed address never
// creates one. The environment's `core` must be set by then, since it is dereferenced here.
VeskoImageAssetPipeline& InsertImageDialog::pipeline()
{
    if (!m_pipeline) {
        m_pipeline = std::make_unique<VeskoImageAssetPipeline>(
            VeskoAssetStorageHelper(m_environment.documentsRoot, lcInsertImage), *m_environment.core,
            lcInsertImage);
    }
    return *m_pipeline;
}

QCoro::Task<void> InsertImageDialog::handlePickLocalImage()
{
    // Expires once the dialog has been destroyed and its m_alive released. It is tested after each
    // suspension before a member is touched.
    const std::weak_ptr<bool> alive = m_alive;
    // A copy in the coroutine's own frame, because the picker holds a reference to it while the
    // dialog, and m_environment with it, may go away.
    const VeskoAssetEnvironment environment = m_environment;
    const QStringList picked = co_await pickLocalImagePaths(environment, false, this, 1);
    if (picked.isEmpty() || alive.expired())
        co_return;
    // Set only after a file was chosen, so cancelling the picker leaves the form as it was.
    setBusy(true);
    QPointer<InsertImageDialog> self(this);
    // Makes one error callback per prefix: the first one given the text "x" shows "Failed to read
    // image: x". Each callback checks for itself that the dialog still exists.
    const auto errorToast = [self, alive](const QString& prefixEn, const QString& prefixZh) {
        return [self, alive, prefixEn, prefixZh](const QString& text) {
            if (!alive.expired() && self)
                ui_kit::showToast(self, platform::localized(prefixEn, prefixZh) + text,
                                  ui_kit::ToastKind::error);
        };
    };
    try {
        const auto batch = VeskoAssetStaging::makeBatchFolder(environment.documentsRoot());
        if (!batch)
            throw std::runtime_error("cannot create the staging folder");
        const auto staged = co_await VeskoAssetStaging::stageFileInCache(
            picked.first(), QStringLiteral("upload_tmp"), batch->path());
        // Thrown so that it ends in the handler below, which logs it and shows the toast for this
        // and the other failures.
        if (!staged)
            throw std::runtime_error("cannot read " + picked.first().toStdString());
        // pipeline() belongs to the dialog, so it must not be called once the dialog is gone.
        // Leaving here also skips setBusy(), which would touch it too.
        if (alive.expired())
            co_return;
        const auto reference = co_await pipeline().processTempFileToVeskoUrl(
            *staged, errorToast(QStringLiteral("Failed to read image: "), QStringLiteral("读取图片失败: ")),
            errorToast(QStringLiteral("Failed to save image: "), QStringLiteral("保存图片失败: ")));
        // Setting the text triggers refresh() while m_busy is still true, so OK becomes available
        // only with the setBusy(false) at the end.
        if (reference && !alive.expired() && self)
            m_address->setText(*reference);
    } catch (...) {
        const QString text = platform::Logging::describe(std::current_exception());
        qCWarning(lcInsertImage).noquote() << "Uploading the image failed: " + text;
        if (!alive.expired() && self)
            ui_kit::showToast(self, platform::localized("Failed to save image: ", "保存图片失败: ") + text,
                              ui_kit::ToastKind::error);
    }
    // Reached after success, after a missing reference and after an exception, so the form does
    // not stay locked.
    if (!alive.expired() && self)
        setBusy(false);
}

// The container is held by reference while the modal is open, so it must outlive the returned
// task.
QCoro::Task<void> showInsertImageMarkdownDialog(platform::ProviderContainer& container,
                                                QWidget* context,
                                                VeskoAssetEnvironment environment,
                                                std::function<void(const QString&)> onInsert)
{
    if (context == nullptr)
        co_return;
    // Confirming closes the modal first and inserts afterwards, so the editor has the focus.
    auto confirmed = std::make_shared<std::optional<std::pair<QString, std::optional<QString>>>>();
    ui_kit::AdaptiveModalOptions options;
    options.size = ui_kit::AdaptiveModalSize::compact;
    try {
        co_await ui_kit::AdaptiveModal::open(
            container, context, ui_kit::AppModalSurfaceId::insertImageDialog, QStringLiteral("/"),
            [environment, confirmed](const ui_kit::ModalRouteSettings& settings) -> QWidget* {
                // The modal asks for pages by route name; this one has the root page only.
                if (settings.name != QLatin1String("/"))
                    return nullptr;
                // The close callback is passed to the constructor before the dialog exists, so it
                // captures this holder, which is filled in right afterwards.
                auto page = std::make_shared<QPointer<InsertImageDialog>>();
                auto* dialog = new InsertImageDialog(
                    environment,
                    [page] {
                        // The scope is looked up at the moment of closing. If the dialog is gone
                        // or no scope is found, nothing happens.
                        if (auto* scope = *page ? ui_kit::AdaptiveModalScope::maybeOf(*page) : nullptr)
                            scope->close();
                    },
                    [confirmed](QString address, std::optional<QString> description) {
                        *confirmed = std::pair(std::move(address), std::move(description));
                    });
                *page = dialog;
                return dialog;
            },
            options);
    } catch (...) {
        // A failure is logged and goes no further, so the caller's task does not see the
        // exception.
        qCWarning(lcInsertImage).noquote()
            << "Insert image dialog failed: " +
                   platform::Logging::describe(std::current_exception());
    }
    // Cancelling leaves the pair empty and nothing is inserted. The pair holds the address first,
    // while the template function takes the description first, hence the swapped order.
    if (*confirmed && onInsert)
        onInsert(buildInsertImageMarkdownTemplate((*confirmed)->second, (*confirmed)->first));
}

} // namespace mirt::editor_tools
