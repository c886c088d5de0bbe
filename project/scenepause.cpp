#include "scenepause.h"

#include <QQuickWindow>

ScenePause::ScenePause(QObject* parent) : QObject(parent) {}

QQuickItem* ScenePause::scene() const
{
    return m_scene.data();
}

void ScenePause::setScene(QQuickItem* scene)
{
    if (scene == m_scene)
        return;
    if (m_scene)
        m_scene->setFlag(QQuickItem::ItemHasContents, true);
    m_scene = scene;
    if (m_scene) {
        connect(m_scene, &QQuickItem::windowChanged, this, &ScenePause::watchWindow);
        watchWindow(m_scene->window());
    }
    apply();
    emit sceneChanged();
}

void ScenePause::setPaused(bool paused)
{
    if (paused == m_paused)
        return;
    m_paused = paused;
    if (paused) {
        // Not in the middle of a frame: Scene3D asks for its next frame at the start of each one,
        // which marks its content changed, and an item that has no content when the frame's changes
        // are taken over loses its node.
        QMetaObject::invokeMethod(this, &ScenePause::apply, Qt::QueuedConnection);
    } else {
        apply();
    }
    emit pausedChanged();
}

void ScenePause::apply()
{
    if (!m_scene || m_scene->flags().testFlag(QQuickItem::ItemHasContents) == !m_paused)
        return;
    // Without content the item's update requests end before they reach the window.
    m_scene->setFlag(QQuickItem::ItemHasContents, !m_paused);
    if (!m_paused)
        m_scene->update();
}

void ScenePause::watchWindow(QQuickWindow* window)
{
    disconnect(m_windowConnection);
    if (!window)
        return;
    // A scene with nothing new to draw still runs its renderer while the window takes over the
    // frame's changes, and leaves textures bound that the window's own drawing then takes for its
    // own: the frame shows the scene's pictures in place of the window's. The window's state is
    // put back before it draws.
    m_windowConnection = connect(
        window, &QQuickWindow::afterSynchronizing, this,
        [this, window] {
            if (m_scene && m_scene->isVisible())
                window->resetOpenGLState();
        },
        Qt::DirectConnection);
}
