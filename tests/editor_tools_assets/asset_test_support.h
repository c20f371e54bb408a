#pragma once
// A private documents root, tiny pictures and a core whose picture operations the test
// steers, for the asset store and the insertion tests.

#include "core_bridge/core_lib_api.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <functional>
#include <memory>

namespace mirt::testing {

inline QByteArray tinyPicture(const char* format = "png", QColor colour = Qt::red, int width = 4)
{
    QImage image(width, 3, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

inline QString digestOf(const QByteArray& bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// The picture operations of the core: resize answers the input unless told otherwise,
// thumbnails are counted.
class FakePictureCore final : public core_bridge::CoreLibApi {
public:
    std::function<QString(const QString&)> resize = [](const QString& path) { return path; };
    QStringList resized;
    QStringList thumbnailed;

    QCoro::Task<QString> resizeImage(QString path) override
    {
        resized << path;
        co_return resize(path);
    }
    QCoro::Task<void> generateImageThumbnails(QString, QString imagePath) override
    {
        thumbnailed << imagePath;
        co_return;
    }
};

struct AssetRoot {
    QTemporaryDir dir;

    [[nodiscard]] QString path() const { return dir.path(); }
    [[nodiscard]] QString writeFile(const QString& name, const QByteArray& bytes) const
    {
        const QString file = dir.filePath(name);
        QDir().mkpath(QFileInfo(file).path());
        QFile out(file);
        out.open(QIODevice::WriteOnly);
        out.write(bytes);
        return file;
    }
    // Every file under "uploads/", thumbnails left out.
    [[nodiscard]] QStringList storedFiles() const
    {
        QStringList files;
        QDirIterator it(dir.filePath(QStringLiteral("uploads")), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            files << it.next();
        files.sort();
        return files;
    }
    // Every file under "cache/".
    [[nodiscard]] QStringList stagedFiles() const
    {
        QStringList files;
        QDirIterator it(dir.filePath(QStringLiteral("cache")), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            files << it.next();
        return files;
    }
};

} // namespace mirt::testing
