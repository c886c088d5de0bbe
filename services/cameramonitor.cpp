/*
 * Polls the number of cameras on a thread of its own and signals when it changes. The constructor
 * takes the first count, run compares each later one with it, and availableCameras builds the
 * script list from a fresh query rather than from anything the thread has kept. Both sides call
 * the same source, so it has to work from either thread.
 */
#include "cameramonitor.h"

#include <QCameraInfo>
#include <QCoreApplication>
#include <QDebug>
#include <QJSEngine>

namespace {

QList<CameraEntry> systemCameras()
{
    QList<CameraEntry> cameras;
    for (const QCameraInfo& info : QCameraInfo::availableCameras())
        cameras.append({info.deviceName(), info.description(), int(info.position()), info.orientation()});
    return cameras;
}

} // namespace

CameraMonitor::CameraMonitor(QJSEngine* engine, QObject* parent, CameraSource source)
    : QThread(parent), engine(engine), m_source(source ? std::move(source) : CameraSource(systemCameras))
{
    cameraCount = m_source().size();
    if (QCoreApplication* app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, &CameraMonitor::finishAtQuit);
}

// Runs through aboutToQuit and blocks until run has returned; a monitor that was never started is
// left as it is.
void CameraMonitor::finishAtQuit()
{
    if (!isRunning())
        return;
    interrupt();
    wait();
}

CameraMonitor::~CameraMonitor()
{
    // The loop uses the semaphore and the source, so it must have returned before these members
    // are destroyed.
    if (isRunning()) {
        requestInterruption();
        wakeUp.release();
        qDebug() << "finish cam check thread";
        wait();
    }
}

QJSValue CameraMonitor::availableCameras() const
{
    if (!engine)
        return QJSValue();
    const QList<CameraEntry> cameras = m_source();
    QJSValue array = engine->newArray(uint(cameras.size()));
    for (int i = 0; i < cameras.size(); ++i) {
        QJSValue camera = engine->newObject();
        camera.setProperty(QStringLiteral("deviceId"), cameras.at(i).deviceId);
        camera.setProperty(QStringLiteral("displayName"), cameras.at(i).displayName);
        camera.setProperty(QStringLiteral("position"), cameras.at(i).position);
        camera.setProperty(QStringLiteral("orientation"), cameras.at(i).orientation);
        array.setProperty(quint32(i), camera);
    }
    return array;
}

void CameraMonitor::interrupt()
{
    // The request comes before the wake-up. In the other order the loop could wake, find no
    // request and sleep for another second.
    requestInterruption();
    wakeUp.release();
    qDebug() << "finish cam check thread";
}

void CameraMonitor::run()
{
    qDebug() << "Starting cam check thread";
    while (!isInterruptionRequested()) {
        const int count = m_source().size();
        if (count != cameraCount) {
            cameraCount = count;
            emit availableCamerasChanged();
        }
        // A release made before this wait is kept by the semaphore, so it is not lost.
        wakeUp.tryAcquire(1, 1000);
    }
}
