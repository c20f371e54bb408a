#pragma once
// Theme archives made in memory and a theme catalogue read from a loopback server.

#include "platform/http_client.h"
#include "publish/themes/theme_catalogue_loader.h"
#include "publish/themes/theme_install_resolver.h"

#include <QFile>
#include <QJsonDocument>
#include <QList>
#include <QTemporaryDir>
#include <QUrl>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <sys/stat.h>
#include <zip.h>

namespace mirt::testing {

struct ThemeZipEntry {
    QByteArray name;
    QByteArray bytes;
    bool link = false;
};

inline QByteArray makeThemeZip(const QList<ThemeZipEntry>& entries)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("t.zip"));
    int error = 0;
    zip_t* archive =
        zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    for (const ThemeZipEntry& entry : entries) {
        auto* copy = static_cast<char*>(malloc(size_t(entry.bytes.size()) + 1));
        memcpy(copy, entry.bytes.constData(), size_t(entry.bytes.size()));
        zip_source_t* source =
            zip_source_buffer(archive, copy, zip_uint64_t(entry.bytes.size()), 1);
        const zip_int64_t index =
            zip_file_add(archive, entry.name.constData(), source, ZIP_FL_OVERWRITE);
        // A fixed time: an archive stamped when it was made differs from one made a moment
        // later, and the tests compare the bytes of archives made at different times.
        zip_file_set_mtime(archive, zip_uint64_t(index), 1'700'000'000, 0);
        if (entry.link) {
            zip_file_set_external_attributes(archive, zip_uint64_t(index), 0, ZIP_OPSYS_UNIX,
                                             zip_uint32_t(S_IFLNK | 0777) << 16);
        }
    }
    zip_close(archive);
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

// The catalogue at `host` as the application reads it, over the given client.
inline publish::ThemeInstallResolver::CatalogueLoad loopbackCatalogue(platform::HttpClient& http,
                                                                      QString host)
{
    return [&http, host]() -> QCoro::Task<QList<publish::TarbekTheme>> {
        publish::ThemeCatalogueLoader loader(
            [&http](QString url) -> QCoro::Task<QJsonObject> {
                platform::HttpRequest request;
                request.url = QUrl(url);
                const platform::HttpResponse response = co_await http.send(request);
                if (!response.ok()) {
                    throw std::runtime_error(response.errorMessage.toStdString());
                }
                if (response.status != 200) {
                    throw std::runtime_error("HTTP " + std::to_string(response.status));
                }
                co_return QJsonDocument::fromJson(response.body).object();
            },
            {host});
        co_return co_await loader.load();
    };
}

} // namespace mirt::testing
