// Every control can be pressed where it is drawn, in the program's real editor screen on each screen
// it is sold for (the registrations run this test under an X server of each size, and scaled): with
// the right menu expanded and collapsed, with no window open, and with the library, the image
// editor and the text window each maximised or dragged against every edge of the screen, and with
// the menu of a selected layer open for a layer at each edge of the page, a press
// at the centre of every visible control reaches that control. A control of the screen beneath a
// window that lies over it is hidden, not pressed; the controls of the window itself never are.
// The undo bar stands out from every underlay the program ships, and its enabled buttons plainly
// differ from its disabled ones.

#include "../canvas/canvasfixture.h"
#include "itemsettling.h"
#include "shellwindow.h"

#include <QDir>
#include <QImage>
#include <QRegularExpression>

#include <algorithm>

namespace {

// Items in the order the scene paints them: children by z, those below zero before their parent.
void paintOrder(QQuickItem* item, QHash<QQuickItem*, int>& order)
{
    QList<QQuickItem*> children = item->childItems();
    std::stable_sort(children.begin(), children.end(), [](QQuickItem* a, QQuickItem* b) { return a->z() < b->z(); });
    int i = 0;
    for (; i < children.size() && children.at(i)->z() < 0; ++i)
        paintOrder(children.at(i), order);
    order.insert(item, order.size());
    for (; i < children.size(); ++i)
        paintOrder(children.at(i), order);
}

qreal effectiveOpacity(QQuickItem* item)
{
    qreal opacity = 1;
    for (QQuickItem* i = item; i; i = i->parentItem())
        opacity *= i->opacity();
    return opacity;
}

// A point of the scene that no clipping item around `item` cuts away.
bool unclipped(QQuickItem* item, QPointF scenePoint)
{
    for (QQuickItem* i = item->parentItem(); i; i = i->parentItem()) {
        if (i->clip() && !i->contains(i->mapFromScene(scenePoint)))
            return false;
    }
    return true;
}

// The name a failure reports: the nearest object name up the tree, with the item's own class.
QString nameOf(QQuickItem* item)
{
    QString named;
    for (QQuickItem* i = item; i && named.isEmpty(); i = i->parentItem())
        named = i->objectName();
    return (named.isEmpty() ? QStringLiteral("?") : named) + QLatin1Char('/') + item->metaObject()->className();
}

bool isWithin(QQuickItem* item, QQuickItem* root)
{
    return item == root || root->isAncestorOf(item);
}

} // namespace

class TestPressTargets : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void everyControlTakesThePressOnIt_data();
    void everyControlTakesThePressOnIt();
    void windowsKeepToTheFreeAreaAfterTheInterfaceComesBack_data();
    void windowsKeepToTheFreeAreaAfterTheInterfaceComesBack();
    void soundButtonOpensTheChooserAllOverItsFace_data();
    void soundButtonOpensTheChooserAllOverItsFace();
    void undoBarReadsOnEveryUnderlay();
    void pressOnTheEmptyStripFinishesTheText();

private:
    // What takes a press at `p`: the item that holds the mouse after the press. The press is then
    // taken back (cancelled), so that nothing is clicked.
    QQuickItem* pressTarget(QPoint p);
    // The controls shown: buttons, mouse areas, text fields and lists that take the left button
    // and are not surfaces (window backgrounds, drag strips, the page), visible and not cut away.
    QList<QPointer<QQuickItem>> shownControls();
    void setMenu(bool expanded);
    // Presses every shown control of the screen and of `window` (see everyControlTakesThePressOnIt).
    void pressEveryControl(const QString& window, const QStringList& expected);
    void openWindow(const QString& window, const QString& place);
    void closeWindows();
    // The items of the open window that hide what lies beneath them.
    QList<QQuickItem*> windowSurfaces(const QString& window);

    std::unique_ptr<ShellWindow> shell;
    QString albumPath;
};

void TestPressTargets::initTestCase()
{
    if (QGuiApplication::platformName() != "xcb")
        QSKIP("needs an X server (run the suite under xvfb-run)");
    shell = std::make_unique<ShellWindow>();
    QVERIFY(shell->waitInteractive());

    // A second spread, so that every button of the navigation bar shows.
    shell->eval("left_menu.addNewSlide()");
    QTRY_COMPARE(shell->eval("left_menu.activeSlideArrayId").toInt(), 1);
    QTRY_COMPARE(shell->item("naviBack")->opacity(), 1.0);

    // A folder of the library with pictures, one of them with a long name.
    const QString root = QUrl(shell->eval("String(image_gallery.rootFolder)").toString()).toLocalFile();
    albumPath = root + QStringLiteral("/Альбом");
    QVERIFY(QDir().mkpath(albumPath));
    QImage picture(64, 36, QImage::Format_RGB32);
    picture.fill(QColor("#3a7bd5"));
    // Two rows of tiles in the window as it opens.
    for (const QString& name : {QStringLiteral("a.png"), QStringLiteral("b.png"), QStringLiteral("c.png"),
                                QStringLiteral("d.png"), QStringLiteral("e.png"), QStringLiteral("f.png"),
                                QStringLiteral("Очень длинное название картинки для подписи.png")})
        QVERIFY(picture.save(albumPath + QLatin1Char('/') + name));
}

void TestPressTargets::cleanupTestCase()
{
    if (shell)
        closeWindows();
    shell.reset();
    QVERIFY2(qmlWarnings().isEmpty(), qPrintable(qmlWarnings().join('\n')));
}

QQuickItem* TestPressTargets::pressTarget(QPoint p)
{
    QTest::mousePress(shell->window, Qt::LeftButton, Qt::NoModifier, p);
    QQuickItem* grabber = shell->window->mouseGrabberItem();
    if (grabber)
        grabber->ungrabMouse();
    QTest::mouseRelease(shell->window, Qt::LeftButton, Qt::NoModifier, p);
    return grabber;
}

QList<QPointer<QQuickItem>> TestPressTargets::shownControls()
{
    const qreal largest = shell->eval("getScaledValue(300)").toReal() + 1;
    const QRectF windowRect(QPointF(0, 0), shell->window->size());
    // The selected layers' frame is a surface that moves them; its centre holds its menu button.
    QQuickItem* frameBody = shell->item("layerTransform")->findChild<QQuickItem*>(QStringLiteral("dragArea"));
    QList<QPointer<QQuickItem>> found;
    QList<QQuickItem*> queue{shell->window->contentItem()};
    while (!queue.isEmpty()) {
        QQuickItem* item = queue.takeFirst();
        queue.append(item->childItems());
        bool control = false;
        if (item->inherits("QQuickMouseArea"))
            control = item->property("acceptedButtons").toInt() & Qt::LeftButton;
        else if (item->inherits("QQuickAbstractButton") || item->inherits("QQuickComboBox"))
            control = true;
        else if (item->inherits("QQuickTextInput") || item->inherits("QQuickTextEdit"))
            control = !item->property("readOnly").toBool();
        if (!control || item == frameBody || !item->isVisible() || !item->isEnabled() || effectiveOpacity(item) < 0.01)
            continue;
        if (item->width() < 1 || item->height() < 1 || qMax(item->width(), item->height()) > largest)
            continue;
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        if (!windowRect.contains(centre) || !unclipped(item, centre))
            continue;
        found.append(item);
    }
    return found;
}

void TestPressTargets::setMenu(bool expanded)
{
    if (shell->eval("right_menu.isShow").toBool() != expanded)
        shell->setMenuState(expanded, expanded);
}

void TestPressTargets::closeWindows()
{
    if (shell->eval("image_gallery.visible && image_gallery.maximised").toBool()) {
        shell->click(ShellWindow::scenePoint(shell->item("maximiseButton")));
        QTRY_VERIFY(!shell->eval("image_gallery.maximised").toBool());
        QTest::qWait(300);
    }
    shell->eval("image_gallery.hide(); image_editor.opacity = 0; if (text_window.visible) text_window.hideAndFinish()");
    QTRY_VERIFY(!shell->eval("image_gallery.visible || image_editor.visible || text_window.visible").toBool());
    if (shell->eval("layer_transform.visible").toBool()) {
        shell->eval("paint_canvas.selectLayersByRect(Qt.rect(0, 0, 0, 0), false)");
        QTRY_VERIFY(!shell->eval("layer_transform.visible").toBool());
        fixture::load(*qobject_cast<PaintCanvas*>(shell->item("paintCanvas")), {});
    }
}

QList<QQuickItem*> TestPressTargets::windowSurfaces(const QString& window)
{
    if (window == "library")
        return {qobject_cast<QQuickItem*>(shell->byId("image_gallery"))};
    if (window == "editor")
        return {qobject_cast<QQuickItem*>(shell->byId("image_editor"))};
    if (window == "text")
        return {shell->item("text_window_toolbar"), shell->item("text_window_box")};
    if (window == "layer menu")
        return {shell->item("layerMenu")};
    return {};
}

// Opens a window and puts it at `place`: "centre", "maximised", or dragged by its own grip as far
// as it goes to the "left", "right", "top" or "bottom".
void TestPressTargets::openWindow(const QString& window, const QString& place)
{
    QQuickItem* moved = nullptr;
    QPointF grip;
    if (window == "layer menu") {
        // A layer at the `place` edge of the page, selected, with its menu opened by its button: across
        // the right and bottom edges as far out as a layer can be dragged (its centre on the edge),
        // against the left and top ones (a menu button on the left edge lies under the page
        // panel's tab).
        auto* canvas = qobject_cast<PaintCanvas*>(shell->item("paintCanvas"));
        QVERIFY(canvas);
        const QSizeF page = canvas->size();
        const QSizeF layer(page.width() / 6, page.height() / 6);
        QPointF at((page.width() - layer.width()) / 2, (page.height() - layer.height()) / 2);
        if (place == "left")
            at.setX(0);
        else if (place == "right")
            at.setX(page.width() - layer.width() / 2);
        else if (place == "top")
            at.setY(0);
        else if (place == "bottom")
            at.setY(page.height() - layer.height() / 2);
        fixture::load(*canvas, {fixture::opaque("A", QRectF(at, layer))});
        const QPointF middle = at + QPointF(layer.width() / 2, layer.height() / 2);
        shell->eval(QStringLiteral("paint_canvas.selectLayersByRect(Qt.rect(%1, %2, 0, 0), false)")
                        .arg(middle.x())
                        .arg(middle.y()));
        QQuickItem* frame = shell->item("layerTransform");
        QTRY_COMPARE(frame->opacity(), 1.0);
        QQuickItem* button = frame->findChild<QQuickItem*>(QStringLiteral("menuButton"));
        QVERIFY(button);
        shell->click(ShellWindow::scenePoint(button));
        QTRY_COMPARE(shell->item("layerMenu")->opacity(), 1.0);
        return;
    }
    if (window == "library") {
        shell->eval(
            QStringLiteral("image_gallery.currentFolder = '%1'").arg(QUrl::fromLocalFile(albumPath).toString()));
        shell->eval("image_gallery.show()");
        moved = qobject_cast<QQuickItem*>(shell->byId("image_gallery"));
        QTRY_COMPARE(moved->opacity(), 1.0);
        // One picture chosen, so that the bottom bar shows its buttons. The tiles are made anew
        // while the folder's listing settles: the tile is looked up again until a click takes.
        QElapsedTimer waited;
        waited.start();
        while (shell->eval("image_gallery.selectedElements.length").toInt() != 1) {
            QVERIFY2(waited.elapsed() < 5000, "no tile took the click");
            if (QQuickItem* tile = shell->item("tile:a.png"))
                shell->click(ShellWindow::scenePoint(tile, QPointF(tile->width() / 2, tile->width() * 9 / 32)));
            QTest::qWait(100);
        }
        QTRY_VERIFY(shell->item("deleteButton")->opacity() == 1.0);
        grip = QPointF(shell->eval("getScaledValue(60)").toReal(), shell->eval("getScaledValue(30)").toReal());
        if (place == "maximised") {
            shell->click(ShellWindow::scenePoint(shell->item("maximiseButton")));
            QTRY_VERIFY(shell
                            ->eval("image_gallery.width === main_screen.windowArea.width && "
                                   "image_gallery.height === main_screen.windowArea.height")
                            .toBool());
            return;
        }
    } else if (window == "editor") {
        shell->eval("image_editor.opacity = 1");
        moved = qobject_cast<QQuickItem*>(shell->byId("image_editor"));
        QTRY_COMPARE(moved->opacity(), 1.0);
        grip = QPointF(moved->width() / 4, shell->eval("getScaledValue(8)").toReal());
    } else if (window == "text") {
        shell->eval("text_window.show()");
        QTRY_COMPARE(shell->eval("text_window.opacity").toReal(), 1.0);
        moved = shell->item("text_window_toolbar");
        // The grip at the toolbar's right end.
        grip = QPointF(moved->width() - shell->eval("getScaledValue(26)").toReal(), moved->height() / 2);
    }
    QVERIFY(moved);
    if (place == "centre")
        return;
    const QPoint from = ShellWindow::scenePoint(moved, grip);
    QPoint to = from;
    const QSize size = shell->window->size();
    if (place == "left")
        to.setX(0);
    else if (place == "right")
        to.setX(size.width() - 1);
    else if (place == "top")
        to.setY(0);
    else if (place == "bottom")
        to.setY(size.height() - 1);
    const QPointF before = moved->position();
    // A user's quick drag: a press, a few long moves and a release.
    QTest::mousePress(shell->window, Qt::LeftButton, Qt::NoModifier, from);
    for (int i = 1; i <= 8; ++i)
        QTest::mouseMove(shell->window, from + (to - from) * i / 8, 10);
    QTest::mouseRelease(shell->window, Qt::LeftButton, Qt::NoModifier, to, 10);
    QTRY_VERIFY(moved->position() != before);
}

void TestPressTargets::everyControlTakesThePressOnIt_data()
{
    QTest::addColumn<bool>("menuExpanded");
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("place");
    // Controls each row must have found and pressed, so that no row passes on an empty screen.
    QTest::addColumn<QStringList>("expected");

    const QStringList screen{"naviSound", "naviBack", "naviAdd", "btn_menu", "readModeBtn", "copyButton", "btnSave"};
    const QStringList library{"homeButton",     "backButton",   "searchField",
                              "maximiseButton", "deleteButton", "tile:a.png"};
    const QStringList editor{"closeButton", "acceptButton", "resetButton", "wandButton", "verticalMirrorButton"};
    // The text box hangs below the toolbar: the toolbar dragged down takes its resize handle off the screen.
    const QStringList text{"text_window_align_left", "text_window_align_right", "text_window_align_justify"};
    const QStringList layerMenu{"menu_duplicate", "menu_edit", "menu_foreground", "menu_background",
                                "menu_locking",   "menu_save", "menu_delete"};
    for (bool expanded : {true, false}) {
        const char* menu = expanded ? "expanded" : "collapsed";
        QTest::addRow("%s, no window", menu) << expanded << QString() << QString() << screen;
        for (const char* place : {"centre", "maximised", "left", "right", "top", "bottom"})
            QTest::addRow("%s, library %s", menu, place) << expanded << "library" << place << library;
        for (const char* place : {"left", "right", "top", "bottom"}) {
            QTest::addRow("%s, image editor %s", menu, place) << expanded << "editor" << place << editor;
            QTest::addRow("%s, text window %s", menu, place) << expanded << "text" << place << text;
            QTest::addRow("%s, layer menu %s", menu, place) << expanded << "layer menu" << place << layerMenu;
        }
    }
}

void TestPressTargets::everyControlTakesThePressOnIt()
{
    QFETCH(bool, menuExpanded);
    QFETCH(QString, window);
    QFETCH(QString, place);
    QFETCH(QStringList, expected);

    closeWindows();
    setMenu(menuExpanded);
    if (!window.isEmpty())
        openWindow(window, place);
    if (QTest::currentTestFailed())
        return;
    pressEveryControl(window, expected);
}

void TestPressTargets::pressEveryControl(const QString& window, const QStringList& expected)
{
    // Every fade, slide and geometry animation over.
    QTest::qWait(250);

    QHash<QQuickItem*, int> order;
    paintOrder(shell->window->contentItem(), order);
    const QList<QQuickItem*> surfaces = windowSurfaces(window);
    // The page lies beneath the menus and the bars: a control of the page (a handle of the layer's
    // frame) is seen only within the area they leave free. The menu of layer actions must be whole
    // within it.
    QQuickItem* page = shell->item("pageArea");
    const QRectF pageFree = shell->eval("main_screen.pageToolArea").toRectF();
    QStringList failures;
    QSet<QString> pressed;
    // One press a point: two controls may share a centre. A press may make the tiles anew, so every
    // item is held by a guarded pointer.
    QHash<QPair<int, int>, QPointer<QQuickItem>> taken;
    for (const QPointer<QQuickItem>& control : shownControls()) {
        if (!control)
            continue;
        const QPointF centre = control->mapToScene(QPointF(control->width() / 2, control->height() / 2));
        bool hidden = false;
        for (QQuickItem* surface : surfaces) {
            if (!isWithin(control, surface) && surface->contains(surface->mapFromScene(centre)) &&
                order.value(surface) > order.value(control))
                hidden = true;
        }
        // With the menu of layer actions open, the menu is what the row is about: the frame's
        // handles of a layer across the page's edge may lie under the page panel's tab.
        if (window == "layer menu" && isWithin(control, page) && !isWithin(control, shell->item("layerMenu")))
            continue;
        if (isWithin(control, page) && !pageFree.contains(centre)) {
            if (window == "layer menu" && isWithin(control, shell->item("layerMenu")))
                failures.append(QStringLiteral("%1 at (%2, %3) lies outside the free area")
                                    .arg(nameOf(control))
                                    .arg(centre.x())
                                    .arg(centre.y()));
            hidden = true;
        }
        if (hidden)
            continue;
        const QPoint p = centre.toPoint();
        const QPair<int, int> key(p.x(), p.y());
        if (!taken.contains(key))
            taken.insert(key, pressTarget(p));
        QQuickItem* target = taken.value(key).data();
        // The control itself, a part of it, or the control that holds it (a button's own area).
        if (target && (isWithin(target, control) || isWithin(control, target))) {
            for (QQuickItem* i = control; i; i = i->parentItem())
                pressed.insert(i->objectName());
            continue;
        }
        failures.append(QStringLiteral("%1 at (%2, %3) pressed %4")
                            .arg(nameOf(control))
                            .arg(p.x())
                            .arg(p.y())
                            .arg(target ? nameOf(target) : QStringLiteral("nothing")));
    }
    if (!failures.isEmpty()) {
        shell->window->grabWindow().save(grabPath(
            QStringLiteral("presstargets_%1.png")
                .arg(QString::fromLatin1(QTest::currentDataTag()).replace(QRegularExpression("[^a-z]+"), "_"))));
    }
    QVERIFY2(failures.isEmpty(), qPrintable(failures.join('\n')));
    for (const QString& name : expected)
        QVERIFY2(pressed.contains(name), qPrintable(name + QStringLiteral(" was not pressed")));
}

void TestPressTargets::windowsKeepToTheFreeAreaAfterTheInterfaceComesBack_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("place");
    QTest::addColumn<QString>("moved");
    QTest::addColumn<QStringList>("expected");
    const QStringList library{"homeButton", "backButton", "searchField", "maximiseButton", "deleteButton"};
    const QStringList editor{"closeButton", "acceptButton", "resetButton", "wandButton"};
    const QStringList text{"text_window_align_left", "text_window_align_right"};
    for (const char* place : {"left", "right", "bottom"}) {
        QTest::addRow("library %s", place) << "library" << place << "image_gallery" << library;
        QTest::addRow("image editor %s", place) << "editor" << place << "image_editor" << editor;
        QTest::addRow("text window %s", place) << "text" << place << "text_window_toolbar" << text;
    }
    QTest::addRow("layer menu right") << "layer menu"
                                      << "right"
                                      << "layerMenu" << QStringList{"menu_delete"};
}

// The interface hidden for the kiosk browser or the desktop cut-out and shown again, with the
// page panel and the right menu out: a window dragged to an edge afterwards still keeps beside the
// page panel, above the menus, and its controls take the presses on them.
void TestPressTargets::windowsKeepToTheFreeAreaAfterTheInterfaceComesBack()
{
    QFETCH(QString, window);
    QFETCH(QString, place);
    QFETCH(QString, moved);
    QFETCH(QStringList, expected);

    closeWindows();
    setMenu(true);
    shell->eval("left_menu.isShow = true");
    QTRY_VERIFY(shell->eval("main_screen.windowArea.x > 0").toBool());
    const QRectF areaBefore = shell->eval("main_screen.windowArea").toRectF();
    const QRectF toolAreaBefore = shell->eval("main_screen.pageToolArea").toRectF();
    shell->eval("main_screen.hideAll()");
    QTRY_VERIFY(!shell->item("leftMenu")->isVisible());
    shell->eval("main_screen.showAll(); left_menu.isShow = true");
    QTRY_VERIFY(shell->eval("right_menu.isShow").toBool());
    QTRY_COMPARE(shell->eval("main_screen.windowArea").toRectF(), areaBefore);
    QTRY_COMPARE(shell->eval("main_screen.pageToolArea").toRectF(), toolAreaBefore);

    openWindow(window, place);
    if (QTest::currentTestFailed())
        return;
    QQuickItem* item = shell->item(moved);
    if (!item)
        item = qobject_cast<QQuickItem*>(shell->byId(moved));
    QVERIFY(item);
    QVERIFY(waitStill(item));
    const QRectF bounds = window == "library" || window == "editor" ? areaBefore : toolAreaBefore;
    const QRectF at = item->mapRectToScene(QRectF(QPointF(0, 0), item->size()));
    QVERIFY2(bounds.adjusted(-0.5, -0.5, 0.5, 0.5).contains(at), qPrintable(QStringLiteral("%1 lies at %2, %3 %4×%5")
                                                                                .arg(moved)
                                                                                .arg(at.x())
                                                                                .arg(at.y())
                                                                                .arg(at.width())
                                                                                .arg(at.height())));
    pressEveryControl(window, expected);
}

void TestPressTargets::soundButtonOpensTheChooserAllOverItsFace_data()
{
    QTest::addColumn<bool>("menuExpanded");
    QTest::newRow("menu expanded") << true;
    QTest::newRow("menu collapsed") << false;
}

// "Озвучка" on a spread without narration opens the sound chooser, pressed at its centre and at
// each corner of its face.
void TestPressTargets::soundButtonOpensTheChooserAllOverItsFace()
{
    QFETCH(bool, menuExpanded);
    closeWindows();
    setMenu(menuExpanded);
    QTest::qWait(300);
    QQuickItem* face = qvariant_cast<QQuickItem*>(shell->item("naviSound")->property("button_body"));
    QVERIFY(face);
    const qreal in = 2;
    const QList<QPointF> points{{face->width() / 2, face->height() / 2},
                                {in, in},
                                {face->width() - in, in},
                                {in, face->height() - in},
                                {face->width() - in, face->height() - in}};
    for (const QPointF& local : points) {
        const QPoint p = ShellWindow::scenePoint(face, local);
        shell->click(p);
        QFileDialog* chooser = nullptr;
        QTRY_VERIFY2((chooser = shownFileDialog()) != nullptr,
                     qPrintable(QStringLiteral("no chooser after a press at (%1, %2)").arg(p.x()).arg(p.y())));
        QCOMPARE(chooser->windowTitle(), QStringLiteral("Выберите звуковой файл"));
        chooser->reject();
        QTRY_VERIFY(!shownFileDialog());
        shell->window->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(shell->window));
    }
}

// The sum of the three channels' differences.
static int distance(QRgb a, QRgb b)
{
    return qAbs(qRed(a) - qRed(b)) + qAbs(qGreen(a) - qGreen(b)) + qAbs(qBlue(a) - qBlue(b));
}

// The share of the pixels of two pictures of one size that differ by more than `threshold`.
static qreal differingShare(const QImage& a, const QImage& b, int threshold)
{
    int differing = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            if (distance(a.pixel(x, y), b.pixel(x, y)) > threshold)
                ++differing;
        }
    }
    return qreal(differing) / (a.width() * a.height());
}

// The undo and redo buttons on each underlay (the four pictures and the twelve colours), with both
// disabled (a fresh history) and both enabled (two deletions, one undone): the buttons' pictures
// stand out from the underlay, and the enabled ones differ from the disabled ones over most of
// their face. The grabs are kept for a look.
void TestPressTargets::undoBarReadsOnEveryUnderlay()
{
    closeWindows();
    setMenu(true);
    auto* canvas = qobject_cast<PaintCanvas*>(shell->item("paintCanvas"));
    QVERIFY(canvas);
    QQuickItem* buttons[] = {shell->item("historyBack"), shell->item("historyForward")};
    QVERIFY(buttons[0] && buttons[1]);
    // Rectangles of the scene in the grabs' own pixels (the device pixels of the scaled run).
    const qreal ratio = shell->window->devicePixelRatio();
    auto inGrab = [ratio](QQuickItem* item, QRectF local) {
        const QRectF r = item->mapRectToScene(local);
        return QRectF(r.topLeft() * ratio, r.size() * ratio).toAlignedRect();
    };
    auto faceOf = [&](QQuickItem* button) {
        // The icon's own box: the button less its padding.
        const qreal padding = button->property("padding").toReal();
        return inGrab(button, QRectF(padding, padding, button->width() - 2 * padding, button->height() - 2 * padding));
    };
    auto setHistory = [&](bool enabled) {
        fixture::load(*canvas, {fixture::opaque("A", QRectF(100, 100, 200, 150)),
                                fixture::opaque("B", QRectF(500, 300, 200, 150))});
        if (enabled) {
            shell->eval("paint_canvas.selectLayersByRect(Qt.rect(150, 150, 0, 0), false); "
                        "paint_canvas.deleteSelectedLayers(); "
                        "paint_canvas.selectLayersByRect(Qt.rect(550, 350, 0, 0), false); "
                        "paint_canvas.deleteSelectedLayers(); paint_canvas.historyAction(true)");
        }
        QTRY_COMPARE(buttons[0]->opacity(), enabled ? 1.0 : 0.5);
        QTRY_COMPARE(buttons[1]->opacity(), enabled ? 1.0 : 0.5);
        QTest::qWait(50);
    };

    QList<int> underlays{0, 1, 2, 3};
    for (int id = 32; id < 44; ++id)
        underlays.append(id);
    for (int id : underlays) {
        const QString url =
            shell->eval(QStringLiteral("String(pathSingleton.getBackgroundUrl(%1))").arg(id)).toString();
        shell->eval(QStringLiteral("left_menu.slideModel.setBackgroundUrl('%1')").arg(url));
        QTRY_COMPARE(shell->eval("back_image.status === Image.Ready && String(back_image.source)").toString(), url);
        const QString name = url.section('/', -1).section('.', 0, 0);

        shell->eval("history_layout.opacity = 0; navi_layout.visible = false");
        QTRY_VERIFY(!shell->item("historyLayout")->isVisible());
        QTest::qWait(50);
        const QImage bare = shell->window->grabWindow();
        shell->eval("history_layout.opacity = 1; navi_layout.visible = Qt.binding(function() { return "
                    "!main_screen.interfaceHidden })");
        QTRY_COMPARE(shell->item("historyLayout")->opacity(), 1.0);

        QImage looks[2];
        for (bool enabled : {false, true}) {
            setHistory(enabled);
            const QImage grab = shell->window->grabWindow();
            QQuickItem* bar = shell->item("historyLayout");
            grab.copy(inGrab(bar, QRectF(QPointF(0, 0), bar->size())))
                .save(grabPath(QStringLiteral("undobar_%1_%2.png").arg(name, enabled ? "enabled" : "disabled")));
            looks[enabled] = grab;
        }
        for (QQuickItem* button : buttons) {
            const QRect face = faceOf(button);
            const QString where = name + '/' + button->objectName();
            // The enabled picture stands clearly apart from the underlay over a good part of its
            // box (its plate covers about two thirds of it; the old grey stroke about a tenth).
            QVERIFY2(differingShare(looks[1].copy(face), bare.copy(face), 90) > 0.35, qPrintable(where));
            // The two states plainly differ over most of the plate.
            QVERIFY2(differingShare(looks[1].copy(face), looks[0].copy(face), 40) > 0.35, qPrintable(where));
        }
        // The caption under a bottom button stands out too: grey text alone differs from a grey
        // underlay by far less than the bound, its white outline by far more.
        auto* caption = qvariant_cast<QQuickItem*>(shell->item("naviSound")->property("button_text"));
        const QRect text = inGrab(caption, QRectF(QPointF(0, 0), caption->size()));
        QVERIFY2(differingShare(looks[1].copy(text), bare.copy(text), 150) > 0.03, qPrintable(name));
    }
    fixture::load(*canvas, {});
}

// The page strip's empty area lies above the text window's outside: a press there finishes the edit
// as a press beside the page does, and the typed text becomes a layer.
void TestPressTargets::pressOnTheEmptyStripFinishesTheText()
{
    closeWindows();
    auto* canvas = qobject_cast<PaintCanvas*>(shell->item("paintCanvas"));
    fixture::load(*canvas, {});
    shell->eval("text_window.show()");
    QTRY_COMPARE(shell->eval("text_window.opacity").toReal(), 1.0);
    for (char c : QByteArray("strip"))
        QTest::keyClick(shell->window, c);
    QTRY_VERIFY(shell->eval("text_window.wasModified").toBool());
    QQuickItem* strip = shell->item("slideStrip");
    QVERIFY(strip);
    // Below the tiles and the adding tile.
    const QPoint empty = ShellWindow::scenePoint(strip, QPointF(strip->width() / 2, strip->height() - 10));
    QTest::mousePress(shell->window, Qt::LeftButton, Qt::NoModifier, empty);
    QTRY_COMPARE(shell->eval("text_window.visible").toBool(), false);
    QTest::mouseRelease(shell->window, Qt::LeftButton, Qt::NoModifier, empty);
    QTRY_COMPARE(canvas->layers().size(), 1);
    fixture::load(*canvas, {});
}

int main(int argc, char** argv)
{
    return runShellTest<TestPressTargets>(argc, argv);
}

#include "tst_presstargets.moc"
