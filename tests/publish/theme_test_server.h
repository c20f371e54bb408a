#pragma once
// A loopback HTTP server for the theme tests: answers set per path, hits counted.

#include <QHash>
#include <QObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace mirt::testing {

// A loopback HTTP server whose answers the test sets per path; a "cut" answer announces more
// bytes than it sends and then closes the connection; a "drip" answer sends its body one byte
// every 100 ms.
class ThemeTestServer final : public QObject {
public:
    struct Answer {
        int status = 200;
        QByteArray body;
        bool cut = false;
        bool drip = false;
    };

    ThemeTestServer()
    {
        m_server.listen(QHostAddress::LocalHost);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { serve(socket); });
            }
        });
    }

    QString url(const QString& path) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path);
    }
    void answer(const QString& path, Answer answer) { m_answers.insert(path, std::move(answer)); }
    int hits(const QString& path) const { return m_hits.value(path); }

private:
    void serve(QTcpSocket* socket)
    {
        const QByteArray request = socket->readAll();
        const QString path = QString::fromLatin1(request.split(' ').value(1));
        ++m_hits[path];
        const Answer answer = m_answers.value(path, Answer{404, "missing"});
        const qint64 announced = answer.cut ? answer.body.size() * 4 : answer.body.size();
        socket->write("HTTP/1.1 " + QByteArray::number(answer.status) +
                      " X\r\nContent-Length: " + QByteArray::number(announced) +
                      "\r\nConnection: close\r\n\r\n" + (answer.drip ? QByteArray() : answer.body));
        if (answer.drip) {
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            auto* drip = new QTimer(socket);
            connect(drip, &QTimer::timeout, socket, [socket, body = answer.body]() mutable {
                socket->write(body.left(1));
                body.remove(0, 1);
            });
            drip->start(100);
            return;
        }
        socket->flush();
        socket->disconnectFromHost();
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }

    QTcpServer m_server;
    QHash<QString, Answer> m_answers;
    QHash<QString, int> m_hits;
};

} // namespace mirt::testing
