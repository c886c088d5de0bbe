/*
 * Feeds small pictures of known colours to a VeskImage and compares baked pixels, emitted signals
 * and the undo history with values worked out by hand. Each test builds its own item, so no state
 * passes from one test to the next. The usual path is to load a picture, call setters or an edit,
 * read the history counts and call bake() last, because baking empties the item. Crop frames and
 * wand clicks are in item coordinates, so the letterbox around a picture decides which of its
 * pixels they hit.
 */
#include "halfpictures.h"
#include "veskimage.h"

#include <QPainter>
#include <QtTest>

// The image editor item without a window: the processing pipeline, the setters, the history, crop
// and colour removal. The window itself is tested in tst_imageeditor.

namespace {

// Lays the colours out row by row: in a 2x2 picture, index 3 lands at x 3 % 2 = 1, y 3 / 2 = 1.
// The list must hold one colour for each pixel, because a new QImage starts with uninitialised
// memory.
QImage picture(QSize size, const QVector<QColor>& pixels)
{
    // The pixels are written unpremultiplied and converted once at the end, so input and expected
    // pictures go through the same rounding of half-transparent colours.
    QImage image(size, QImage::Format_ARGB32);
    for (int i = 0; i < pixels.size(); ++i)
        image.setPixelColor(i % size.width(), i / size.width(), pixels.at(i));
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// Every pixel within `tolerance` of `expected` in each channel; colour ignored where both are transparent.
QString differences(const QImage& actual, const QImage& expected, int tolerance)
{
    // The size is compared first because the loops below use the bounds of the actual picture to
    // read both; a smaller expected picture would be read outside its edges.
    if (actual.size() != expected.size())
        return QStringLiteral("size %1x%2").arg(actual.width()).arg(actual.height());
    for (int y = 0; y < actual.height(); ++y) {
        for (int x = 0; x < actual.width(); ++x) {
            const QColor a = actual.pixelColor(x, y), e = expected.pixelColor(x, y);
            // A fully transparent premultiplied pixel has no colour left to compare, so a pipeline
            // may leave any value there without failing the row.
            if (a.alpha() == 0 && e.alpha() == 0)
                continue;
            if (qAbs(a.red() - e.red()) > tolerance || qAbs(a.green() - e.green()) > tolerance ||
                qAbs(a.blue() - e.blue()) > tolerance || qAbs(a.alpha() - e.alpha()) > tolerance)
                return QStringLiteral("(%1, %2) is %3 alpha %4, expected %5 alpha %6")
                    .arg(x)
                    .arg(y)
                    .arg(a.name())
                    .arg(a.alpha())
                    .arg(e.name())
                    .arg(e.alpha());
        }
    }
    // An empty string means a match; callers test it with isEmpty() and print it otherwise, so the
    // first differing pixel shows up in the failure message.
    return QString();
}

// An item with a fixed size and the aspect ratio kept, which the hand-worked coordinates in the
// crop, wand and paint tests rest on. In the default 381x220, a 100x100 picture is shown 220x220
// and leaves 161 columns free, so it starts at x 80.
struct Item : VeskImage
{
    explicit Item(QSizeF size = QSizeF(381, 220))
    {
        setSize(size);
        setPreserveAspectRatio(true);
    }
    // What the window does before a frame, for an item painted without a window.
    void polishNow() { updatePolish(); }
};

} // namespace

// Qt Test runs each private slot as a test, and a slot named like another with _data added
// supplies its rows: the test then runs once per row and reads the columns by name with QFETCH.
class TestVeskImage : public QObject
{
    Q_OBJECT

private slots:
    void bake_data();
    void bake();
    void setters_data();
    void setters();
    void notifyRules_data();
    void notifyRules();
    void bakeEmptiesTheItem();
    void mirrorsShareOnePicture();
    void newEntryAfterUndoDropsRedo();
    void undoAtEitherEndChangesNothing();
    void undoRestoresOneSlider();
    void sliderReleaseRecordsChanges();
    void resetOrderAndHistory();
    void crop_data();
    void crop();
    void cropBesideThePictureDoesNothing_data();
    void cropBesideThePictureDoesNothing();
    void wand_data();
    void wand();
    void paintKeepsAspectInTheMiddle();
};

void TestVeskImage::bake_data()
{
    QTest::addColumn<QImage>("input");
    QTest::addColumn<QVector<double>>("parameters"); // brightness, alpha, saturation, contrast, hue
    QTest::addColumn<bool>("horizontalMirror");
    QTest::addColumn<QImage>("expected");
    QTest::addColumn<int>("tolerance");

    const QSize s(2, 2);
    const QColor clear(0, 0, 0, 0);
    // One picture with an opaque primary colour, a dark colour, a half-transparent pixel and a
    // transparent one, so a row that should change nothing has to preserve each of these kinds.
    const QImage mixed = picture(s, {Qt::red, QColor(10, 20, 30), QColor(0, 0, 255, 128), clear});
    QTest::newRow("all zero: unchanged") << mixed << QVector<double>{0, 0, 0, 0, 0} << false << mixed << 0;

    // V 100/255 + 0.2 = 0.592: red 151, green and blue half of it; the alpha is the pixel's own.
    QTest::newRow("brightness 0.2 keeps alpha 128")
        << picture(s, {QColor(100, 50, 50, 128), QColor(100, 50, 50, 128), QColor(100, 50, 50, 128), clear})
        << QVector<double>{0.2, 0, 0, 0, 0} << false
        << picture(s, {QColor(151, 75, 75, 128), QColor(151, 75, 75, 128), QColor(151, 75, 75, 128), clear}) << 2;

    // Mean luminance (255 + 0 + 0.2126 x 255 + 0) / 4 = 77.3: every visible component becomes 77.
    const QColor grey77(77, 77, 77);
    // The transparent pixel counts as 0 in the sum but still as one of the four in the divisor,
    // which is why this mean is lower than that of the next row.
    QTest::newRow("contrast -1 with a transparent pixel")
        << picture(s, {Qt::white, Qt::black, Qt::red, clear}) << QVector<double>{0, 0, 0, -1, 0} << false
        << picture(s, {grey77, grey77, grey77, clear}) << 0;
    // Without it: (255 + 0 + 54.2 + 255) / 4 = 141.05.
    const QColor grey141(141, 141, 141);
    QTest::newRow("contrast -1, all visible")
        << picture(s, {Qt::white, Qt::black, Qt::red, Qt::white}) << QVector<double>{0, 0, 0, -1, 0} << false
        << picture(s, {grey141, grey141, grey141, grey141}) << 0;

    const QColor violet = QColor::fromHsvF(0.8, 1, 1);
    // 0.8 + 0.5 = 1.3 is held at 1, which is red again. Wrapping round would give 0.3, a green, so
    // the row tells the two apart.
    QTest::newRow("hue 0.8 + 0.5 is clamped to red")
        << picture(s, {violet, violet, violet, violet}) << QVector<double>{0, 0, 0, 0, 0.5} << false
        << picture(s, {Qt::red, Qt::red, Qt::red, Qt::red}) << 0;

    // The alpha parameter works as transparency: 0 leaves the pixels alone and 1 takes the whole
    // alpha away, so even the opaque red ends at alpha 0.
    QTest::newRow("alpha 1: transparent")
        << mixed << QVector<double>{0, 1, 0, 0, 0} << false << picture(s, {clear, clear, clear, clear}) << 0;
    // Transparency 0.5 on alpha 255 and 128: 128 and 0.
    QTest::newRow("alpha 0.5") << mixed << QVector<double>{0, 0.5, 0, 0, 0} << false
                               << picture(s, {QColor(255, 0, 0, 128), QColor(10, 20, 30, 128), clear, clear}) << 1;
    // Only the saturation drops to 0 while the HSV value stays: pure red has value 255, so it
    // turns white and not a mid grey. The blue pixel does the same and keeps its alpha of 128.
    QTest::newRow("saturation -1: greys keep their value")
        << picture(s, {Qt::red, QColor(0, 0, 255, 128), Qt::white, clear}) << QVector<double>{0, 0, -1, 0, 0} << false
        << picture(s, {Qt::white, QColor(255, 255, 255, 128), Qt::white, clear}) << 1;
    // The columns swap within each row: red, blue becomes blue, red, and green, clear becomes
    // clear, green. Four different pixels also show that the rows keep their order.
    QTest::newRow("horizontal mirror") << picture(s, {Qt::red, Qt::blue, Qt::green, clear})
                                       << QVector<double>{0, 0, 0, 0, 0} << true
                                       << picture(s, {Qt::blue, Qt::red, clear, Qt::green}) << 0;
}

void TestVeskImage::bake()
{
    QFETCH(QImage, input);
    QFETCH(QVector<double>, parameters);
    QFETCH(bool, horizontalMirror);
    QFETCH(QImage, expected);
    QFETCH(int, tolerance);

    // The parameters are written through the public setters in the order of the column, and
    // nothing is released or painted in between: bake() has to apply the current values by itself.
    Item item;
    item.setSourceImage(input);
    item.setBrightness(parameters[0]);
    item.setAlpha(parameters[1]);
    item.setSaturation(parameters[2]);
    item.setContrast(parameters[3]);
    item.setHue(parameters[4]);
    item.setHorizontalMirror(horizontalMirror);
    const QImage result = item.bake();
    // The format is checked apart from the pixels, since differences() reads colours through
    // pixelColor() and would accept another format with the same colours.
    QCOMPARE(result.format(), QImage::Format_ARGB32_Premultiplied);
    const QString diff = differences(result, expected, tolerance);
    QVERIFY2(diff.isEmpty(), qPrintable(diff));
}

void TestVeskImage::setters_data()
{
    QTest::addColumn<QString>("property");
    QTest::addColumn<double>("value");
    // The value read back afterwards. For a refused value it is 0.0, the state the item started
    // with, so refusing means keeping the old value and not clamping to the nearest limit.
    QTest::addColumn<double>("stored");

    // Brightness and alpha refuse values outside their range, while the limits themselves are
    // taken; the rows for contrast, saturation and hue show that those store values well beyond 1.
    QTest::newRow("brightness 1.5 ignored") << "brightness" << 1.5 << 0.0;
    QTest::newRow("brightness -1 taken") << "brightness" << -1.0 << -1.0;
    QTest::newRow("alpha -0.1 ignored") << "alpha" << -0.1 << 0.0;
    QTest::newRow("alpha 1 taken") << "alpha" << 1.0 << 1.0;
    QTest::newRow("contrast 3 taken") << "contrast" << 3.0 << 3.0;
    QTest::newRow("saturation -2 taken") << "saturation" << -2.0 << -2.0;
    QTest::newRow("hue 5 taken") << "hue" << 5.0 << 5.0;
}

void TestVeskImage::setters()
{
    QFETCH(QString, property);
    QFETCH(double, value);
    QFETCH(double, stored);

    Item item;
    item.setSourceImage(picture(QSize(2, 2), {Qt::red, Qt::red, Qt::red, Qt::red}));
    // The property is known only by name here, so its notify signal is looked up in the meta
    // object. The leading 2 is the code that the SIGNAL() macro puts before a signature, and
    // QSignalSpy needs it to accept the string.
    QSignalSpy notify(&item, item.metaObject()
                                 ->property(item.metaObject()->indexOfProperty(qPrintable(property)))
                                 .notifySignal()
                                 .methodSignature()
                                 .prepend("2")
                                 .constData());
    QSignalSpy history(&item, &VeskImage::historyChanged);
    // setProperty() returns true for a declared property of a fitting type even if the setter
    // ignores the value, so only the next line tells whether it was stored.
    QVERIFY(item.setProperty(qPrintable(property), value));
    QCOMPARE(item.property(qPrintable(property)).toDouble(), stored);
    // The sliders write these on every step: no signal goes back, no state is recorded.
    QCOMPARE(notify.count(), 0);
    QCOMPARE(history.count(), 0);
    // The one entry is the state recorded when the picture was loaded.
    QCOMPARE(item.history().entries().size(), 1);
}

void TestVeskImage::notifyRules_data()
{
    QTest::addColumn<QString>("property");
    QTest::addColumn<QVariant>("value");
    // Writing twice separates the two kinds: a setter that announces every call gives 2, one that
    // announces changes only gives 1.
    QTest::addColumn<int>("notifications"); // after setting the value twice
    QTest::addColumn<int>("entries");

    // Stored and announced every time, also unchanged; nothing recorded.
    QTest::newRow("recordSize") << "recordSize" << QVariant(QSizeF(10, 20)) << 2 << 1;
    // Item's constructor has already set this to true, so neither write changes anything and both
    // are still announced.
    QTest::newRow("preserveAspectRatio") << "preserveAspectRatio" << QVariant(true) << 2 << 1;
    QTest::newRow("touchable") << "touchable" << QVariant(true) << 2 << 1;
    // Announced and recorded on a change only.
    QTest::newRow("verticalMirror") << "verticalMirror" << QVariant(true) << 1 << 2;
    // The two entries are the loaded picture and the first write; the second write finds the
    // mirror already on and adds none.
    QTest::newRow("horizontalMirror") << "horizontalMirror" << QVariant(true) << 1 << 2;
    // Unlike the mirrors, a new cursor is announced but not recorded, so the history stays at the
    // single entry of the load.
    QTest::newRow("bitmapCursor") << "bitmapCursor" << QVariant(QStringLiteral(":/missing.png")) << 1 << 1;
}

void TestVeskImage::notifyRules()
{
    QFETCH(QString, property);
    QFETCH(QVariant, value);
    QFETCH(int, notifications);
    QFETCH(int, entries);

    Item item;
    item.setSourceImage(halves(QSize(4, 2), Qt::red, Qt::blue));
    const QMetaProperty meta = item.metaObject()->property(item.metaObject()->indexOfProperty(qPrintable(property)));
    // The spy is made after the picture is loaded, so signals from loading are not counted.
    QSignalSpy notify(&item, meta.notifySignal().methodSignature().prepend("2").constData());
    QVERIFY(meta.write(&item, value));
    QVERIFY(meta.write(&item, value));
    QCOMPARE(meta.read(&item), value);
    QCOMPARE(notify.count(), notifications);
    QCOMPARE(item.history().entries().size(), entries);
}

void TestVeskImage::bakeEmptiesTheItem()
{
    Item item;
    // With no picture loaded, bake() returns a null image, which callers can test for.
    QVERIFY(item.bake().isNull());

    item.setSourceImage(halves(QSize(4, 2), Qt::red, Qt::blue));
    item.setVerticalMirror(true);
    // Started after the mirror has made its own history entry, so the count of 1 below belongs to
    // bake() alone.
    QSignalSpy history(&item, &VeskImage::historyChanged);
    QVERIFY(!item.bake().isNull());
    QCOMPARE(history.count(), 1);
    QCOMPARE(item.history().entries().size(), 0);
    QCOMPARE(item.history().images().size(), 0);
    QCOMPARE(item.history().index(), -1);
    QVERIFY(item.picture().isNull());
    QVERIFY(item.sourceImage().isNull());

    // Undo and redo over nothing keep the index at -1, so the next load is the first state.
    item.historyAction(true);
    item.historyAction(false);
    QCOMPARE(item.history().index(), -1);
    item.setSourceImage(halves(QSize(4, 2), Qt::green, Qt::blue));
    QCOMPARE(item.history().index(), 0);
    QCOMPARE(item.history().entries().size(), 1);
    // Toggling the current value guarantees a change whichever way the mirror was left by the
    // earlier bake(); writing a fixed value could be a change of nothing and add no entry.
    item.setHorizontalMirror(!item.horizontalMirror());
    QCOMPARE(item.history().entries().size(), 2);
    // The mirror entry points at the picture already stored by the load, so the image list does
    // not grow.
    QCOMPARE(item.history().images().size(), 1);
}

void TestVeskImage::mirrorsShareOnePicture()
{
    Item item;
    item.setSourceImage(halves(QSize(4, 2), Qt::red, Qt::blue));
    item.setVerticalMirror(true);
    item.setHorizontalMirror(true);
    // Load, vertical mirror and horizontal mirror make three entries with the index on the last,
    // number 2. They share one image because a mirror is stored as a flag and applied later.
    QCOMPARE(item.history().entries().size(), 3);
    QCOMPARE(item.history().images().size(), 1);
    QCOMPARE(item.history().index(), 2);
    QVERIFY(item.isHistoryBack());
    QVERIFY(!item.isHistoryForward());

    // Undoing the horizontal mirror brings the picture back to red on the left (flipped only upside down).
    item.historyAction(true);
    QVERIFY(!item.horizontalMirror());
    QVERIFY(item.verticalMirror());
    QCOMPARE(item.bake().pixelColor(0, 0), QColor(Qt::red));
}

void TestVeskImage::newEntryAfterUndoDropsRedo()
{
    // The item is as large as the picture, so the scale is 1 without margins and the crop frame
    // can be read as picture pixels.
    Item item(QSizeF(4, 2));
    item.setSourceImage(halves(QSize(4, 2), Qt::red, Qt::blue));
    item.crop(QRect(0, 0, 2, 2));
    // A crop makes new pixels, so unlike a mirror it adds an image as well as an entry.
    QCOMPARE(item.history().images().size(), 2);
    QCOMPARE(item.picture().size(), QSize(2, 2));

    item.historyAction(true);
    QCOMPARE(item.picture().size(), QSize(4, 2));
    QVERIFY(item.isHistoryForward());
    // A new entry made after an undo replaces the undone ones: the crop entry goes together with
    // its picture, which nothing refers to any more. What remains is the load and this mirror,
    // both on image 0.
    item.setVerticalMirror(true);
    QCOMPARE(item.history().entries().size(), 2);
    QCOMPARE(item.history().images().size(), 1);
    QVERIFY(!item.isHistoryForward());
    QCOMPARE(item.history().entries().at(1).image, 0);
}

void TestVeskImage::undoAtEitherEndChangesNothing()
{
    Item item;
    item.setSourceImage(halves(QSize(4, 2), Qt::red, Qt::blue));
    item.setHorizontalMirror(true);
    QSignalSpy history(&item, &VeskImage::historyChanged);

    // The argument is true for undo and false for redo. The index already stands on the newest
    // entry, so this redo has nowhere to go and must stay silent.
    item.historyAction(false);
    QCOMPARE(history.count(), 0);
    QCOMPARE(item.history().index(), 1);
    item.historyAction(true);
    QCOMPARE(history.count(), 1);
    // A second undo at index 0 neither moves the index below the loaded picture nor emits again.
    item.historyAction(true);
    QCOMPARE(history.count(), 1);
    QCOMPARE(item.history().index(), 0);
}

void TestVeskImage::undoRestoresOneSlider()
{
    Item item;
    item.setSourceImage(halves(QSize(4, 2), Qt::red, Qt::blue));
    item.setAlpha(0.5);
    item.setHue(0.3);
    // Both sliders were moved before this single release, so they go into one history entry and
    // one undo takes both back.
    item.handleReleased();
    QCOMPARE(item.history().entries().size(), 2);

    QSignalSpy brightness(&item, &VeskImage::brightnessChanged);
    QSignalSpy alpha(&item, &VeskImage::alphaChanged);
    QSignalSpy hue(&item, &VeskImage::hueChanged);
    item.historyAction(true);
    // Both values are restored even though only alpha is announced below.
    QCOMPARE(item.alpha(), 0.0);
    QCOMPARE(item.hue(), 0.0);
    // Only the first parameter that differs, in the order brightness, alpha, saturation, contrast, hue.
    QCOMPARE(brightness.count(), 0);
    QCOMPARE(alpha.count(), 1);
    QCOMPARE(alpha.first().first().toDouble(), 0.0);
    QCOMPARE(hue.count(), 0);
}

void TestVeskImage::sliderReleaseRecordsChanges()
{
    Item item;
    // Without a picture there is no state to record, so a release must not create a first entry.
    item.handleReleased();
    QCOMPARE(item.history().entries().size(), 0);

    item.setSourceImage(halves(QSize(4, 2), Qt::red, Qt::blue));
    item.setContrast(0.4);
    item.setContrast(0.0);
    // The release compares the current parameters with the recorded state: contrast went to 0.4
    // and back to 0.0, so there is nothing to record.
    item.handleReleased();
    QCOMPARE(item.history().entries().size(), 1);
    item.setContrast(0.4);
    item.handleReleased();
    // A repeated release without a move in between finds the same values and adds nothing.
    item.handleReleased();
    QCOMPARE(item.history().entries().size(), 2);
    QCOMPARE(item.history().images().size(), 1);
}

void TestVeskImage::resetOrderAndHistory()
{
    Item item(QSizeF(4, 2));
    const QImage original = halves(QSize(4, 2), Qt::red, Qt::blue);
    item.setSourceImage(original);
    item.crop(QRect(0, 0, 2, 2));
    item.setHorizontalMirror(true);
    // Set without a release, so this change is not in the history; the reset has to clear it all
    // the same.
    item.setSaturation(-1);

    QStringList order;
    // The notify signals in the order the window's sliders expect them.
    connect(&item, &VeskImage::alphaChanged, this, [&order] { order << "alpha"; });
    connect(&item, &VeskImage::verticalMirrorChanged, this, [&order] { order << "verticalMirror"; });
    connect(&item, &VeskImage::horizontalMirrorChanged, this, [&order] { order << "horizontalMirror"; });
    connect(&item, &VeskImage::brightnessChanged, this, [&order] { order << "brightness"; });
    connect(&item, &VeskImage::saturationChanged, this, [&order] { order << "saturation"; });
    connect(&item, &VeskImage::contrastChanged, this, [&order] { order << "contrast"; });
    connect(&item, &VeskImage::hueChanged, this, [&order] { order << "hue"; });
    // Seven signals are expected although only the horizontal mirror and the saturation differ
    // from their defaults, so a reset announces each parameter whether or not it changed.
    item.byDefault();
    QCOMPARE(order, QStringList({"alpha", "verticalMirror", "horizontalMirror", "brightness", "saturation", "contrast",
                                 "hue"}));
    QCOMPARE(item.history().entries().size(), 1);
    QCOMPARE(item.history().images().size(), 1);
    QCOMPARE(item.saturation(), 0.0);
    QVERIFY(!item.horizontalMirror());
    // The uncropped picture comes back, which shows that the reset starts again from the loaded
    // picture and not from the cropped one.
    QCOMPARE(item.bake(), original);
}

void TestVeskImage::crop_data()
{
    QTest::addColumn<QImage>("input");
    QTest::addColumn<QSizeF>("itemSize");
    QTest::addColumn<bool>("horizontalMirror");
    // The frame is in item coordinates, as drawn over the shown picture; the expected size is in
    // picture pixels. In the letterboxed row the scale is 220 / 100 = 2.2, so a width of 110
    // becomes 50.
    QTest::addColumn<QRect>("frame");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QColor>("colour");

    // Its halves meet at x 381. The frame from (300, 150) starts at picture pixel (600, 300),
    // inside the blue half, and the cut leaves 762 - 600 = 162 by 440 - 300 = 140.
    const QImage big = halves(QSize(762, 440), Qt::red, Qt::blue);
    // Scale 2 without margins: (0, 0, 190, 110) -> (0, 0, 380, 220).
    QTest::newRow("762x440 in 381x220") << big << QSizeF(381, 220) << false << QRect(0, 0, 190, 110) << QSize(380, 220)
                                        << QColor(Qt::red);
    // A frame reaching past the picture is cut at its edges.
    QTest::newRow("past the edges") << big << QSizeF(381, 220) << false << QRect(300, 150, 200, 200) << QSize(162, 140)
                                    << QColor(Qt::blue);
    // What the user sees on the left of a mirrored picture is its right half.
    QTest::newRow("mirrored, left half") << halves(QSize(200, 100), Qt::red, Qt::blue) << QSizeF(200, 100) << true
                                         << QRect(0, 0, 100, 100) << QSize(100, 100) << QColor(Qt::blue);
    // 100x100 shown 220x220 from x 80: the frame (80, 0, 110, 220) is the left half.
    QTest::newRow("letterboxed") << halves(QSize(100, 100), Qt::red, Qt::blue) << QSizeF(381, 220) << false
                                 << QRect(80, 0, 110, 220) << QSize(50, 100) << QColor(Qt::red);
}

void TestVeskImage::crop()
{
    QFETCH(QImage, input);
    QFETCH(QSizeF, itemSize);
    QFETCH(bool, horizontalMirror);
    QFETCH(QRect, frame);
    QFETCH(QSize, size);
    QFETCH(QColor, colour);

    Item item(itemSize);
    item.setSourceImage(input);
    // The mirror has to be set before the crop, because the crop uses it to translate the frame
    // into picture columns.
    item.setHorizontalMirror(horizontalMirror);
    item.crop(frame);
    QCOMPARE(item.picture().size(), size);
    // The source size still describes the picture as loaded; only picture() shrinks.
    QCOMPARE(item.sourceSize(), input.size());
    QCOMPARE(item.history().images().size(), 2);
    item.setHorizontalMirror(false);
    const QImage result = item.bake();
    // Opposite corners are read so that a crop reaching across the middle line into the other
    // colour fails at one of them.
    QCOMPARE(result.pixelColor(0, 0), colour);
    QCOMPARE(result.pixelColor(result.width() - 1, result.height() - 1), colour);
}

void TestVeskImage::cropBesideThePictureDoesNothing_data()
{
    QTest::addColumn<QSize>("pictureSize");
    QTest::addColumn<QRect>("frame");

    // 100x400 shown 55x220 from x 163; 400x100 shown 381x95 from y 62 (hand-worked letterboxes).
    QTest::newRow("tall, left margin") << QSize(100, 400) << QRect(0, 0, 150, 220);
    QTest::newRow("tall, right margin") << QSize(100, 400) << QRect(230, 20, 150, 150);
    // The picture covers x 163 to 217, since 163 + 55 = 218 is the first column after it. A frame
    // starting there shares an edge with the picture but no pixel.
    QTest::newRow("tall, touching the right edge only") << QSize(100, 400) << QRect(218, 0, 120, 120);
    QTest::newRow("wide, top margin") << QSize(400, 100) << QRect(100, 0, 200, 60);
    // The picture ends before y 62 + 95 = 157, so a frame from y 160 lies wholly in the lower
    // margin.
    QTest::newRow("wide, bottom margin") << QSize(400, 100) << QRect(0, 160, 381, 60);
}

void TestVeskImage::cropBesideThePictureDoesNothing()
{
    QFETCH(QSize, pictureSize);
    QFETCH(QRect, frame);

    const QImage input = halves(pictureSize, Qt::red, Qt::blue);
    Item item(QSizeF(381, 220));
    item.setSourceImage(input);
    QSignalSpy history(&item, &VeskImage::historyChanged);
    item.crop(frame);
    QCOMPARE(item.picture().size(), pictureSize);
    QCOMPARE(item.history().entries().size(), 1);
    QCOMPARE(history.count(), 0);
    QVERIFY(!item.isHistoryBack());
    QCOMPARE(item.bake(), input.convertToFormat(QImage::Format_ARGB32_Premultiplied));
}

void TestVeskImage::wand_data()
{
    QTest::addColumn<QImage>("input");
    QTest::addColumn<bool>("horizontalMirror");
    QTest::addColumn<QPoint>("click");
    QTest::addColumn<QPoint>("cleared"); // a pixel of the picture that becomes transparent, or (-1, -1)
    QTest::addColumn<QPoint>("kept");    // a pixel that stays opaque

    // 1000x1000 shown 220x220 from x 80: (80, 110) is the picture's pixel (0, 500), its red first column.
    QImage column(QSize(1000, 1000), QImage::Format_ARGB32_Premultiplied);
    column.fill(Qt::white);
    for (int y = 0; y < 1000; ++y)
        column.setPixelColor(0, y, Qt::red);
    // One item pixel spans about 4.5 picture pixels here, so the click has to map to the start of
    // that span, column 0: the neighbour in column 1 is already white.
    QTest::newRow("first column") << column << false << QPoint(80, 110) << QPoint(0, 500) << QPoint(1, 500);
    QTest::newRow("in the margin") << column << false << QPoint(79, 110) << QPoint(-1, -1) << QPoint(0, 500);
    // x 299 is the last shown column, 80 + 219, and falls in the white part. White pixels go, also
    // far from the clicked row, and the red column stays.
    QTest::newRow("last column") << column << false << QPoint(299, 110) << QPoint(999, 0) << QPoint(0, 0);
    QTest::newRow("past the picture") << column << false << QPoint(300, 110) << QPoint(-1, -1) << QPoint(999, 0);
    // Mirrored, the blue half shows on the left: a click there removes blue.
    QTest::newRow("mirrored") << halves(QSize(440, 220), Qt::red, Qt::blue) << true << QPoint(100, 100)
                              << QPoint(439, 0) << QPoint(0, 0);
}

void TestVeskImage::wand()
{
    QFETCH(QImage, input);
    QFETCH(bool, horizontalMirror);
    QFETCH(QPoint, click);
    QFETCH(QPoint, cleared);
    QFETCH(QPoint, kept);

    Item item;
    item.setSourceImage(input);
    item.setHorizontalMirror(horizontalMirror);
    // Counted after the mirror is set, because turning it on records an entry of its own.
    const int entries = item.history().entries().size();
    // A negative x marks a click outside the picture. The expected message must be registered
    // before the call that prints it, and the test fails if it never arrives.
    if (cleared.x() < 0)
        QTest::ignoreMessage(QtDebugMsg, "get out");
    item.removeColor(click);
    if (cleared.x() < 0) {
        QCOMPARE(item.history().entries().size(), entries);
        QCOMPARE(item.picture(), input);
    } else {
        QCOMPARE(item.history().entries().size(), entries + 1);
        QCOMPARE(item.picture().pixelColor(cleared).alpha(), 0);
    }
    QCOMPARE(item.picture().pixelColor(kept).alpha(), 255);
}

void TestVeskImage::paintKeepsAspectInTheMiddle()
{
    Item item;
    item.setSourceImage(halves(QSize(100, 100), Qt::red, Qt::blue));
    QImage canvas(381, 220, QImage::Format_ARGB32_Premultiplied);
    // The canvas starts transparent, so a column that the item leaves unpainted can be told from a
    // painted one by its alpha.
    canvas.fill(Qt::transparent);
    QPainter painter(&canvas);
    item.polishNow();
    item.paint(&painter);
    painter.end();
    // 220x220 from x 80.
    QCOMPARE(canvas.pixelColor(79, 110).alpha(), 0);
    // The picture covers x 80 to 299. Reading two pixels inside each end keeps blended edge pixels
    // out of the exact colour comparison.
    QCOMPARE(canvas.pixelColor(82, 110), QColor(Qt::red));
    QCOMPARE(canvas.pixelColor(297, 110), QColor(Qt::blue));
    QCOMPARE(canvas.pixelColor(300, 110).alpha(), 0);
}

// The moc file is included below because the class with Q_OBJECT is defined in this source file
// and not in a header.
QTEST_MAIN(TestVeskImage)
#include "tst_veskimage.moc"
