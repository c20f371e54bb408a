/*
 * Draws a small theme cover and fetches its picture in the background. The constructor starts
 * loadCover, which runs on its own as a coroutine and stores the decoded image in m_picture.
 * paintEvent reads that one field to choose between the picture and the tinted placeholder, so no
 * separate loading state is kept. A failed fetch or decode is logged and leaves m_picture null,
 * which keeps the placeholder on screen.
 */
#include "publish/themes/theme_cover_thumbnail.h"

#include "platform/http_client.h"
#include "platform/logging.h"
#include "publish/publish_icons.h"
#include "ui_kit/app_theme_notifier.h"

#include <QBuffer>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

MIRT_LOGGING_CATEGORY(lcThemeCover, "mirt.publish.theme_cover")

namespace mirt::publish {

ThemeCoverThumbnail::ThemeCoverThumbnail(QString coverUrl, QString name, platform::HttpClient* http,
                                         QWidget* parent)
    : QWidget(parent), m_coverUrl(coverUrl.trimmed()), m_name(std::move(name))
{
    setObjectName(QStringLiteral("ThemeCoverThumbnail"));
    setFixedSize(kWidth, kHeight);
    if (!m_coverUrl.isEmpty() && http != nullptr) {
        (void)loadCover(http);
    }
}

// Works on code points, not UTF-16 units, so a name that starts with a character outside the basic
// plane keeps its surrogate pair whole. "  ada" gives "A". The empty check must come first because
// constFirst needs an element.
std::optional<QString> ThemeCoverThumbnail::monogram(const QString& name)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty()) {
        return std::nullopt;
    }
    const char32_t first = trimmed.toUcs4().constFirst();
    if (QChar::isSpace(first)) {
        return std::nullopt;
    }
    return QString::fromUcs4(&first, 1).toUpper();
}

QCoro::Task<void> ThemeCoverThumbnail::loadCover(platform::HttpClient* http)
{
    // The widget may be destroyed while the request is pending. The guarded pointer turns null
    // then, and no member may be touched after the co_await until it has been tested.
    QPointer<ThemeCoverThumbnail> self(this);
    const QString url = m_coverUrl;
    platform::HttpRequest request;
    request.url = QUrl(url);
    request.maxBodyBytes = kMaxCoverBytes;
    const platform::HttpResponse response = co_await http->send(request);
    if (!self) {
        co_return;
    }
    if (!response.ok() || response.status != 200) {
        qCInfo(lcThemeCover).noquote() << QStringLiteral("Theme cover failed to load url=") + url +
                                              QLatin1Char(' ') + response.errorMessage +
                                              QStringLiteral(" status=%1").arg(response.status);
        co_return;
    }
    QBuffer buffer;
    // QBuffer accepts new data only while it is closed, so this comes before open.
    buffer.setData(response.body);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    // Decode no more pixels than the box shows on a dense screen.
    const QSize size = reader.size();
    // The scaled size must be set before read to take effect. A 1600 by 1200 cover is decoded at
    // 320 by 240; a size the reader cannot tell is invalid and leaves the decode unscaled.
    if (size.isValid() && (size.width() > kWidth * 4 || size.height() > kHeight * 4)) {
        reader.setScaledSize(size.scaled(kWidth * 4, kHeight * 4, Qt::KeepAspectRatioByExpanding));
    }
    const QImage image = reader.read();
    if (image.isNull()) {
        qCInfo(lcThemeCover).noquote()
            << QStringLiteral("Theme cover cannot be decoded url=") + url;
        co_return;
    }
    m_picture = image;
    update();
}

void ThemeCoverThumbnail::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF box(rect());
    QPainterPath clip;
    clip.addRoundedRect(box, kRadius, kRadius);
    painter.setClipPath(clip);
    if (!m_picture.isNull()) {
        // Expanding takes the larger of the two scale factors so that the box is covered. A 320 by
        // 200 picture is scaled by 0.3 to 96 by 60, is drawn from x = -8, and loses 8 pixels on
        // each side to the clip.
        const QSizeF scaled =
            QSizeF(m_picture.size()).scaled(box.size(), Qt::KeepAspectRatioByExpanding);
        const QRectF target(box.center().x() - scaled.width() / 2,
                            box.center().y() - scaled.height() / 2, scaled.width(),
                            scaled.height());
        painter.drawImage(target, m_picture);
        return;
    }
    const ui_kit::AppTheme theme = ui_kit::AppThemeNotifier::of(this);
    QColor tint = theme.scheme.primaryContainer.isValid() ? theme.scheme.primaryContainer
                                                          : theme.scheme.primary;
    tint.setAlphaF(0.55);
    painter.fillRect(box, tint);
    const QColor ink = theme.scheme.onPrimaryContainer.isValid() ? theme.scheme.onPrimaryContainer
                                                                 : theme.scheme.onSurface;
    if (const auto letter = monogram(m_name)) {
        QFont font = this->font();
        font.setPixelSize(24);
        font.setWeight(QFont::DemiBold);
        painter.setFont(font);
        painter.setPen(ink);
        painter.drawText(box, Qt::AlignCenter, *letter);
        return;
    }
    const int icon = 26;
    painter.drawPixmap(
        QPointF(box.center().x() - icon / 2.0, box.center().y() - icon / 2.0),
        PublishIcons::pixmap(PublishIcons::Kind::palette, ink, icon, devicePixelRatioF()));
}

} // namespace mirt::publish
