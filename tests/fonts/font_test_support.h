#pragma once

#include <QByteArray>
#include <QHttpServer>
#include <QList>
#include <QString>
#include <QStringList>
#include <QtMessageHandler>
#include <functional>
#include <utility>

namespace mirt::testing {

// One scripted answer of a loopback mirror.
struct MirrorReply {
    int status = 200;
    QByteArray body;
    QList<std::pair<QByteArray, QByteArray>> headers;
};

// An HTTP server on 127.0.0.1 whose every request is logged ("HEAD /path") and answered by a
// script. It serves from the thread's event loop, which the blocking client runs while it
// waits.
class LoopbackMirror final {
public:
    using Script = std::function<MirrorReply(const QByteArray& method, const QString& path)>;

    explicit LoopbackMirror(Script script = {});

    void setScript(Script script) { m_script = std::move(script); }
    [[nodiscard]] QString address(const QString& path) const;
    [[nodiscard]] const QStringList& requests() const { return m_requests; }

private:
    QHttpServer m_server;
    Script m_script;
    QStringList m_requests;
    quint16 m_port = 0;
};

// Collects the log lines written while it lives (with the application's logging on).
class FontLogCapture final {
public:
    FontLogCapture();
    ~FontLogCapture();
    FontLogCapture(const FontLogCapture&) = delete;
    FontLogCapture& operator=(const FontLogCapture&) = delete;

    [[nodiscard]] const QStringList& lines() const { return m_lines; }
    [[nodiscard]] int count(const QString& text) const;

private:
    QtMessageHandler m_previous;
    QStringList m_lines;
};

} // namespace mirt::testing

namespace mirt::testing {

// A ZIP archive holding `entries` in order (a name ending in "/" is a folder entry).
[[nodiscard]] QByteArray makeZip(const QList<std::pair<QString, QByteArray>>& entries);

} // namespace mirt::testing
