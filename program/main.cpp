// Pagemoor's entry point: the start-up sequence, then the event loop until the QML quits.

#include "buildsettings.h"
#include "compositor.h"
#include "localurl.h"
#include "loghandler.h"
#include "pathsingleton.h"
#include "qmlsetup.h"
#include "startup.h"

#include <QApplication>
#include <QLockFile>
#include <QMessageBox>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QStandardPaths>
#include <QtWebEngine>

#include <cstdio>

int main(int argc, char* argv[])
{
    // Qt needs these attributes, and the input method variable below, in place before QApplication
    // is constructed.
    QCoreApplication::setAttribute(Qt::AA_DisableHighDpiScaling);
    QCoreApplication::setAttribute(Qt::AA_Use96Dpi);
    Startup::applyScreenScaling(argc, argv);
    qputenv("QT_IM_MODULE", QByteArrayLiteral("qtvirtualkeyboard"));
    Startup::applyQt3DSettings();
    LogHandler::install();
    // Also has to come before QApplication, because it prepares the OpenGL context sharing for web
    // content.
    QtWebEngine::initialize();

    QApplication app(argc, argv);
    // The organization name becomes part of the AppLocalDataLocation path, so it must be set
    // before the data folder is first asked for.
    QCoreApplication::setOrganizationName(QStringLiteral("Kelm"));
    QCoreApplication::setOrganizationDomain(QStringLiteral("Kelm"));
    QCoreApplication::setApplicationVersion(QStringLiteral(PAGEMOOR_APP_VERSION));

    const Startup::CommandLine commandLine = Startup::readCommandLine(QCoreApplication::arguments());
    // A bad command line ends here, before the lock is taken or any clean-up runs.
    if (!commandLine.valid) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(QCoreApplication::applicationName()),
                     qPrintable(commandLine.error));
        return 1;
    }
    const QUrl initialFileToOpen = commandLine.initialFileToOpen;

    PathSingleton* paths = PathSingleton::instance();
    if (!paths->isTmpDirValid()) {
        const QString dataDir = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
        qCritical("Cannot create the temporary folder in %s", qPrintable(dataDir));
        QMessageBox box(QMessageBox::Critical, QString(),
                        QStringLiteral("Не удалось создать временную папку в\n%1").arg(dataDir));
        box.exec();
        return 1;
    }

    QLockFile lock(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) +
                   QStringLiteral("/kelm.lock"));
    // Waits up to 100 ms for another instance to let go of the lock, then gives up with a message.
    if (!lock.tryLock(100)) {
        QMessageBox box(
            QMessageBox::Warning, QString(),
            QStringLiteral("Приложение уже запущено.\nРазрешено запускать только один экземпляр приложения."));
        box.exec();
        return 1;
    }

    // Comes after the lock on purpose: a second start has already returned above and never reaches
    // this clean-up.
    Startup::removeStaleTempFolders(paths->getTmpDirUrl());
    const QStringList appFonts = Startup::loadApplicationFonts();

    // The inner block destroys the engine and its QML objects before the lock is released and
    // while the QApplication still exists.
    int exitCode = 0;
    {
        // The loader screen turns transparent while the desktop must show through (kiosk browser,
        // desktop cut-out); that needs an alpha channel, which only a compositor can show.
        QQuickWindow::setDefaultAlphaBuffer(Compositor::isRunning());
        QQmlApplicationEngine engine;
        setupQmlEngine(engine, initialFileToOpen, appFonts);

        const QUrl rootUrl(QStringLiteral("qrc:/LoaderScreen.qml"));
        // load() can report a failure before the event loop runs, when exit() would have no
        // effect. The queued connection delivers it inside app.exec(), which then returns -1.
        QObject::connect(
            &engine, &QQmlApplicationEngine::objectCreated, &app,
            [rootUrl](QObject* object, const QUrl& url) {
                if (!object && url == rootUrl)
                    QCoreApplication::exit(-1);
            },
            Qt::QueuedConnection);
        engine.load(rootUrl);
        exitCode = app.exec();
    }
    lock.unlock();
    return exitCode;
}
