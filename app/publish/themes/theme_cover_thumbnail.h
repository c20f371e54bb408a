#pragma once

#include <QImage>
#include <QString>
#include <QWidget>
#include <optional>
#include <qcoro/qcorotask.h>

namespace mirt::platform {
class HttpClient;
}

namespace mirt::publish {

// A theme's cover picture, 80 by 60 with rounded corners, filled and cropped; until it has
// loaded, and when it cannot be, a tinted box with the name's monogram or a palette icon.
class ThemeCoverThumbnail final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 80;
    static constexpr int kHeight = 60;
    static constexpr double kRadius = 6;
    // A cover is a small picture; anything larger is refused before it fills the memory.
    static constexpr qint64 kMaxCoverBytes = 4 * 1024 * 1024;

    // Without a client no picture is fetched.
    ThemeCoverThumbnail(QString coverUrl, QString name, platform::HttpClient* http,
                        QWidget* parent = nullptr);

    // The first character of the trimmed name, upper-cased; none for a blank name or one that
    // begins with white space after trimming.
    [[nodiscard]] static std::optional<QString> monogram(const QString& name);

    [[nodiscard]] bool hasPicture() const { return !m_picture.isNull(); }
    [[nodiscard]] std::optional<QString> shownMonogram() const { return monogram(m_name); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QCoro::Task<void> loadCover(platform::HttpClient* http);

    QString m_coverUrl;
    QString m_name;
    QImage m_picture;
};

} // namespace mirt::publish
