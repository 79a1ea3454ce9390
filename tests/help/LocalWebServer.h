#pragma once

#include <QHash>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

// A web server on 127.0.0.1 for the help browser's tests. Each page is a small HTML document
// with a title; a page may answer late, or never (the request is held open until the test
// ends). Counts the requests for each path.
class LocalWebServer : public QObject
{
public:
    static constexpr int Never = -1;

    LocalWebServer()
    {
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection())
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { answer(socket); });
        });
        m_server.listen(QHostAddress::LocalHost);
    }

    // `head` goes into the page's head, after its title (a script, say).
    void addPage(const QString &path, const QString &title, int delayMs = 0,
                 const QString &head = QString())
    {
        m_pages.insert(path, {title, delayMs, head});
    }

    QString address(const QString &path) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path);
    }

    int requests(const QString &path) const { return m_requests.value(path); }

private:
    struct Page
    {
        QString title;
        int delayMs;
        QString head;
    };

    void answer(QTcpSocket *socket)
    {
        if (!socket->canReadLine())
            return;
        // "GET /path HTTP/1.1"; the rest of the request does not matter here.
        const QString path = QString::fromLatin1(socket->readLine().split(' ').value(1));
        socket->readAll();
        ++m_requests[path];
        const auto page = m_pages.constFind(path);
        if (page == m_pages.cend()) {
            reply(socket, "404 Not Found", QStringLiteral("Not found"), QString());
            return;
        }
        if (page->delayMs == Never)
            return;
        const QString title = page->title;
        const QString head = page->head;
        QTimer::singleShot(page->delayMs, socket,
                           [socket, title, head] { reply(socket, "200 OK", title, head); });
    }

    static void reply(QTcpSocket *socket, const char *status, const QString &title,
                      const QString &head)
    {
        const QByteArray body = QStringLiteral("<!DOCTYPE html><html><head><title>%1</title>%2"
                                               "</head><body><h1>%1</h1></body></html>")
                                    .arg(title, head)
                                    .toUtf8();
        socket->write(QByteArray("HTTP/1.1 ") + status +
                      "\r\nContent-Type: text/html; charset=utf-8\r\nCache-Control: no-store\r\n"
                      "Connection: close\r\nContent-Length: " +
                      QByteArray::number(body.size()) + "\r\n\r\n" + body);
        socket->disconnectFromHost();
    }

    QTcpServer m_server;
    QHash<QString, Page> m_pages;
    QHash<QString, int> m_requests;
};
