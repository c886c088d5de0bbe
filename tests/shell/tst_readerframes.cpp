// Every frame the window draws while the reader turns a page in the program's real editor screen,
// read back as it is drawn, checked against the two spreads of the turn: by button and by hand,
// both ways, the first turn after opening included. The spreads carry one colour per half
// (readercolours.h) on their background picture and a patterned picture layer in the same colours,
// over an underlay in greys, so that every pixel of a frame tells which half of which spread it
// shows.

#include "imagelayer.h"
#include "paintcanvas.h"
#include "readercolours.h"
#include "shellwindow.h"
#include "slidemodel.h"

#include <QOpenGLContext>
#include <QOpenGLFunctions>

#include <algorithm>

namespace {

// The rows of a frame, as drawn, and what the reader was doing when it was drawn.
struct Frame
{
    qint64 nsecs = 0;
    QList<QVector<QRgb>> rows;
    bool shown = false; // the sheet's scene was shown (sync and render run on this thread)
    QImage whole;       // kept for the first frames of a turn, to be looked at
};

// Reads back the rows of every frame the window renders, before the frame is swapped to the screen.
// The window renders on the GUI thread (the shell tests run the basic render loop), so the reader's
// state read here is the state the frame was made from.
class FrameRecorder : public QObject
{
public:
    FrameRecorder(QQuickWindow* window, QList<int> rows, std::function<bool()> shown)
        : window(window), rowsY(std::move(rows)), sheetShown(std::move(shown))
    {
        clock.start();
        connect(
            window, &QQuickWindow::afterRendering, this, [this] { read(); }, Qt::DirectConnection);
    }

    void start(int keepWhole)
    {
        frames.clear();
        wholeLeft = keepWhole;
        recording = true;
    }
    QList<Frame> stop()
    {
        recording = false;
        return std::move(frames);
    }
    qint64 now() const { return clock.nsecsElapsed(); }

private:
    void read()
    {
        if (!recording)
            return;
        QOpenGLFunctions* gl = QOpenGLContext::currentContext()->functions();
        const int width = window->width();
        const int height = window->height();
        Frame frame;
        frame.nsecs = clock.nsecsElapsed();
        frame.shown = sheetShown();
        gl->glPixelStorei(GL_PACK_ALIGNMENT, 4);
        for (int y : rowsY) {
            QVector<QRgb> row(width);
            gl->glReadPixels(0, height - 1 - y, width, 1, GL_RGBA, GL_UNSIGNED_BYTE, row.data());
            for (QRgb& pixel : row) {
                const uchar* rgba = reinterpret_cast<const uchar*>(&pixel);
                pixel = qRgb(rgba[0], rgba[1], rgba[2]);
            }
            frame.rows.append(row);
        }
        if (wholeLeft > 0) {
            --wholeLeft;
            QImage image(width, height, QImage::Format_RGBA8888);
            gl->glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, image.bits());
            frame.whole = image.mirrored();
        }
        frames.append(frame);
    }

    QQuickWindow* window;
    QList<int> rowsY;
    std::function<bool()> sheetShown;
    QElapsedTimer clock;
    bool recording = false;
    int wholeLeft = 0;
    QList<Frame> frames;
};

struct Segment
{
    QString label;
    int from;
    int to;
};

// The runs of one label along a row between two columns, in the order met walking from `from`
// towards `to` (either way), each at least 6 pixels long; greys and blends ("?") are left out.
QList<Segment> segments(const QVector<QRgb>& row, int from, int to)
{
    QList<Segment> list;
    const int step = to >= from ? 1 : -1;
    QString current;
    int start = from;
    int length = 0;
    auto flush = [&](int end) {
        if (length >= 6 && current != QLatin1String("?"))
            list.append({current, start, end});
    };
    for (int x = from; x != to; x += step) {
        const QString label = ReaderColours::classify(QColor(row.at(x)));
        if (label == current) {
            ++length;
            continue;
        }
        flush(x - step);
        current = label;
        start = x;
        length = 1;
    }
    flush(to - step);
    return list;
}

// The halves each reader page shows at a reader position of a book of `spreads` spreads: none on
// the left at the front cover, the back cover (the left half of the covers) alone at the end.
QString leftHalfAt(int page, int spreads)
{
    if (page == 0)
        return QString();
    return QString::fromLatin1(ReaderColours::kHalfName[2 * (page == spreads ? 0 : page)]);
}
QString rightHalfAt(int page, int spreads)
{
    if (page == spreads)
        return QString();
    return QString::fromLatin1(ReaderColours::kHalfName[2 * page + 1]);
}

double median(QVector<double> values)
{
    if (values.isEmpty())
        return 0;
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

} // namespace

class TestReaderFrames : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void everyFrameOfATurn();

private:
    enum class Way
    {
        Button,
        Hand
    };
    void makeBook();
    // Turns from the current page to `to` by button or by hand and checks every frame from the
    // start of the turn until the reader is unlocked again.
    void turn(int to, Way way, const QString& name);
    QString checkFrame(const Frame& frame, int from, int to, bool running) const;

    static constexpr int kSpreads = 3;
    std::unique_ptr<ShellWindow> shell;
    std::unique_ptr<FrameRecorder> recorder;
    QQuickItem* reader = nullptr;
    QRect page;    // the two pages, in window pixels
    int spine = 0; // the spine's column
    QVector<double> allIntervals;
    QTemporaryDir work;
};

void TestReaderFrames::initTestCase()
{
    QVERIFY(work.isValid());
    shell = std::make_unique<ShellWindow>();
    QVERIFY(shell->waitInteractive());
    reader = shell->item(QStringLiteral("reader"));
    QVERIFY(reader);
    makeBook();

    QQuickItem* area = shell->item(QStringLiteral("pageArea"));
    QVERIFY(area);
    page = QRectF(area->mapToScene(QPointF(0, 0)), area->size()).toRect();
    spine = page.x() + page.width() / 2;
    // Rows across the upper, middle and lower page, clear of the buttons below the book.
    const QList<int> rows{page.y() + page.height() / 5, page.center().y(), page.y() + page.height() * 3 / 4};
    recorder = std::make_unique<FrameRecorder>(shell->window, rows,
                                               [this] { return reader->property("sheetShown").toBool(); });
}

void TestReaderFrames::cleanupTestCase()
{
    if (!allIntervals.isEmpty()) {
        const double middle = median(allIntervals);
        qInfo("all turns: %d frame intervals, median %.1f ms, longest %.1f ms (%.2f x the median)",
              int(allIntervals.size()), middle, *std::max_element(allIntervals.begin(), allIntervals.end()),
              *std::max_element(allIntervals.begin(), allIntervals.end()) / std::max(middle, 1e-3));
    }
    recorder.reset();
    shell.reset();
    QVERIFY2(qmlWarnings().isEmpty(), qPrintable(qmlWarnings().join('\n')));
}

void TestReaderFrames::makeBook()
{
    for (int row = 1; row < kSpreads; ++row)
        shell->eval(QStringLiteral("left_menu.addNewSlide()"));
    QCOMPARE(shell->eval("left_menu.slidesCount").toInt(), kSpreads);
    auto* canvas = qobject_cast<PaintCanvas*>(shell->byId(QStringLiteral("paint_canvas")));
    auto* model = qobject_cast<SlideModel*>(shell->eval("left_menu.slideModel").value<QObject*>());
    QVERIFY(canvas && model);
    const QSize size = canvas->size().toSize();

    // The underlay in greys, which tell no half's colour.
    QImage underlay(64, 64, QImage::Format_RGB32);
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x)
            underlay.setPixel(x, y, ((x / 8 + y / 8) % 2) ? qRgb(150, 150, 150) : qRgb(190, 190, 190));
    }
    const QString underlayFile = work.filePath(QStringLiteral("underlay.png"));
    QVERIFY(underlay.save(underlayFile));
    model->setBackgroundUrl(QUrl::fromLocalFile(underlayFile));

    for (int row = 0; row < kSpreads; ++row) {
        shell->eval(QStringLiteral("left_menu.setActiveSlide(%1)").arg(row));
        QTRY_COMPARE(shell->eval("left_menu.activeSlideArrayId").toInt(), row);
        // The background picture: the spread's halves in their colours.
        const QString background = work.filePath(QStringLiteral("background_%1.png").arg(row));
        QVERIFY(ReaderColours::spreadPicture(size, row).save(background));
        canvas->setBackground(QUrl::fromLocalFile(background), -1);
        // A picture layer over most of the spread: the same halves, checkered in two brightnesses.
        QImage picture = ReaderColours::spreadPicture(size, row);
        QPainter painter(&picture);
        painter.setCompositionMode(QPainter::CompositionMode_Multiply);
        for (int y = 0; y < size.height(); y += 40) {
            for (int x = (y / 40) % 2 * 40; x < size.width(); x += 80)
                painter.fillRect(x, y, 40, 40, QColor(180, 180, 180));
        }
        painter.end();
        auto* layer = new ImageLayer(size);
        layer->image() = picture;
        layer->setRect(QRectF(QPointF(0, 0), size));
        layer->finish(false);
        canvas->layers().append(layer);
        canvas->update();
    }
    shell->eval(QStringLiteral("left_menu.setActiveSlide(0)"));
    QTRY_COMPARE(shell->eval("left_menu.activeSlideArrayId").toInt(), 0);
    // The backgrounds were fitted while the busy popup may have shown, which takes no press: a user
    // waits for it to go before pressing play.
    QTRY_VERIFY_WITH_TIMEOUT(!canvas->isDecoding() && !shell->eval("main_window.loading_popup.visible").toBool(),
                             30000);
}

// What is wrong with one frame of a turn from reader position `from` to `to`, or nothing. The sheet's
// faces are the half turned from and the half turned to; on each side of the spine, walking
// outwards, the sheet (either face, as it curls over) comes first, then that side's flat page: the
// half turned to beneath the sheet where it starts, the half turned from where it lands. While the
// turn runs the sheet shows: a frame with neither of its faces is a frame without the sheet.
QString TestReaderFrames::checkFrame(const Frame& frame, int from, int to, bool running) const
{
    const bool forward = to > from;
    const QString startOld = forward ? rightHalfAt(from, kSpreads) : leftHalfAt(from, kSpreads);
    const QString startNew = forward ? rightHalfAt(to, kSpreads) : leftHalfAt(to, kSpreads);
    const QString landOld = forward ? leftHalfAt(from, kSpreads) : rightHalfAt(from, kSpreads);
    const QString landNew = forward ? leftHalfAt(to, kSpreads) : rightHalfAt(to, kSpreads);
    // As far as the sheet may show beyond the pages, lifted towards the camera; clear of the page
    // panel's tab at the window's left edge.
    const int outerLeft = qMax(0, page.left() - 300) - 1;
    const int outerRight = qMin(frame.rows.first().size(), page.right() + 300);
    bool sheetSeen = false;
    for (int r = 0; r < frame.rows.size(); ++r) {
        const QVector<QRgb>& row = frame.rows.at(r);
        // Outwards from the spine on each side.
        const QList<Segment> rightSide = segments(row, spine + 3, outerRight);
        const QList<Segment> leftSide = segments(row, spine - 3, outerLeft);
        const QList<Segment>& startSide = forward ? rightSide : leftSide;
        const QList<Segment>& landSide = forward ? leftSide : rightSide;
        // The sheet is joined to the spine: walking outwards, its faces come first, then the flat
        // page of that side.
        auto check = [&](const QList<Segment>& side, const QString& flat, const char* which) -> QString {
            bool flatMet = false;
            for (const Segment& s : side) {
                if (s.label == QLatin1String("white") || s.label == QLatin1String("black"))
                    continue;
                if (!flat.isEmpty() && s.label == flat) {
                    flatMet = true;
                    continue;
                }
                if ((!startOld.isEmpty() && s.label == startOld) || (!landNew.isEmpty() && s.label == landNew)) {
                    sheetSeen = true;
                    if (flatMet)
                        return QStringLiteral("row %1, %2 side: the sheet's %3 at x %4..%5 beyond the page %6")
                            .arg(r)
                            .arg(QLatin1String(which), s.label)
                            .arg(s.from)
                            .arg(s.to)
                            .arg(flat);
                    continue;
                }
                return QStringLiteral(
                           "row %1, %2 side: %3 at x %4..%5, a half of neither face (sheet %6 | %7, page %8)")
                    .arg(r)
                    .arg(QLatin1String(which), s.label)
                    .arg(s.from)
                    .arg(s.to)
                    .arg(startOld.isEmpty() ? QStringLiteral("-") : startOld,
                         landNew.isEmpty() ? QStringLiteral("-") : landNew,
                         flat.isEmpty() ? QStringLiteral("-") : flat);
            }
            return QString();
        };
        QString fault = check(startSide, startNew, "start");
        if (fault.isEmpty())
            fault = check(landSide, landOld, "landing");
        if (!fault.isEmpty())
            return fault;
    }
    if (running && !sheetSeen)
        return QStringLiteral("no sheet: neither %1 nor %2 shows").arg(startOld, landNew);
    return QString();
}

void TestReaderFrames::turn(int to, Way way, const QString& name)
{
    const int from = reader->property("currentPage").toInt();
    const bool forward = to > from;
    bool landed = false;
    qint64 landedAt = 0;

    recorder->start(4);
    const qint64 startedAt = recorder->now();
    if (way == Way::Button) {
        QQuickItem* button =
            shell->item(forward ? QStringLiteral("readerNaviForward") : QStringLiteral("readerNaviBack"));
        QVERIFY(button && button->isEnabled());
        shell->click(ShellWindow::scenePoint(button));
    } else {
        // Held on the page being turned, near its outer edge on the middle row, and drawn across the spine.
        const int y = page.center().y();
        const QPoint press = forward ? QPoint(page.right() - 60, y) : QPoint(page.left() + 60, y);
        const QPoint release = forward ? QPoint(page.left() + 60, y) : QPoint(page.right() - 60, y);
        QTest::mousePress(shell->window, Qt::LeftButton, Qt::NoModifier, press);
        QTRY_VERIFY(reader->property("isLock").toBool());
        for (int i = 1; i <= 24; ++i)
            QTest::mouseMove(shell->window, press + (release - press) * i / 24, 15);
        QTest::mouseRelease(shell->window, Qt::LeftButton, Qt::NoModifier, release);
    }
    QTRY_VERIFY(reader->property("isLock").toBool());
    QTRY_VERIFY_WITH_TIMEOUT(!reader->property("sheetMoving").toBool() && reader->property("sheetShown").toBool(),
                             10000);
    landed = true;
    landedAt = recorder->now();
    QTRY_VERIFY_WITH_TIMEOUT(!reader->property("isLock").toBool(), 10000);
    // Two frames more, which show the book at rest.
    QTest::qWait(100);
    const QList<Frame> frames = recorder->stop();
    QCOMPARE(reader->property("currentPage").toInt(), to);
    QVERIFY(landed);

    QVERIFY2(frames.size() > 5, qPrintable(QString::number(frames.size())));
    int firstShown = -1;
    int lastRunning = -1;
    for (int i = 0; i < frames.size(); ++i) {
        if (frames.at(i).shown && firstShown < 0)
            firstShown = i;
        if (frames.at(i).nsecs <= landedAt)
            lastRunning = i;
    }
    QVERIFY2(firstShown >= 0, "the sheet never showed");
    QStringList faults;
    for (int i = 0; i < frames.size(); ++i) {
        const Frame& frame = frames.at(i);
        const QString fault = checkFrame(frame, from, to, frame.nsecs >= startedAt && i <= lastRunning);
        if (!frame.whole.isNull())
            frame.whole.save(grabPath(QStringLiteral("readerframes_%1_frame%2.png").arg(name).arg(i)));
        if (!fault.isEmpty())
            faults << QStringLiteral("frame %1 of %2 (%3 ms, sheet %4): %5")
                          .arg(i)
                          .arg(frames.size())
                          .arg(double(frame.nsecs - startedAt) / 1e6, 0, 'f', 1)
                          .arg(frame.shown ? QStringLiteral("shown") : QStringLiteral("not shown"), fault);
    }
    QVERIFY2(faults.isEmpty(), qPrintable(name + QStringLiteral(":\n") + faults.join(QLatin1Char('\n'))));

    // The frame times while the sheet moves, from its first frame to the landing.
    QVector<double> intervals;
    for (int i = firstShown + 1; i <= lastRunning + 1 && i < frames.size(); ++i)
        intervals.append(double(frames.at(i).nsecs - frames.at(i - 1).nsecs) / 1e6);
    allIntervals += intervals;
    const double middle = median(intervals);
    const double longest = intervals.isEmpty() ? 0 : *std::max_element(intervals.begin(), intervals.end());
    qInfo("%s: %d frames, the sheet shown %.1f ms after the start; while it moves: median %.1f ms, longest %.1f ms "
          "(%.2f x)",
          qPrintable(name), int(frames.size()), double(frames.at(firstShown).nsecs - startedAt) / 1e6, middle, longest,
          longest / std::max(middle, 1e-3));
}

// Five turns each way: forward to the back cover and back to the front cover, then forward and back
// once more, by button and by hand in turn; the first turn is the first after the reader opens.
void TestReaderFrames::everyFrameOfATurn()
{
    shell->click(ShellWindow::scenePoint(shell->item(QStringLiteral("readModeBtn"))));
    QTRY_VERIFY_WITH_TIMEOUT(reader->isVisible() && reader->opacity() == 1, 30000);
    QTRY_VERIFY_WITH_TIMEOUT(!shell->eval("main_window.loading_popup.visible").toBool(), 30000);
    QCOMPARE(reader->property("currentPage").toInt(), 0);

    const struct
    {
        int to;
        Way way;
        const char* name;
    } turns[] = {{1, Way::Button, "first_after_opening"},   {2, Way::Hand, "forward_by_hand_1"},
                 {3, Way::Button, "forward_to_back_cover"}, {2, Way::Hand, "back_by_hand_2"},
                 {1, Way::Button, "back_by_button_1"},      {0, Way::Hand, "back_to_front_cover_by_hand"},
                 {1, Way::Hand, "forward_by_hand_0"},       {2, Way::Button, "forward_by_button_1"},
                 {1, Way::Button, "back_by_button_2"},      {0, Way::Button, "back_to_front_cover"}};
    for (const auto& t : turns) {
        turn(t.to, t.way, QString::fromLatin1(t.name));
        if (QTest::currentTestFailed())
            return;
    }

    // Closed and opened again: the first turn after opening, by hand.
    shell->click(ShellWindow::scenePoint(shell->item(QStringLiteral("readerEditorButton"))));
    QTRY_VERIFY(!reader->isVisible());
    shell->click(ShellWindow::scenePoint(shell->item(QStringLiteral("readModeBtn"))));
    QTRY_VERIFY(reader->isVisible() && reader->opacity() == 1);
    QTRY_VERIFY(!shell->eval("main_window.loading_popup.visible").toBool());
    turn(1, Way::Hand, QStringLiteral("first_after_reopening_by_hand"));
}

int main(int argc, char** argv)
{
    return runShellTest<TestReaderFrames>(argc, argv);
}

#include "tst_readerframes.moc"
