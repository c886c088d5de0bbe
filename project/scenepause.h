#pragma once

#include <QObject>
#include <QPointer>
#include <QQuickItem>

// Keeps a Scene3D from waking its window while it shows nothing. A Scene3D in a window asks for
// the next frame at every frame, hidden or not, so the window prepares frames for ever; paused, the
// scene's item has no content for the window to update, and the window rests.
//
// A paused scene must keep its size: a resize marks the item's content dirty, and an item without
// content loses its node in the window's scene graph, after which Scene3D builds its 3-D world again
// from nothing and the entities under it are gone. Its users hold the size while it is paused; a
// pause asked for while the window prepares a frame starts once that frame is done.
//
// While the scene shows, the window's drawing state is put back after each frame's changes are taken
// over, which Scene3D leaves as its own renderer left it when it had nothing new to draw.
class ScenePause : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QQuickItem* scene READ scene WRITE setScene NOTIFY sceneChanged)
    Q_PROPERTY(bool paused READ paused WRITE setPaused NOTIFY pausedChanged)

public:
    explicit ScenePause(QObject* parent = nullptr);

    QQuickItem* scene() const;
    void setScene(QQuickItem* scene);
    bool paused() const { return m_paused; }
    void setPaused(bool paused);

signals:
    void sceneChanged();
    void pausedChanged();

private:
    void apply();
    void watchWindow(QQuickWindow* window);

    QPointer<QQuickItem> m_scene;
    bool m_paused = false;
    QMetaObject::Connection m_windowConnection;
};
