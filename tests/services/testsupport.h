#pragma once

#include <QFile>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>
#include <QtTest>

// Small helpers shared by the outside-service tests.

inline QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// One HTML page served over loopback HTTP from the test's own event loop (no outside server to
// wait for): GET /index.html, with any query, answers the page; anything else 404.
class LoopbackPage : public QObject
{
    Q_OBJECT
public:
    // Serves html as index.html; address() is then "127.0.0.1:<port>/index.html".
    void start(const QByteArray& html)
    {
        m_html = html;
        QVERIFY(m_server.listen(QHostAddress::LocalHost, 0));
        connect(&m_server, &QTcpServer::newConnection, this, &LoopbackPage::accept);
        m_address = QStringLiteral("127.0.0.1:%1/index.html").arg(m_server.serverPort());
    }

    QString address() const { return m_address; }
    QString url() const { return QStringLiteral("http://") + m_address; }

private slots:
    void accept()
    {
        while (QTcpSocket* socket = m_server.nextPendingConnection()) {
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QTcpSocket::readyRead, socket, [this, socket]() {
                socket->setProperty("request", socket->property("request").toByteArray() + socket->readAll());
                const QByteArray request = socket->property("request").toByteArray();
                if (!request.contains("\r\n\r\n"))
                    return;
                const QByteArray path = request.split(' ').value(1);
                const bool page = path == "/index.html" || path.startsWith("/index.html?");
                const QByteArray body = page ? m_html : QByteArray("not found");
                socket->write((page ? "HTTP/1.0 200 OK\r\n" : "HTTP/1.0 404 Not Found\r\n") +
                              QByteArray("Content-Type: text/html; charset=utf-8\r\nConnection: close\r\n") +
                              "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body);
                socket->disconnectFromHost();
            });
        }
    }

private:
    QTcpServer m_server;
    QByteArray m_html;
    QString m_address;
};

// Records every link handed to the system's URL handler (register it with QDesktopServices::setUrlHandler).
class UrlHandlerSpy : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void open(const QUrl& url) { urls << url; }
};
