/*
 * Sends blocking HTTP/1.1 requests to the running program on 127.0.0.1. connectTo has to succeed
 * first, because it fills in the port and bearer token that request puts into its head, and
 * createNote is built on request. Each request opens a connection of its own.
 */
#include "e2e_local_api.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTcpSocket>
#include <QUrl>

bool E2eLocalApi::connectTo(const QString& documentsRoot)
{
    QFile description(QDir(documentsRoot).filePath(QStringLiteral("data/local-api.json")));
    if (!description.open(QIODevice::ReadOnly))
        return false;
    const QJsonObject object = QJsonDocument::fromJson(description.readAll()).object();
    QFile token(object.value(QStringLiteral("tokenFile")).toString());
    if (!token.open(QIODevice::ReadOnly))
        return false;
    // The token is pasted into a header line as it is, so a newline at the end of its file would
    // break the request head.
    m_token = token.readAll().trimmed();
    m_port = static_cast<quint16>(QUrl(object.value(QStringLiteral("url")).toString()).port());
    return m_port != 0 && !m_token.isEmpty();
}

E2eLocalApi::Reply E2eLocalApi::request(const QByteArray& method, const QByteArray& path,
                                        const QJsonObject& body)
{
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), m_port);
    if (!socket.waitForConnected(5000))
        return {};
    const QByteArray payload =
        body.isEmpty() ? QByteArray() : QJsonDocument(body).toJson(QJsonDocument::Compact);
    QByteArray head = method + ' ' + path + " HTTP/1.1\r\nHost: 127.0.0.1:" +
                      QByteArray::number(m_port) + "\r\nAuthorization: Bearer " + m_token +
                      "\r\nConnection: close\r\n";
    if (!payload.isEmpty())
        head += "Content-Type: application/json\r\nContent-Length: " +
                QByteArray::number(payload.size()) + "\r\n";
    socket.write(head + "\r\n" + payload);
    QByteArray answer;
    // "Connection: close" lets the server's hang-up mark the end of the answer, so no length is
    // parsed. Ten seconds without new data end the loop too.
    while (socket.state() == QAbstractSocket::ConnectedState && socket.waitForReadyRead(10000))
        answer += socket.readAll();
    answer += socket.readAll();
    const qsizetype split = answer.indexOf("\r\n\r\n");
    if (split < 0)
        return {};
    Reply reply;
    // In "HTTP/1.1 201 Created" the first space is at index 8, so the three characters from index
    // 9 give 201.
    reply.status = answer.mid(answer.indexOf(' ') + 1, 3).toInt();
    reply.body = QJsonDocument::fromJson(answer.mid(split + 4)).object();
    return reply;
}

QString E2eLocalApi::createNote(const QString& content, const QStringList& tags,
                                const QString& spaceId)
{
    QJsonObject body{{QStringLiteral("content"), content},
                     {QStringLiteral("tags"), QJsonArray::fromStringList(tags)}};
    // An empty id leaves the key out of the body altogether.
    if (!spaceId.isEmpty())
        body.insert(QStringLiteral("spaceId"), spaceId);
    const Reply reply = request("POST", "/notes", body);
    return reply.status == 201 ? reply.body.value(QStringLiteral("id")).toString() : QString();
}
