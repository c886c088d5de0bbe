#include "scenepause.h"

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
    apply();
    emit sceneChanged();
}

void ScenePause::setPaused(bool paused)
{
    if (paused == m_paused)
        return;
    m_paused = paused;
    apply();
    emit pausedChanged();
}

void ScenePause::apply()
{
    if (!m_scene)
        return;
    // Without content the item's update requests end before they reach the window.
    m_scene->setFlag(QQuickItem::ItemHasContents, !m_paused);
    if (!m_paused)
        m_scene->update();
}
