#pragma once

#include <QFile>
#include <QHostAddress>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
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

// One HTML page served over loopback HTTP by Python's http.server.
class LoopbackPage
{
public:
    ~LoopbackPage()
    {
        m_server.kill();
        m_server.waitForFinished();
    }

    // Serves html as index.html; address() is then "127.0.0.1:<port>/index.html".
    void start(const QByteArray& html)
    {
        QVERIFY(m_dir.isValid());
        writeFile(m_dir.filePath(QStringLiteral("index.html")), html);
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
        const quint16 port = probe.serverPort();
        probe.close();
        m_server.setWorkingDirectory(m_dir.path());
        m_server.start(QStringLiteral("python3"),
                       {QStringLiteral("-m"), QStringLiteral("http.server"), QString::number(port),
                        QStringLiteral("--bind"), QStringLiteral("127.0.0.1")});
        QVERIFY(m_server.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(
            [port]() {
                QTcpSocket socket;
                socket.connectToHost(QHostAddress::LocalHost, port);
                return socket.waitForConnected(200);
            }(),
            10000);
        m_address = QStringLiteral("127.0.0.1:%1/index.html").arg(port);
    }

    QString address() const { return m_address; }
    QString url() const { return QStringLiteral("http://") + m_address; }

private:
    QTemporaryDir m_dir;
    QProcess m_server;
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
