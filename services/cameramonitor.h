#pragma once

#include <QJSValue>
#include <QList>
#include <QSemaphore>
#include <QString>
#include <QThread>

#include <functional>

class QJSEngine;

// One camera as the camera list gives it.
struct CameraEntry
{
    QString deviceId;
    QString displayName;
    int position = 0;    // 0 unspecified, 1 back face, 2 front face
    int orientation = 0; // degrees
};

// Watches the number of cameras on a thread of its own while the camera window is open, so the
// window notices a camera plugged in or pulled out within about a second.
class CameraMonitor : public QThread
{
    Q_OBJECT
    Q_PROPERTY(QJSValue availableCameras READ availableCameras NOTIFY availableCamerasChanged)

public:
    using CameraSource = std::function<QList<CameraEntry>()>;

    // source: where the camera list comes from (any thread); by default the multimedia library.
    CameraMonitor(QJSEngine* engine, QObject* parent = nullptr, CameraSource source = CameraSource());
    ~CameraMonitor() override;

    QJSValue availableCameras() const;

    // Asks the loop to end and wakes it; does not wait.
    Q_INVOKABLE void interrupt();

signals:
    void availableCamerasChanged();

protected:
    void run() override;

private:
    // At quit: the loop is interrupted and waited for, as the monitor itself outlives the engine.
    void finishAtQuit();

    QSemaphore wakeUp;
    QJSEngine* engine;
    int cameraCount = 0;
    CameraSource m_source;
};
