#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

// A client of the running program's local API, found through the description file the program
// writes into the documents root ("data/local-api.json" and its token file). Loopback only.
class E2eLocalApi final {
public:
    // Reads the description; false while the program has not written it yet.
    bool connectTo(const QString& documentsRoot);

    struct Reply {
        int status = 0;
        QJsonObject body;
    };
    // One request, waited for; status 0 when the server could not be reached.
    Reply request(const QByteArray& method, const QByteArray& path, const QJsonObject& body = {});
    // POST /notes; the new note's id, empty when refused.
    QString createNote(const QString& content, const QStringList& tags = {},
                       const QString& spaceId = {});

private:
    quint16 m_port = 0;
    QByteArray m_token;
};
