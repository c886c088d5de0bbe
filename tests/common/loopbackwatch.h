#pragma once

// A loopback server under an address that hostile markup names for its pictures: the program must
// never ask it for anything. A fixed wait before "no request came" checks nothing on a slow machine.
// quiet() instead asks the QML engine's own picture loader for a marker picture under the same
// address, once the program has had its turn, and waits until that request has come in: the loader
// starts its requests in the order it was given them, so one the program made before is in by then.

#include <QBuffer>
#include <QCoreApplication>
#include <QImage>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

#include <memory>

class LoopbackWatch : public QObject
{
public:
    LoopbackWatch()
    {
        m_listening = m_server.listen(QHostAddress::LocalHost);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                ++m_connections;
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readRequests(socket); });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }

    bool isListening() const { return m_listening; }
    quint16 serverPort() const { return m_server.serverPort(); }
    // "http://127.0.0.1:<port>", with no slash at its end.
    QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort()); }

    // Waits until a marker picture asked for through `engine` now has reached the server.
    bool quiet(QQmlEngine* engine, int timeoutMs = 30000)
    {
        const QString marker = QStringLiteral("/loopback-marker-%1.png").arg(++m_markersAsked);
        QQmlComponent component(engine);
        component.setData(
            QStringLiteral("import QtQuick 2.12\nImage { source: \"%1%2\" }").arg(base(), marker).toUtf8(), QUrl());
        std::unique_ptr<QObject> image(component.create());
        if (!image)
            return false;
        const bool arrived = QTest::qWaitFor([&] { return m_paths.contains(marker); }, timeoutMs);
        // The marker's answer reaches the picture before it goes, so that no request is cut short.
        const int loading = 2;
        (void)QTest::qWaitFor([&] { return image->property("status").toInt() != loading; }, timeoutMs);
        // Connections opened together with the marker's are taken in as well.
        QCoreApplication::processEvents();
        return arrived;
    }

    // What reached the server beside the markers: the paths asked for, and "(no request yet)" for a
    // connection that has sent nothing so far.
    QStringList asked() const
    {
        QStringList result;
        for (const QString& path : m_paths) {
            if (!path.startsWith(QLatin1String("/loopback-marker-")))
                result << path;
        }
        for (int i = m_connectionsWithRequests; i < m_connections; ++i)
            result << QStringLiteral("(no request yet)");
        return result;
    }

private:
    void readRequests(QTcpSocket* socket)
    {
        QByteArray pending = socket->property("pending").toByteArray() + socket->readAll();
        bool sawRequest = false;
        int end;
        while ((end = pending.indexOf("\r\n")) >= 0) {
            const QList<QByteArray> words = pending.left(end).split(' ');
            pending.remove(0, end + 2);
            if (words.size() == 3 && words.at(2).startsWith("HTTP/")) {
                m_paths << QString::fromLatin1(words.at(1));
                sawRequest = true;
            }
        }
        socket->setProperty("pending", pending);
        if (!sawRequest)
            return;
        if (!socket->property("requested").toBool()) {
            socket->setProperty("requested", true);
            ++m_connectionsWithRequests;
        }
        // A one-pixel picture, so that the marker loads without a warning.
        QImage dot(1, 1, QImage::Format_ARGB32);
        dot.fill(Qt::transparent);
        QByteArray png;
        QBuffer buffer(&png);
        dot.save(&buffer, "PNG");
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nConnection: close\r\nContent-Length: "
                      + QByteArray::number(png.size()) + "\r\n\r\n" + png);
        socket->disconnectFromHost();
    }

    QTcpServer m_server;
    bool m_listening = false;
    int m_markersAsked = 0;
    int m_connections = 0;
    int m_connectionsWithRequests = 0;
    QStringList m_paths;
};
