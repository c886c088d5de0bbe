#pragma once

#include <QDir>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QtTest>

#include <memory>

// One scene of the test's QML in a real window: objects published in its context first, then the
// scene loaded and shown; events go to the window, pixels come from a grab of it.
class QuickScene
{
public:
    QuickScene() { m_view = std::make_unique<QQuickView>(); }

    QQuickView* view() const { return m_view.get(); }
    QQmlEngine* engine() const { return m_view->engine(); }
    void publish(const QString& name, QObject* object) { m_view->rootContext()->setContextProperty(name, object); }

    bool load(const QString& url, const QPoint& position = QPoint(0, 0))
    {
        m_view->setSource(QUrl(url));
        if (m_view->status() != QQuickView::Ready) {
            for (const QQmlError& error : m_view->errors())
                qWarning() << error.toString();
            return false;
        }
        m_view->setFlags(Qt::FramelessWindowHint);
        m_view->setPosition(position);
        m_view->show();
        return QTest::qWaitForWindowExposed(m_view.get());
    }

    QQuickItem* root() const { return m_view->rootObject(); }

    // An object of the scene by name: among the QObject children, else among the visual items
    // (a Repeater's delegates have no QObject parent).
    template <typename T = QQuickItem>
    T* find(const QString& objectName) const
    {
        if (!root())
            return nullptr;
        if (root()->objectName() == objectName)
            return qobject_cast<T*>(root());
        if (T* child = root()->findChild<T*>(objectName))
            return child;
        return qobject_cast<T*>(findItem(root(), objectName));
    }

    QPoint centreOf(QQuickItem* item) const
    {
        return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
    }

    // As a user: the pointer moves there, then presses and releases.
    void click(QQuickItem* item) const { click(centreOf(item)); }
    void click(const QPoint& point) const
    {
        QTest::mouseMove(m_view.get(), point);
        QTest::mouseClick(m_view.get(), Qt::LeftButton, {}, point);
    }

    // Types the text key by key into the focused item.
    void type(const QString& text) const
    {
        for (const QChar ch : text)
            QTest::sendKeyEvent(QTest::Click, m_view.get(), Qt::Key_unknown, QString(ch), Qt::NoModifier);
    }

    // Presses at from, moves in steps to to, releases there.
    void drag(const QPoint& from, const QPoint& to, int steps = 8) const
    {
        QTest::mousePress(m_view.get(), Qt::LeftButton, {}, from);
        for (int i = 1; i <= steps; ++i) {
            const QPoint at = from + (to - from) * i / steps;
            QTest::mouseMove(m_view.get(), at, 5);
        }
        QTest::mouseRelease(m_view.get(), Qt::LeftButton, {}, to, 5);
    }

    // The window's pixels, also written to $PAGEMOOR_GRAB_DIR (when set) for a person to look at.
    QImage grab(const QString& name) const
    {
        const QImage image = m_view->grabWindow();
        const QString folder = qEnvironmentVariable("PAGEMOOR_GRAB_DIR");
        if (!folder.isEmpty()) {
            QDir().mkpath(folder);
            image.save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
        }
        return image;
    }

private:
    static QQuickItem* findItem(QQuickItem* item, const QString& objectName)
    {
        for (QQuickItem* child : item->childItems()) {
            if (child->objectName() == objectName)
                return child;
            if (QQuickItem* found = findItem(child, objectName))
                return found;
        }
        return nullptr;
    }

    std::unique_ptr<QQuickView> m_view;
};
