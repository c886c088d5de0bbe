// The editor screen as the switchboard: every connection it declares, raised on its real source
// and read back on its real receiver, in the program's own window; the screen recorder's tray
// driving the real encoder; the exit guards; the keys that pick between the reader, the picture
// library and the canvas; the desktop cut-out's hiding and return.

#include "desktopcapture.h"
#include "screenrecorder.h"
#include "shellwindow.h"
#include "wiringprobe.h"

#include <QDir>
#include <QFile>
#include <QQmlContext>
#include <QQuickView>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>

using namespace fixture;

// Drives one live editor window through its QML connections and checks what each receiver does.
// The window and its probe are built once in initTestCase and shared by all cases, while init puts
// canvas, questions, palette and menus back to a common start before each case and each data row.
// The table cases feed scripts to the window: a set-up, a trigger, and an expression polled until
// it turns true. The longer cases mix scripts with real clicks, key presses and window grabs. Qt
// Test runs the slots in declaration order, and state that init does not reset carries over from
// one to the next.
class TestWiring : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    // Qt Test pairs a data slot with its test by name, so rows_data feeds rows; rename one and the
    // other has to follow.
    void rows_data();
    void rows();
    void layerMenu_data();
    void layerMenu();
    void toolsRow_data();
    void toolsRow();
    void navigationBar();
    void escapeAndDeletePickTheirWindow();
    void eraseAllAfterYes();
    void cuttingHidesTheInterface();
    void trayDrivesTheRecorder();
    void failedSaveBeforeQuitKeepsRunning();

private:
    // Looks the canvas up on each call. The cast gives null if the item is missing or of another
    // type, and callers dereference the result directly, so the object name "paintCanvas" has to
    // stay.
    PaintCanvas* canvas() { return qobject_cast<PaintCanvas*>(shell->item("paintCanvas")); }
    // Evaluates a QML expression as a condition. A result with no conversion to bool, such as an
    // undefined value, reads as false, so a negated check also holds for an expression that yields
    // nothing.
    bool check(const QString& expression) { return shell->eval(expression).toBool(); }
    // Runs statements rather than an expression. Wrapping the text in an immediately called
    // function lets one string hold several statements, an "if" or local names. An empty script
    // does nothing, which is how table rows leave out their set-up or cleanup.
    void run(const QString& script)
    {
        if (!script.isEmpty())
            shell->eval(QStringLiteral("(function() { %1 })()").arg(script));
    }
    void clickYes();
    QObject* trayItem(const QString& name);

    // Owned here for the whole run. The probe is attached to this window, so cleanupTestCase
    // releases the probe first.
    std::unique_ptr<ShellWindow> shell;
    std::unique_ptr<WiringProbe> probe;
    // Lives as long as the test object and is removed with it; holds the sample pictures and the
    // book that failedSaveBeforeQuitKeepsRunning writes.
    QTemporaryDir dir;
};

// Order matters: the window has to be interactive before the probe attaches, and the probe has to
// be visible to QML before any script names it. A failure here makes Qt Test skip all the cases.
void TestWiring::initTestCase()
{
    QVERIFY(dir.isValid());
    // The desktop folder the video dialog starts in, as a user's home has it.
    QVERIFY(QDir().mkpath(QStandardPaths::writableLocation(QStandardPaths::DesktopLocation)));
    shell = std::make_unique<ShellWindow>();
    QVERIFY(shell->waitInteractive());
    probe = WiringProbe::attach(*shell);
    // Scripts in the tables call the probe by this name, so its absence is caught here once
    // instead of in dozens of rows.
    QVERIFY(shell->eval("probe !== undefined").toBool());

    // Two small pictures for the rows that hand over files.
    for (const QString& name : {QStringLiteral("red.png"), QStringLiteral("green.png")}) {
        // The size is relied on later: the row "library addElementsToCanvas" expects a layer 120
        // wide from red.png.
        QImage picture(120, 80, QImage::Format_ARGB32);
        // The first letter of the file name picks the colour: "red.png" is filled red, the other
        // green.
        picture.fill(name.startsWith('r') ? Qt::red : Qt::green);
        QVERIFY(picture.save(dir.filePath(name)));
    }
    // Lets scripts build paths as testDir + '/red.png' instead of having the temporary path pasted
    // into each of them.
    shell->engine.rootContext()->setContextProperty(QStringLiteral("testDir"), dir.path());
}

void TestWiring::cleanupTestCase()
{
    // The probe goes before the window it is attached to. Both are destroyed here, not with the
    // test object, so that warnings raised during teardown are still seen by the check below.
    probe.reset();
    shell.reset();
    // One unexpected QML warning from anywhere in the run fails the test here; the joined list
    // becomes the failure message.
    QVERIFY2(qmlWarnings().isEmpty(), qPrintable(qmlWarnings().join('\n')));
}

// Runs before each test function and also before each data row, so a row may assume an empty
// canvas, no open question, selection mode on and both side menus shown.
void TestWiring::init()
{
    // The file dialogs of earlier cases take the activation; shortcuts need the window active.
    shell->window->requestActivate();
    QVERIFY(QTest::qWaitForWindowActive(shell->window));
    // An empty layer list clears whatever the previous case left on the canvas.
    load(*canvas(), {});
    // Closing a question may take several event loop turns, hence the polling on the next line
    // rather than one immediate check.
    probe->closeQuestions();
    QTRY_VERIFY(probe->openQuestion().isEmpty());
    // Any tool the palette sets leaves selection mode; the next case starts from it again, with
    // the menus back as they are locked.
    QTRY_VERIFY(!check("palette.visible"));
    // Set after the palette is known to be hidden, because showing the palette is what takes the
    // canvas out of selection mode.
    canvas()->setSelectionMode(true);
    // The right menu is flipped by a toggle, so its state is tested first: an unconditional call
    // would hide a menu that is already shown. The left menu has a plain property and can simply
    // be assigned.
    run("if (!right_menu.isShow) right_menu.toggleState(); left_menu.isShow = true");
    QTRY_VERIFY(check("right_menu.isShow && left_menu.isShow"));
    // The flags above turn true at once, while what follows them on screen may still be moving;
    // the pause keeps that out of the case about to start.
    QTest::qWait(300);
}

// One row per connection: the script that raises the source's signal (after a set-up), and a
// QML expression over the receiver that must turn true. Expected values are written out here.
void TestWiring::rows_data()
{
    // The values in a row follow this column order, while rows() fetches them by name. The
    // expected expression must be false after the set-up, otherwise rows() rejects the row.
    // Cleanup undoes what init does not restore, such as an open window or a changed property.
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("raise");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("cleanup");

    // Canvas signals.
    QTest::newRow("canvas selectionModeChanged: drawing puts the panels away")
        << ""
        << "palette.show()"
        << "!paint_canvas.selectionMode && !left_menu.isShow && !right_menu.isShow"
        << "palette.hide()";
    // The opposite direction of the row above. The palette has to be shown in the set-up, since
    // init leaves both menus visible and the expectation would otherwise hold before the signal.
    QTest::newRow("canvas selectionModeChanged: selection brings back what is locked")
        << "palette.show()"
        << "palette.hide()"
        << "paint_canvas.selectionMode && left_menu.isShow && right_menu.isShow"
        << "";
    // The touch point is in canvas coordinates and the colour panel is placed in those of
    // main_screen, so x = 300 is mapped before comparing. It is compared with the panel's centre,
    // and half a pixel of rounding is allowed.
    QTest::newRow("canvas touchHold") << ""
                                      << "paint_canvas.touchHold(Qt.point(300, 200))"
                                      << "fast_color.opacity === 1 && Math.abs(fast_color.x + fast_color.width / 2 - "
                                         "paint_canvas.mapToItem(main_screen, 300, 200).x) < 0.5"
                                      << "fast_color.hide()";
    // The five numbers all differ, so a swapped pair of arguments would show. The cleanup sends an
    // empty rectangle with no angle, which stands for "nothing selected".
    QTest::newRow("canvas layersSelected")
        << "probe.load('A')"
        << "paint_canvas.layersSelected(Qt.rect(10, 20, 300, 200), 30)"
        << "layer_transform.x === 10 && layer_transform.y === 20 && layer_transform.width === 300 && "
           "layer_transform.height === 200 && layer_transform.rotation === 30 && layer_transform.opacity === 1"
        << "paint_canvas.layersSelected(Qt.rect(0, 0, 0, 0), 0)";
    // Channels are read as fractions from 0 to 1, so pure blue is tested as b above 0.99 with r
    // and g below 0.01 instead of by exact equality.
    QTest::newRow("canvas colorChanged")
        << ""
        << "paint_canvas.colorChanged('#0000ff')"
        << "palette.paletteColor.b > 0.99 && palette.paletteColor.r < 0.01 && palette.paletteColor.g < 0.01"
        << "";
    // The test writes no none.mp4; the row looks at the grabbing flag alone and needs no decoded
    // frame. The reset then ends the grab, which no real video would complete.
    QTest::newRow("canvas createVideoThumbnail") << ""
                                                 << "paint_canvas.createVideoThumbnail(testDir + '/none.mp4')"
                                                 << "previewPlayer.grabbing"
                                                 << "previewPlayer.reset()";
    // The busy popup is opened first so that its closing can be observed together with the
    // message.
    QTest::newRow("canvas copyingErrored")
        << "main_window.loading_popup.open()"
        << "paint_canvas.copyingErrored('Ошибка копирования')"
        << "!main_window.loading_popup.visible && notification.text === 'Ошибка копирования'"
        << "";
    // The popup's state is the whole expectation here, so without opening it in the set-up the row
    // would be true before the signal.
    QTest::newRow("canvas videoLayerAdded") << "main_window.loading_popup.open()"
                                            << "paint_canvas.videoLayerAdded()"
                                            << "!main_window.loading_popup.visible"
                                            << "";
    // The notification keeps its last text, so each row that reads it needs wording of its own; a
    // repeated message would already match before the signal.
    QTest::newRow("canvas backgroundErrored") << ""
                                              << "paint_canvas.backgroundErrored('Фон не открылся')"
                                              << "notification.text === 'Фон не открылся'"
                                              << "";
    // Two files show that the whole list arrives, and the check on entry 0 shows that its order is
    // kept.
    QTest::newRow("canvas openGallery") << ""
                                        << "paint_canvas.openGallery([testDir + '/red.png', testDir + '/green.png'])"
                                        << "gallery_viewer.visible && gallery_viewer.images.length === 2 && "
                                           "gallery_viewer.images[0] === testDir + '/red.png'"
                                        << "gallery_viewer.close()";
    QTest::newRow("canvas sendVideoLink") << ""
                                          << "paint_canvas.sendVideoLink(testDir + '/clip.mp4')"
                                          << "videoPlayer.videoLink === testDir + '/clip.mp4'"
                                          << "videoPlayer.close(); videoPlayer.videoLink = ''";
    // The opacity is forced to 0 first so that reaching 1 can be put down to the signal. The id 3
    // need not belong to a layer on the canvas; what counts is that the argument arrives.
    QTest::newRow("canvas openVideoPlayer") << "videoPlayer.opacity = 0"
                                            << "paint_canvas.openVideoPlayer(3)"
                                            << "videoPlayer.opacity === 1 && videoPlayer.layerId === 3"
                                            << "videoPlayer.close()";

    // Layer frame.
    QTest::newRow("frame rectChanged")
        << "probe.load('AB'); probe.select('A')"
        << "layer_transform.rectChanged(Qt.rect(150, 120, 200, 150))"
        << "probe.rect('A').x === 150 && probe.rect('A').y === 120 && probe.rect('B').x === 500"
        << "";
    // B is checked as well: turning the frame must rotate the selected layer A to 30 and leave B
    // at 0.
    QTest::newRow("frame rotated") << "probe.load('AB'); probe.select('A')"
                                   << "layer_transform.rotated(30, Qt.point(200, 175))"
                                   << "probe.rotation('A') === 30 && probe.rotation('B') === 0"
                                   << "";

    // Right menu.
    QTest::newRow("right menu activated(false)") << "right_menu.activated(true)"
                                                 << "right_menu.activated(false)"
                                                 << "history_layout.opacity === 0"
                                                 << "right_menu.activated(true)";
    // Starts from the deactivated state, the mirror of the row above, so both directions are seen
    // as a real change of the history bar.
    QTest::newRow("right menu activated(true)") << "right_menu.activated(false)"
                                                << "right_menu.activated(true)"
                                                << "history_layout.opacity === 1"
                                                << "";
    QTest::newRow("right menu cameraClicked") << ""
                                              << "right_menu.cameraClicked()"
                                              << "camera_window.opacity === 1"
                                              << "camera_window.hide()";
    QTest::newRow("right menu textClicked") << ""
                                            << "right_menu.textClicked()"
                                            << "text_window.visible"
                                            << "text_window.opacity = 0";
    // Raising the menu's signal empties the canvas at once, with no question. The question belongs
    // to the path through the real button, which toolsRow and eraseAllAfterYes cover.
    QTest::newRow("right menu eraseAllClicked") << "probe.load('AB')"
                                                << "right_menu.eraseAllClicked()"
                                                << "probe.names() === ''"
                                                << "";
    // The two flags ask for the shapes and the brushes panel in that order, so (true, false) must
    // bring up the hidden palette with shapes and without brushes.
    QTest::newRow("right menu showPalette: shapes of a hidden palette")
        << "palette.hide()"
        << "right_menu.showPalette(true, false)"
        << "palette.visible && palette.shapesPanelVisible && !palette.brushesPanelVisible"
        << "palette.hide()";
    // Asking for the panel that is already on show works as a toggle: with the brushes open,
    // (false, true) hides the whole palette.
    QTest::newRow("right menu showPalette: brushes of a palette showing them hide it")
        << "palette.show(); palette.showBrushesPanel()"
        << "right_menu.showPalette(false, true)"
        << "!palette.visible"
        << "palette.hide()";

    // Other panels.
    QTest::newRow("recogniser shapeCreated")
        << "probe.load('')"
        << "shape_detect.shapeCreated(1, [Qt.rect(486, 235, 200, 100)])"
        << "probe.names() === '+' && Math.abs(probe.rectAt(0).x - 100) <= 4 && Math.abs(probe.rectAt(0).y - 100) <= 4"
        << "";
    // The eraser is active beforehand, so choosing a colour has to do two things: set the colour
    // and return to the last painting tool. Opacity below 1 is enough to show that the panel has
    // begun to go away.
    QTest::newRow("quick colours selectColor") << "palette.setTool('eraser'); fast_color.show(400, 400)"
                                               << "fast_color.selectColor('#ff0000')"
                                               << "palette.paletteColor.r > 0.99 && palette.paletteColor.b < 0.01 && "
                                                  "palette.activeTool === palette.lastPaintTool"
                                                  " && fast_color.opacity < 1"
                                               << "";
    // Compares both ends: the palette's own tool and the one the probe reports, so a palette that
    // changed without passing the tool on would fail.
    QTest::newRow("quick colours selectEraser") << "fast_color.show(400, 400)"
                                                << "fast_color.selectEraser()"
                                                << "palette.activeTool === 'eraser' && probe.activeTool() === 'eraser'"
                                                << "palette.setTool(palette.lastPaintTool)";
    QTest::newRow("palette activeTool") << ""
                                        << "palette.setTool('fill')"
                                        << "probe.activeTool() === 'fill'"
                                        << "palette.setTool(palette.lastPaintTool)";
    // Unsaved changes are what make the exit ask about saving. The doubled backslash leaves \n for
    // the script, so the compared question contains a real line break.
    QTest::newRow("top menu exitAction") << "left_menu.hasChanges = true"
                                         << "top_menu.exitAction()"
                                         << "probe.openQuestion() === 'Сохранить изменения\\n перед выходом?'"
                                         << "probe.closeQuestions()";
    // grabToImage delivers its result later, through the callback, so the signal is raised after
    // the script has returned; the polling in rows() absorbs the delay. A layer that came from
    // outside probe.load shows up as '+'.
    QTest::newRow("camera takeScreenshot")
        << "probe.load('')"
        << "page_area.grabToImage(function(r) { camera_window.takeScreenshot(r, false) })"
        << "probe.names() === '+'"
        << "";
    // The sample picture is 120 pixels wide, and the new layer must have the same width, so the
    // picture is placed unscaled.
    QTest::newRow("library addElementsToCanvas")
        << "probe.load('')"
        << "image_gallery.addElementsToCanvas(['file://' + testDir + '/red.png'])"
        << "probe.names() === '+' && probe.rectAt(0).width === 120"
        << "";
    // Two pictures must give a single '+', that is one gallery layer and not two image layers, and
    // it must not be left selected.
    QTest::newRow("library addGalleryToCanvas")
        << "probe.load('')"
        << "image_gallery.addGalleryToCanvas(['file://' + testDir + '/red.png', 'file://' + testDir + '/green.png'])"
        << "probe.names() === '+' && paint_canvas.selectedLayersSize === 0"
        << "";
    // Two outcomes are accepted: the background may point to a stored file with 'background_' in
    // its name, or to the given picture itself.
    QTest::newRow("library setBackgroundImage")
        << ""
        << "image_gallery.setBackgroundImage('file://' + testDir + '/green.png')"
        << "probe.backgroundUrl().indexOf('background_') >= 0 || probe.backgroundUrl() === 'file://' + testDir + "
           "'/green.png'"
        << "";
    // Cleared again afterwards because the picture belongs to the book's model, which init does
    // not reset.
    QTest::newRow("library setCoverImage")
        << ""
        << "image_gallery.setCoverImage('file://' + testDir + '/red.png')"
        // The book keeps its own copy of the picture, in the temporary tree.
        << "String(left_menu.slideModel.backgroundUrl).indexOf('/underlay-') > 0 && "
           "String(left_menu.slideModel.backgroundUrl).indexOf(testDir) < 0 && back_image.visible"
        << "left_menu.slideModel.setBackgroundUrl('')";
    // The rectangle's width of 60 must come back as the layer's width, so the cut is neither
    // scaled nor taken from the whole screen.
    QTest::newRow("cut-out takeDesktopScreenshot") << "probe.load('')"
                                                   << "scissors_window.takeDesktopScreenshot(Qt.rect(0, 0, 60, 40))"
                                                   << "probe.names() === '+' && probe.rectAt(0).width === 60"
                                                   << "";
    // hideAll puts the interface away as a running cut-out does, giving endCutting something to
    // restore. The colour is compared with == because a QML colour is not a string and === would
    // be false.
    QTest::newRow("cut-out endCutting")
        << "scissors_window.isWhiteBoardMode = false; hideAll()"
        << "scissors_window.endCutting()"
        << "scissors_window.isWhiteBoardMode && page_area.visible && main_window.color == '#ffffff'"
        << "";
    // Setting the opacity to 0 is what closes the editor. Brightness is moved to 0.5 first so that
    // there is an edit to hand back, and the canvas must then have a step to undo.
    QTest::newRow("image editor closing")
        << "probe.load('A'); probe.select('A'); image_editor.sourceImage = paint_canvas.editSelectedLayer(); "
           "image_editor.opacity = 1"
        << "probe.set('brightnessSlider', 'value', 0.5); image_editor.opacity = 0"
        << "paint_canvas.isHistoryBack"
        << "";
    // The capital С inside deferredСloseBrowser is a Cyrillic letter. Typed with a Latin C it
    // would name a different member, so copy the name instead of retyping it.
    QTest::newRow("browser close button deferredСloseBrowser")
        << "hideAll(); browserController.show()"
        << "browserController.deferredСloseBrowser()"
        << "!browserController.visible && page_area.visible && left_menu.visible"
        << "";
    // Emits the model's signal directly with a URL, leaving the stored value alone. Image.Ready
    // requires the picture to have really loaded, beyond the source being set. The empty URL in
    // the cleanup takes it off again.
    QTest::newRow("book model backgroundUrlChanged")
        << ""
        << "left_menu.slideModel.backgroundUrlChanged('qrc:/files/backgrounds/back1.jpg')"
        << "back_image.source == 'qrc:/files/backgrounds/back1.jpg' && back_image.visible && back_image.status === "
           "Image.Ready"
        << "left_menu.slideModel.backgroundUrlChanged('')";
    // The start from the loader opens the reader in read-only mode. The cleanup has to reset that
    // flag by hand, because the next row expects it to be false.
    QTest::newRow("loader screen loadReader")
        << ""
        << "main_window.loadReader()"
        << "!left_menu.isShow && reader.onlyReadMode && paint_canvas.isReaderMode && reader.opacity === 1"
        << "reader.close(); reader.onlyReadMode = false; reader.opacity = 0; left_menu.isShow = true";
    // The same reader opened from the editor: onlyReadMode must stay false here, which is what
    // separates this row from the one above.
    QTest::newRow("reader button clicked")
        << "palette.show()"
        << "readModeBtn.clicked()"
        << "!palette.visible && !reader.onlyReadMode && paint_canvas.isReaderMode && reader.opacity === 1"
        << "reader.close(); left_menu.isShow = true";

    // Kiosk browser signals, raised on the manager itself.
    QTest::newRow("browser browserCalled") << ""
                                           << "browserManager.browserCalled()"
                                           << "(main_window.flags & Qt.WindowStaysOnTopHint) !== 0"
                                           << "";
    // The browser rows have no set-up or cleanup: each starts from the window state the previous
    // one left, so keep them together and in this order. Here the interface gives way to a fully
    // transparent window that lets input through.
    QTest::newRow("browser browserOpened")
        << ""
        << "browserManager.browserOpened()"
        << "browserMode && !page_area.visible && !right_menu.visible && browserController.visible && "
           "(main_window.flags & Qt.WindowTransparentForInput) !== 0 && main_window.color == '#00000000'"
        << "";
    // Relies on the interface still being hidden by the row above; otherwise there would be
    // nothing to bring back.
    QTest::newRow("browser browserNotFounded") << ""
                                               << "browserManager.browserNotFounded()"
                                               << "page_area.visible && right_menu.visible && "
                                                  "browserController.opacity === 0 && main_window.color == '#ffffff'"
                                               << "";
    // Masking both flags together and comparing with 0 requires each of them to be cleared. This
    // also returns the window to normal for the cases that follow.
    QTest::newRow("browser browserClosed")
        << ""
        << "browserManager.browserClosed()"
        << "!browserMode && (main_window.flags & (Qt.WindowTransparentForInput | Qt.WindowStaysOnTopHint)) === 0"
        << "";
}

// Plays one row: set-up, proof that the expectation is still false, trigger, polling, cleanup. A
// failed check returns from the function at once and skips the cleanup, so the next case then
// depends on init alone.
void TestWiring::rows()
{
    QFETCH(QString, setup);
    QFETCH(QString, raise);
    QFETCH(QString, expected);
    QFETCH(QString, cleanup);

    run(setup);
    // Gives the set-up time to take effect, since popups and panels may change over several
    // frames; checking at once could read a state that is still on its way.
    QTest::qWait(300);
    // Without this a row could pass with its connection missing, merely because the expected state
    // was there from the start.
    QVERIFY2(!check(expected), "already true before the signal");
    run(raise);
    // Image loading, grabbing and fades finish later, so the condition is polled for up to five
    // seconds. The expression itself is the failure message, which names the receiver concerned.
    QTRY_VERIFY2_WITH_TIMEOUT(check(expected), qPrintable(expected), 5000);
    run(cleanup);
}

// The layer menu's actions, each on the selected layer A of the two layers A and B.
void TestWiring::layerMenu_data()
{
    // One letter per layer to select, so "AB" selects two. The test itself always loads A and B.
    QTest::addColumn<QString>("select");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("expected");

    // The names come back as one string ordered from back to front, so removing A from 'AB' leaves
    // 'B'.
    QTest::newRow("delete") << "A"
                            << "delete"
                            << "probe.names() === 'B'";
    // A starts at the back; brought to the front it comes last, which turns 'AB' into 'BA'.
    QTest::newRow("foreground") << "A"
                                << "foreground"
                                << "probe.names() === 'BA'";
    // Reaches the same 'BA' from the other side: B starts in front and is sent behind A. Choosing
    // A here would change nothing, and the test would reject the row.
    QTest::newRow("background") << "B"
                                << "background"
                                << "probe.names() === 'BA'";
    // Counts layers without naming the copy: two letters before, three after.
    QTest::newRow("duplicate") << "A"
                               << "duplicate"
                               << "probe.names().length === 3";
    QTest::newRow("mirror") << "A"
                            << "mirror"
                            << "probe.mirrored('A') && !probe.mirrored('B')";
    // Needs both layers selected, as a group is made from more than one.
    QTest::newRow("group") << "AB"
                           << "group"
                           << "paint_canvas.layerGroupState === PaintCanvas.LayerGroupGrouped";
    QTest::newRow("save") << "A"
                          << "save"
                          << "notification.text === 'Изображение сохранено в библиотеку'";
    QTest::newRow("edit") << "A"
                          << "edit"
                          << "image_editor.opacity === 1";
    // The lock is held in two places, the frame's own flag and the canvas's layers, and the action
    // must set both.
    QTest::newRow("locking") << "A"
                             << "locking"
                             << "layer_transform.locking && paint_canvas.selectedLayersIsLock()";
}

// Selects, sends the menu action as a signal of the frame, then waits for the result. Some actions
// get a second part below, either to check more than the expression can or to undo what init does
// not.
void TestWiring::layerMenu()
{
    QFETCH(QString, select);
    QFETCH(QString, action);
    QFETCH(QString, expected);

    probe->load("AB");
    probe->select(select);
    // The length of the string is the number of layers asked for, so "AB" must give 2. The action
    // is not sent before the canvas has the selection, because it works on whatever is selected.
    QTRY_COMPARE(canvas()->selectedLayersSize(), select.size());
    QVERIFY(!check(expected));
    run(QStringLiteral("layer_transform.menuClicked('%1')").arg(action));
    QTRY_VERIFY2(check(expected), qPrintable(expected));

    // The way back is tested in the same go, with the selection still on the group just made.
    if (action == "group") {
        run("layer_transform.menuClicked('ungroup')");
        QTRY_COMPARE(canvas()->layerGroupState(), int(PaintCanvas::LayerGroupUngrouped));
    }
    // The message alone does not show that a picture was written, so the library folder is
    // searched for a PNG file as well.
    if (action == "save") {
        const QString saved =
            QStandardPaths::writableLocation(QStandardPaths::PicturesLocation) + QStringLiteral("/Веск/Сохраненное");
        QVERIFY(!QDir(saved).entryList({"*.png"}, QDir::Files).isEmpty());
    }
    // The editor is waited out so that it does not lie over the window when the next row begins.
    if (action == "edit") {
        run("image_editor.opacity = 0");
        QTRY_VERIFY(check("image_editor.opacity === 0"));
    }
    // Undone on both sides, canvas and frame, since neither is assumed to update the other.
    if (action == "locking")
        run("paint_canvas.lockingSelectedLayers(false); layer_transform.locking = false");
}

// The tools row's entries, pressed with the mouse: the receiver each one reaches.
void TestWiring::toolsRow_data()
{
    // The button's object name is a column of its own because some row titles carry an explanation
    // after a comma.
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("cleanup");

    // A switch that starts on, so the press must turn it off. The next three start off and must be
    // turned on. Setting the start value explicitly keeps the rows independent of saved settings.
    QTest::newRow("btn_num") << "btn_num"
                             << "paint_canvas.numberingDisplay = true"
                             << "!paint_canvas.numberingDisplay"
                             << "paint_canvas.numberingDisplay = true";
    QTest::newRow("btn_enable_exit") << "btn_enable_exit"
                                     << "pathSingleton.exitBtnEnabled = false"
                                     << "pathSingleton.exitBtnEnabled"
                                     << "pathSingleton.exitBtnEnabled = false";
    QTest::newRow("btn_grid") << "btn_grid"
                              << "paint_canvas.gridEnabled = false"
                              << "paint_canvas.gridEnabled"
                              << "paint_canvas.gridEnabled = false";
    QTest::newRow("btn_keyboard") << "btn_keyboard"
                                  << "keyboard.appEnabled = false"
                                  << "keyboard.appEnabled"
                                  << "keyboard.appEnabled = false";
    QTest::newRow("btn_palette") << "btn_palette"
                                 << "palette.hide()"
                                 << "palette.visible && palette.brushesPanelVisible"
                                 << "palette.hide()";
    QTest::newRow("btn_browser") << "btn_browser"
                                 << ""
                                 << "browser_window.opacity === 1"
                                 << "browser_window.close()";
    // Compares a fragment of the question, so the rest of its wording may change without breaking
    // the row.
    QTest::newRow("btn_printer, one spread asks first") << "btn_printer"
                                                        << ""
                                                        << "probe.openQuestion().indexOf('не кратно 4') >= 0"
                                                        << "probe.closeQuestions()";
    QTest::newRow("btn_background") << "btn_background"
                                    << ""
                                    << "background_selector.opacity === 1"
                                    << "background_selector.hide()";
    QTest::newRow("btn_sound") << "btn_sound"
                               << ""
                               << "soundWorkerQml.dialog.visible"
                               << "soundWorkerQml.dialog.close()";
    QTest::newRow("btn_qr") << "btn_qr"
                            << ""
                            << "qrTextWindow.opacity === 1"
                            << "qrTextWindow.opacity = 0";
    QTest::newRow("btn_link") << "btn_link"
                              << ""
                              << "linkTextWindow.opacity === 1"
                              << "linkTextWindow.opacity = 0";
    QTest::newRow("btn_video") << "btn_video"
                               << ""
                               << "video_dialog.visible"
                               << "video_dialog.close()";
    QTest::newRow("btn_show_gallery") << "btn_show_gallery"
                                      << ""
                                      << "image_gallery.visible"
                                      << "image_gallery.hide()";
    QTest::newRow("btn_camera") << "btn_camera"
                                << ""
                                << "camera_window.opacity === 1"
                                << "camera_window.hide()";
    QTest::newRow("btn_text") << "btn_text"
                              << ""
                              << "text_window.visible"
                              << "text_window.opacity = 0";
    // AB must still be on the canvas while the question is open: pressing the button alone erases
    // nothing.
    QTest::newRow("btn_erase_all, asks first") << "btn_erase_all"
                                               << "probe.load('AB')"
                                               << "probe.openQuestion() === 'Очистить все?' && probe.names() === 'AB'"
                                               << "probe.closeQuestions()";
}

// Finds the entry, opens the tools row when the entry sits inside it, and presses it with the
// mouse. This covers the button as well as the connection behind it.
void TestWiring::toolsRow()
{
    QFETCH(QString, button);
    QFETCH(QString, setup);
    QFETCH(QString, expected);
    QFETCH(QString, cleanup);

    run(setup);
    QVERIFY(!check(expected));
    // Insert entries of the column itself, or entries of the tools row that opens first.
    QQuickItem* entry = shell->item(button);
    QVERIFY(entry);
    // Searching below btn_tools tells the two kinds of entry apart, so the table need not say
    // where a button lives.
    const bool inToolsRow = ShellWindow::findItem(shell->item("btn_tools"), button) != nullptr;
    // Pressed only while the row is closed, since the row may still be open from an earlier case
    // and another press could close it.
    if (inToolsRow && !check("right_menu.tools.isShow")) {
        shell->click(ShellWindow::scenePoint(shell->item("btn_tools_menu")));
        QTRY_VERIFY(check("right_menu.tools.isShow"));
        // The click point is computed from the item's position at that moment, so the row is left
        // time to come to rest; a moving entry would be missed.
        QTest::qWait(600);
    }
    // In the tools row the entry's first child is the target. In the column, half the width serves
    // for both x and y, which hits the middle of the square at the entry's top: an entry 80 wide
    // is pressed at (40, 40) whatever its height.
    if (inToolsRow)
        shell->click(ShellWindow::scenePoint(entry->childItems().first()));
    else
        shell->click(ShellWindow::scenePoint(entry, QPointF(entry->width() / 2, entry->width() / 2)));
    QTRY_VERIFY2(check(expected), qPrintable(expected));
    // The dialog being visible says nothing about what it offers, so its title and file filter are
    // compared too.
    if (button == "btn_video") {
        QCOMPARE(shell->eval("video_dialog.title").toString(), QString("Выберите файл видео"));
        QCOMPARE(shell->eval("video_dialog.nameFilters").toStringList(),
                 QStringList{"Video files (*.avi *.mp4 *.mpeg *.mkv *.mov)"});
    }
    run(cleanup);
    // The cleanup must really undo the effect: a window left open here could cover the button of
    // the next row.
    QTRY_VERIFY(!check(expected));
    QTest::qWait(250);
}

// "Главная", "Назад", "Вперед" and "Добавить" move through the page panel's spreads.
void TestWiring::navigationBar()
{
    // Walks the book through its buttons, always waiting for the active index before the next
    // press. The two spreads it adds are not removed afterwards.
    QObject* model = shell->eval("left_menu.slideModel").value<QObject*>();
    QVERIFY(model);
    // Demands full opacity as well as the enabled flag, so a button still fading in is not
    // pressed. A failed check here returns from the lambda only; the test function records the
    // failure and goes on to its next line.
    auto clickNavi = [this](const QString& name) {
        QQuickItem* button = shell->item(name);
        QVERIFY(button && button->isEnabled() && button->opacity() == 1.0);
        shell->click(ShellWindow::scenePoint(button, QPointF(button->width() / 2, button->width() / 2)));
    };
    // Everything below is relative to the count at the start. With one spread the active index
    // goes 0, then 1 and 2 by adding, 1 by going back, 2 by going forward and 0 by going home.
    const int count = shell->eval("left_menu.slidesCount").toInt();
    // Starts from the last spread, so the new one is expected at the end, at index count.
    shell->eval("left_menu.setActiveSlide(left_menu.slidesCount - 1)");
    QTRY_COMPARE(shell->eval("left_menu.activeSlideArrayId").toInt(), count - 1);
    // The index changes before the buttons have finished adjusting, and clickNavi checks them
    // immediately, without polling.
    QTest::qWait(300);
    clickNavi("naviAdd");
    QTRY_COMPARE(shell->eval("left_menu.slidesCount").toInt(), count + 1);
    QTRY_COMPARE(shell->eval("left_menu.activeSlideArrayId").toInt(), count);
    QTest::qWait(300);
    clickNavi("naviAdd");
    QTRY_COMPARE(shell->eval("left_menu.activeSlideArrayId").toInt(), count + 1);
    QTest::qWait(300);
    clickNavi("naviBack");
    QTRY_COMPARE(shell->eval("left_menu.activeSlideArrayId").toInt(), count);
    QTest::qWait(300);
    clickNavi("naviForward");
    QTRY_COMPARE(shell->eval("left_menu.activeSlideArrayId").toInt(), count + 1);
    QTest::qWait(300);
    clickNavi("naviHome");
    QTRY_COMPARE(shell->eval("left_menu.activeSlideArrayId").toInt(), 0);
    // On the cover spread "Главная" and "Назад" are disabled and fully transparent.
    for (const QString name : {"naviHome", "naviBack"}) {
        // Opacity is polled because the buttons fade out; the enabled flag is checked once that
        // has finished.
        QTRY_COMPARE(shell->item(name)->opacity(), 0.0);
        QVERIFY(!shell->item(name)->isEnabled());
    }

    // Without a narration "Озвучка" opens the narration chooser.
    QVERIFY(!check("soundPlayer.hasSound"));
    clickNavi("naviSound");
    QTRY_VERIFY(check("soundWorkerQml.dialog.visible"));
    run("soundWorkerQml.dialog.close()");
}

// Presses the yes button of the first open question found below the screen. A failed check ends
// this helper alone, so the caller continues, though the test is already marked as failed.
void TestWiring::clickYes()
{
    // Lets the dialog finish opening, so that the button is in place when its position is read.
    QTest::qWait(250);
    for (QObject* object : shell->screen->findChildren<QObject*>()) {
        // The class name of a type written in QML carries a generated suffix, so only its
        // beginning can be compared. The opened flag then passes over dialogs that exist but are
        // not showing.
        if (QString(object->metaObject()->className()).startsWith(QLatin1String("DialogWindow")) &&
            object->property("opened").toBool()) {
            auto* content = qobject_cast<QQuickItem*>(object->property("contentItem").value<QObject*>());
            QQuickItem* yes = ShellWindow::findItem(content, "yesButton");
            QVERIFY(yes);
            shell->click(ShellWindow::scenePoint(yes));
            return;
        }
    }
    QFAIL("no question is open");
}

// "Очистить" on the right menu asks first; "Да" empties the spread.
void TestWiring::eraseAllAfterYes()
{
    // Two layers make the empty string at the end mean that something was erased.
    probe->load("AB");
    QQuickItem* erase = shell->item("btn_erase_all");
    shell->click(ShellWindow::scenePoint(erase, QPointF(erase->width() / 2, erase->width() / 2)));
    // The question must be up before clickYes searches, as that helper looks once and fails if
    // nothing is open.
    QTRY_COMPARE(probe->openQuestion(), QString("Очистить все?"));
    clickYes();
    QTRY_COMPARE(probe->names(), QString());
}

// Escape with the reader and the library open closes the reader only; Delete with the library open
// asks about the library's files even with layers selected.
void TestWiring::escapeAndDeletePickTheirWindow()
{
    // Qt.exit() and Qt.quit() in QML reach C++ as these engine signals, so counting them shows
    // whether a key tried to end the program.
    QSignalSpy exits(&shell->engine, &QQmlEngine::exit);
    QSignalSpy quits(&shell->engine, &QQmlEngine::quit);
    probe->load("AB");
    // A selected layer gives Delete a second possible target, so the test can tell which one the
    // key chose.
    probe->select("A");
    QTRY_COMPARE(canvas()->selectedLayersSize(), 1);

    run("image_gallery.show()");
    QTRY_VERIFY(check("image_gallery.visible"));
    QObject* deleteQuestion = shell->screen->findChild<QObject*>("deleteDialog");
    QVERIFY(deleteQuestion);
    QTest::keySequence(shell->window, QKeySequence(QKeySequence::Delete));
    QTRY_VERIFY(deleteQuestion->property("opened").toBool());
    // Leaves time for a wrong deletion to show before the layers are counted.
    QTest::qWait(200);
    QCOMPARE(probe->names(), QString("AB"));
    QMetaObject::invokeMethod(deleteQuestion, "close");
    // Waits until the dialog is gone from view and not merely closing, so that it no longer takes
    // the keys meant for the reader.
    QTRY_VERIFY(!deleteQuestion->property("visible").toBool());

    run("reader.open()");
    QTRY_VERIFY(check("reader.opacity === 1 && paint_canvas.isReaderMode"));
    // The busy popup of the opening is modal and holds the keys until it closes.
    QTRY_VERIFY(check("!main_window.loading_popup.visible"));
    QTest::keySequence(shell->window, QKeySequence(Qt::Key_Escape));
    QTRY_VERIFY(check("reader.opacity === 0 && !paint_canvas.isReaderMode"));
    // One Escape must close one thing: the library stays open, no exit question appears and
    // neither exit signal has been raised.
    QVERIFY(check("image_gallery.visible"));
    QVERIFY(probe->openQuestion().isEmpty());
    QCOMPARE(exits.count(), 0);
    QCOMPARE(quits.count(), 0);

    // Now Escape closes the library, and the next one asks to quit.
    QTest::keySequence(shell->window, QKeySequence(Qt::Key_Escape));
    QTRY_VERIFY(!check("image_gallery.visible"));
    QVERIFY(probe->openQuestion().isEmpty());
    QTest::keySequence(shell->window, QKeySequence(Qt::Key_Escape));
    QTRY_VERIFY(!probe->openQuestion().isEmpty());
    probe->closeQuestions();
}

// "Вырезать" steps the interface aside and lets the desktop show through; the cut-out window's end
// brings it back with the copy and paste bar.
void TestWiring::cuttingHidesTheInterface()
{
    // Compares window grabs taken before, during and after the cut-out, with a second window of
    // known colour standing in for the desktop behind the program.
    QQuickItem* bar = shell->item("copyPasteLayersMenu");
    QVERIFY(bar->isVisible());
    // The desktop under the program: one colour over the whole screen.
    const QColor desktopColour(200, 120, 40);
    QQuickView desktop;
    desktop.setFlags(Qt::FramelessWindowHint);
    desktop.setColor(desktopColour);
    desktop.setGeometry(0, 0, 1920, 1080);
    desktop.show();
    QVERIFY(QTest::qWaitForWindowExposed(&desktop));
    // Showing the backdrop may have covered the editor and taken its activation, so the editor is
    // brought to the front again before anything is pressed.
    shell->window->raise();
    shell->window->requestActivate();
    QVERIFY(QTest::qWaitForWindowActive(shell->window));
    // The point is computed while the page is still shown, and the same one is read again at the
    // end to compare colours.
    const QPoint pagePoint = ShellWindow::scenePoint(shell->item("pageArea"), QPointF(200, 300));
    const QColor pageBefore(shell->window->grabWindow().pixel(pagePoint));
    if (!check("right_menu.tools.isShow"))
        shell->click(ShellWindow::scenePoint(shell->item("btn_tools_menu")));
    QTRY_VERIFY(check("right_menu.tools.isShow"));
    QTest::qWait(600);
    QQuickItem* scissors = shell->item("btn_scissors")->childItems().first();
    shell->click(ShellWindow::scenePoint(scissors));
    QTRY_VERIFY(check("scissors_window.opacity === 1"));
    QVERIFY(!check("scissors_window.isWhiteBoardMode"));
    QVERIFY(!shell->item("pageArea")->isVisible());
    QVERIFY(!shell->item("rightMenu")->isVisible());
    QVERIFY(!bar->isVisible());
    // A window colour with zero alpha is what allows the desktop behind to be seen once the
    // interface is hidden.
    QCOMPARE(shell->window->color().alpha(), 0);
    // The picture of the desktop arrives after the window has appeared; grabbing earlier could
    // catch the cut-out without it.
    QTRY_VERIFY(!DesktopCapture::heldSnapshot().isNull());
    QTest::qWait(300);
    const QImage cutting = shell->window->grabWindow();
    cutting.save(grabPath("wiring_cutting.png"));
    // The darkened desktop (a fifth of its colour) with the cut-out rectangle in the middle, where
    // it shows as it is.
    const QColor corner(cutting.pixel(40, 40));
    // The backdrop's own lightness is 120, halfway between its largest channel 200 and its
    // smallest 40. A value below 80 therefore already rules out an undarkened desktop.
    QVERIFY2(corner.lightness() < 80, qPrintable(corner.name()));
    // A fifth of (200, 120, 40) is (40, 24, 8); a difference of 3 is allowed for rounding in the
    // blending.
    QVERIFY2(near(corner.rgb(), QColor(40, 24, 8), 3), qPrintable(corner.name()));
    QVERIFY2(near(cutting.pixel(880, 470), desktopColour, 3), qPrintable(QColor(cutting.pixel(880, 470)).name()));

    run("scissors_window.finish()");
    QTRY_VERIFY(check("scissors_window.isWhiteBoardMode"));
    QTRY_VERIFY(shell->item("pageArea")->isVisible());
    QVERIFY(shell->item("rightMenu")->isVisible());
    QVERIFY(bar->isVisible());
    QCOMPARE(shell->window->color(), QColor(Qt::white));
    QTRY_VERIFY(check("scissors_window.opacity === 0"));
    const QImage back = shell->window->grabWindow();
    back.save(grabPath("wiring_after_cutting.png"));
    // Exact equality, without tolerance: the page must look just as it did before the cut-out.
    QCOMPARE(QColor(back.pixel(pagePoint)), pageBefore);
}

// An empty name returns the tray itself. A missing tray or an unknown item gives null, which
// callers check before use.
QObject* TestWiring::trayItem(const QString& name)
{
    QObject* tray = shell->screen->findChild<QObject*>(QStringLiteral("recordTray"));
    return name.isEmpty() || !tray ? tray : tray->findChild<QObject*>(name);
}

// The tray icon follows the real recorder (the encoder grabbing this X display), its items drive
// it, and no exit is possible while it records.
void TestWiring::trayDrivesTheRecorder()
{
    // Takes the very recorder object the QML screen uses, so its state and the tray's can be
    // compared directly.
    auto* recorder = shell->engine.rootContext()->contextProperty("screenRecorder").value<ScreenRecorder*>();
    QVERIFY(recorder);
    // Reports no audio inputs, so the recording does not depend on the sound devices of the
    // machine running the test.
    recorder->setAudioInputSource([] { return QList<ScreenRecorder::AudioInput>(); });
    QObject* tray = trayItem(QString());
    QVERIFY(tray);
    QObject* resume = trayItem("resumeRecordItem");
    QObject* pause = trayItem("pauseRecordItem");
    QObject* stop = trayItem("stopRecordItem");
    QVERIFY(resume && pause && stop);
    QCOMPARE(resume->property("text").toString(), QString("Возобновить запись"));
    QCOMPARE(pause->property("text").toString(), QString("Пауза"));
    QCOMPARE(stop->property("text").toString(), QString("Остановить запись"));

    QVERIFY(!tray->property("visible").toBool());
    recorder->startRecord();
    // isRecording turns true only some time after the call, as the encoder has to start first;
    // hence a limit well above the default five seconds.
    QTRY_VERIFY_WITH_TIMEOUT(recorder->isRecording(), 15000);
    QTRY_VERIFY(tray->property("visible").toBool());
    QCOMPARE(shell->eval("record_tray.icon.source").toUrl(), QUrl("qrc:/files/screen_rec/btn_start_rec.svg"));
    QVERIFY(pause->property("visible").toBool());
    QVERIFY(!resume->property("visible").toBool());
    QVERIFY(stop->property("visible").toBool());

    // Exit is refused while recording, by the close button's action and by Escape alike.
    QSignalSpy exits(&shell->engine, &QQmlEngine::exit);
    QSignalSpy quits(&shell->engine, &QQmlEngine::quit);
    run("top_menu.exitAction()");
    QTRY_COMPARE(shell->eval("notification.text").toString(),
                 QString("Для выхода из программы необходимо остановить запись экрана!"));
    QVERIFY(shell->eval("notification.visible").toBool());
    // Drawing further frames gives a late question or exit signal the chance to appear before the
    // checks below count them.
    QVERIFY(shell->framesDrawn());
    QVERIFY(probe->openQuestion().isEmpty());
    QCOMPARE(exits.count(), 0);
    QCOMPARE(quits.count(), 0);

    // Lets the first segment gather some video before the pause; its file is later required not to
    // be empty.
    QTest::qWait(1500);
    // The tray menu is not part of the editor's window, so its items cannot be pressed like the
    // buttons; their signal is raised instead.
    QMetaObject::invokeMethod(pause, "triggered");
    QTRY_VERIFY_WITH_TIMEOUT(recorder->isPaused(), 10000);
    QTRY_COMPARE(shell->eval("record_tray.icon.source").toUrl(), QUrl("qrc:/files/screen_rec/btn_pause_rec.svg"));
    QVERIFY(tray->property("visible").toBool());
    QVERIFY(resume->property("visible").toBool());
    QVERIFY(!pause->property("visible").toBool());

    // Resuming waits for the paused segment's encoder to have ended.
    QTRY_VERIFY_WITH_TIMEOUT((QMetaObject::invokeMethod(resume, "triggered"), !recorder->isPaused()), 15000);
    QTRY_VERIFY_WITH_TIMEOUT(recorder->isRecording(), 15000);
    QTRY_COMPARE(shell->eval("record_tray.icon.source").toUrl(), QUrl("qrc:/files/screen_rec/btn_start_rec.svg"));
    QTest::qWait(1500);

    QMetaObject::invokeMethod(stop, "triggered");
    // Stopping includes finishing the output, hence the longest limit in this case.
    QTRY_VERIFY_WITH_TIMEOUT(!recorder->isRecording(), 20000);
    QTRY_VERIFY(!tray->property("visible").toBool());
    QCOMPARE(recorder->getError(), QString());
    // Two segments were written by the encoder.
    const QString tmp = PathSingleton::instance()->tmpDirPath();
    QVERIFY(QFileInfo(tmp + "/screen_rec_0.mp4").size() > 0);
    QVERIFY(QFileInfo(tmp + "/screen_rec_1.mp4").size() > 0);

    // Stopped, the exit question opens again.
    run("top_menu.exitAction()");
    QTRY_VERIFY(!probe->openQuestion().isEmpty());
    probe->closeQuestions();
}

// A save before quitting that fails keeps the program running and forgets the quit.
void TestWiring::failedSaveBeforeQuitKeepsRunning()
{
    QSignalSpy exits(&shell->engine, &QQmlEngine::exit);
    QSignalSpy quits(&shell->engine, &QQmlEngine::quit);
    QObject* model = shell->eval("left_menu.slideModel").value<QObject*>();
    // The model is known here as a plain QObject, so its signals are named by string; the spy has
    // to exist before the save begins.
    QSignalSpy failed(model, SIGNAL(projectSaveErrored()));
    const QString target = dir.filePath("book.kelm");
    // Read-only bits do not stop root: the target is a folder.
    QVERIFY(QDir().mkpath(target));
    // The book is treated as already having a file, so the save goes straight to that path, and as
    // changed, so that the exit asks. The path is passed in URL form.
    shell->eval(QStringLiteral("left_menu.openFile = '%1'; left_menu.hasChanges = true")
                    .arg(QUrl::fromLocalFile(target).toString()));

    run("top_menu.exitAction()");
    QTRY_COMPARE(probe->openQuestion(), QString("Сохранить изменения\n перед выходом?"));
    clickYes();
    // Exactly one failure is expected; the long limit leaves room for the whole archive to be
    // built before it is put in place.
    QTRY_VERIFY_WITH_TIMEOUT(failed.count() == 1, 30000);
    QTRY_COMPARE(shell->eval("notification.text").toString(), QString("Ошибка при сохранении!"));
    QVERIFY(shell->framesDrawn());
    QCOMPARE(exits.count(), 0);
    QCOMPARE(quits.count(), 0);
    // If the flag stayed set, the next successful save would still be taken as the one before
    // quitting.
    QVERIFY(!shell->eval("left_menu.flagQuit").toBool());
    QVERIFY(QFileInfo(target).isDir());

    // The next save, which works, keeps the program running.
    QVERIFY(QDir(target).removeRecursively());
    QSignalSpy saved(model, SIGNAL(projectSaved()));
    QTest::qWait(3000);
    QTest::keySequence(shell->window, QKeySequence(QKeySequence::Save));
    QTRY_VERIFY_WITH_TIMEOUT(saved.count() == 1, 30000);
    QTRY_COMPARE(shell->eval("notification.text").toString(), QString("Проект сохранен"));
    // The path that was a folder after the failed save is now a regular file, so the book was
    // really written and not just reported as saved.
    QVERIFY(QFileInfo(target).isFile());
    QVERIFY(shell->framesDrawn());
    QCOMPARE(exits.count(), 0);
    QCOMPARE(quits.count(), 0);
    // The failed save said why in the log, once.
    QCOMPARE(takeWarnings(QStringLiteral("failed to put the archive in place of")), 1);
}

// Leaves the set-up of the application to the shared runner, which is told the test class to run.
// The moc include below is needed because a class with Q_OBJECT is defined in a source file.
int main(int argc, char** argv)
{
    return runShellTest<TestWiring>(argc, argv);
}

#include "tst_wiring.moc"
