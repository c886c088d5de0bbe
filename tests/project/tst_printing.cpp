// Booklet sheets, the book PDF, the landscape PDF and the pictures, written to real files and read
// back with pdfinfo and pdftoppm. Every spread gets a background whose two halves are distinct solid
// colours, so a probe tells which half of which spread landed where.

#include "bookfixture.h"
#include "sheetlayout.h"

#include <QApplication>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <cmath>

using namespace BookFixture;

using Sheets = QList<QPair<int, int>>;
Q_DECLARE_METATYPE(Sheets)

namespace {

const QSize kCanvas(400, 300);
const QColor kWhite(255, 255, 255);

// Half colours: spread i's left half has hue 60·i, its right half hue 60·i + 30.
QColor halfColour(int spread, bool leftHalf)
{
    return QColor::fromHsv((60 * spread + (leftHalf ? 0 : 30)) % 360, 255, 255);
}

bool near(QColor a, QColor b, int tolerance = 40)
{
    return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance &&
           qAbs(a.blue() - b.blue()) <= tolerance;
}

QImage solid(QSize size, QColor colour)
{
    QImage picture(size, QImage::Format_ARGB32_Premultiplied);
    picture.fill(colour);
    return picture;
}

struct PdfPage
{
    QImage picture;
    bool landscape = false;
};

// pdfinfo's page count.
int pageCount(const QString& pdf)
{
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {pdf});
    info.waitForFinished(30000);
    for (const QString& line : QString::fromUtf8(info.readAllStandardOutput()).split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String("Pages:")))
            return line.mid(6).trimmed().toInt();
    }
    return -1;
}

// Whether every page is wider than high, from pdfinfo's page sizes.
QList<bool> pageLandscape(const QString& pdf)
{
    QProcess info;
    info.start(QStringLiteral("pdfinfo"),
               {QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("9999"), pdf});
    info.waitForFinished(30000);
    QList<bool> result;
    const QRegularExpression size(QStringLiteral("^Page\\s+\\d+ size:\\s+([\\d.]+) x ([\\d.]+)"));
    for (const QString& line : QString::fromUtf8(info.readAllStandardOutput()).split(QLatin1Char('\n'))) {
        const QRegularExpressionMatch match = size.match(line);
        if (match.hasMatch())
            result.append(match.captured(1).toDouble() > match.captured(2).toDouble());
    }
    return result;
}

// One page rendered by pdftoppm at a low resolution.
QImage renderPage(const QString& pdf, int page, int dpi = 30)
{
    QTemporaryDir out;
    const QString prefix = out.path() + QStringLiteral("/page");
    QProcess run;
    run.start(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-f"),
                                           QString::number(page), QStringLiteral("-l"), QString::number(page),
                                           QStringLiteral("-singlefile"), QStringLiteral("-png"), pdf, prefix});
    run.waitForFinished(60000);
    return QImage(prefix + QStringLiteral(".png"));
}

// The colour at a point given in fractions of the page.
QColor probe(const QImage& page, double fx, double fy)
{
    return page.pixelColor(qBound(0, int(fx * page.width()), page.width() - 1),
                           qBound(0, int(fy * page.height()), page.height() - 1));
}

// The first and last columns of the row that are not white: where the spread lies on the page.
QPair<int, int> spreadColumns(const QImage& page, int row)
{
    int first = 0;
    while (first < page.width() && near(page.pixelColor(first, row), kWhite, 10))
        ++first;
    int last = page.width() - 1;
    while (last > 0 && near(page.pixelColor(last, row), kWhite, 10))
        --last;
    return {first, last};
}

// Pixels inside `area` (in pixels of `page`) that are none of the colours given: marks and numbers.
int foreignPixels(const QImage& page, const QRect& area, const QList<QColor>& allowed)
{
    int foreign = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = page.pixelColor(x, y);
            if (std::none_of(allowed.begin(), allowed.end(), [&](QColor a) { return near(c, a, 60); }))
                ++foreign;
        }
    }
    return foreign;
}

QString describe(QColor c)
{
    return c.name();
}

// The solid backgrounds of the spine checks: dark, so that paper showing through stands out.
QColor spineColour(int spread)
{
    return spread == 0 ? QColor(0, 0, 128) : QColor(128, 0, 0);
}

// How far `c` lies from the nearest colour mixed of `a` and `b` (a + t·(b − a), 0 ≤ t ≤ 1), per channel
// at most: a pixel where the two halves meet may mix them, but not with the paper.
int distanceFromMix(QColor c, QColor a, QColor b)
{
    const double d[3] = {double(b.red() - a.red()), double(b.green() - a.green()), double(b.blue() - a.blue())};
    const double p[3] = {double(c.red() - a.red()), double(c.green() - a.green()), double(c.blue() - a.blue())};
    const double length = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
    const double t = length > 0 ? qBound(0.0, (p[0] * d[0] + p[1] * d[1] + p[2] * d[2]) / length, 1.0) : 0.0;
    double worst = 0;
    for (int i = 0; i < 3; ++i)
        worst = qMax(worst, qAbs(p[i] - t * d[i]));
    return int(worst + 0.5);
}

// The worst pixel of the columns `from` to `to` over the rows `top` to `bottom`, by distanceFromMix.
QPair<QPoint, int> worstMix(const QImage& page, int from, int to, int top, int bottom, QColor a, QColor b)
{
    QPair<QPoint, int> worst{QPoint(), -1};
    for (int y = top; y <= bottom; ++y) {
        for (int x = from; x <= to; ++x) {
            const int distance = distanceFromMix(page.pixelColor(x, y), a, b);
            if (distance > worst.second)
                worst = {QPoint(x, y), distance};
        }
    }
    return worst;
}

// The picture laid across the spine: one colour, or a photograph-like picture whose colours change
// smoothly in both directions (a few steps a pixel at most); the second spread's in other colours.
QImage spinePicture(QSize size, bool photo, int spread)
{
    QImage picture(size, QImage::Format_ARGB32_Premultiplied);
    if (!photo) {
        picture.fill(spread == 0 ? QColor(230, 150, 20) : QColor(40, 200, 90));
        return picture;
    }
    for (int y = 0; y < size.height(); ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            const double u = double(x) / size.width();
            const double v = double(y) / size.height();
            const int r = int(150 + 80 * std::sin(6.0 * u + 2.0 * v + spread));
            const int g = int(130 + 70 * std::cos(4.0 * v - 3.0 * u));
            const int b = int(spread == 0 ? 60 + 40 * u : 160 - 50 * v);
            line[x] = qRgb(r, g, b);
        }
    }
    return picture;
}

} // namespace

class TestPrinting : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir dir;

    // A background file for spread `spread`: left half one colour, right half another.
    QUrl backgroundFor(int spread)
    {
        QImage picture(kCanvas, QImage::Format_RGB32);
        QPainter painter(&picture);
        painter.fillRect(QRect(0, 0, kCanvas.width() / 2, kCanvas.height()), halfColour(spread, true));
        painter.fillRect(QRect(kCanvas.width() / 2, 0, kCanvas.width() / 2, kCanvas.height()),
                         halfColour(spread, false));
        painter.end();
        const QString path = dir.path() + QStringLiteral("/background_%1.png").arg(spread);
        picture.save(path);
        return QUrl::fromLocalFile(path);
    }

    // A book of `spreads` spreads, each with its two-colour background, spread `active` on the canvas.
    void makeBook(Book& book, int spreads, int active = 0)
    {
        book.grow(spreads);
        for (int row = 0; row < spreads; ++row) {
            book.activate(row);
            emit book.canvas.backgroundImageSet(backgroundFor(row), -1);
        }
        book.activate(active);
    }

    QString pdfPath(const QString& name) { return dir.path() + QLatin1Char('/') + name; }

    // printSheets on a PDF printer, as printSlides runs it after the dialog.
    bool printSheetsTo(Book& book, const QString& pdf, const Sheets& sheets)
    {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        printer.setPageOrientation(QPageLayout::Landscape);
        QPainter painter;
        if (!painter.begin(&printer))
            return false;
        return book.model.printSheets(printer, painter, sheets);
    }

private slots:
    void initTestCase() { QVERIFY(dir.isValid()); }

    void sheetOrder_data()
    {
        QTest::addColumn<int>("spreads");
        QTest::addColumn<Sheets>("expected");
        QTest::newRow("1 spread") << 1 << Sheets{{0, 0}};
        QTest::newRow("2 spreads") << 2 << Sheets{{0, 0}, {1, 1}};
        QTest::newRow("3 spreads") << 3 << Sheets{{0, 0}, {-1, 1}, {1, -1}, {2, 2}};
        QTest::newRow("4 spreads") << 4 << Sheets{{0, 0}, {3, 1}, {1, 3}, {2, 2}};
        QTest::newRow("5 spreads") << 5 << Sheets{{0, 0}, {-1, 1}, {4, 2}, {1, -1}, {2, 4}, {3, 3}};
        QTest::newRow("6 spreads") << 6 << Sheets{{0, 0}, {5, 1}, {4, 2}, {1, 5}, {2, 4}, {3, 3}};
    }
    void sheetOrder()
    {
        QFETCH(int, spreads);
        QFETCH(Sheets, expected);
        QCOMPARE(SheetLayout::bookletSheets(spreads), expected);
    }

    void printDialogRange_data()
    {
        QTest::addColumn<int>("spreads");
        QTest::addColumn<int>("last");
        QTest::newRow("5 spreads") << 5 << 6;
        QTest::newRow("4 spreads") << 4 << 4;
        QTest::newRow("1 spread") << 1 << 2;
    }
    void printDialogRange()
    {
        QFETCH(int, spreads);
        QFETCH(int, last);
        QPrinter printer(QPrinter::HighResolution);
        QPrintDialog dialog(&printer);
        SheetLayout::setUpPrintDialog(dialog, spreads);
        QCOMPARE(dialog.minPage(), 1);
        QCOMPARE(dialog.maxPage(), last);
        QCOMPARE(dialog.fromPage(), 1);
        QCOMPARE(dialog.toPage(), last);
        QVERIFY(!dialog.testOption(QAbstractPrintDialog::PrintCurrentPage));
        QVERIFY(!dialog.testOption(QAbstractPrintDialog::PrintPageRange));
        QVERIFY(!dialog.testOption(QAbstractPrintDialog::PrintSelection));
        QCOMPARE(dialog.printRange(), QAbstractPrintDialog::AllPages);
    }

    // printSlides runs the dialog it set up; cancelling it prints and reports nothing.
    void printDialogCancelled()
    {
        Book book(kCanvas);
        makeBook(book, 5);
        QSignalSpy finished(&book.model, &SlideModel::exportFinished);
        QSignalSpy errored(&book.model, &SlideModel::errored);
        int shownMax = -1;
        bool shownPageRange = true;
        QTimer::singleShot(200, [&]() {
            auto* dialog = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            shownMax = dialog->maxPage();
            shownPageRange = dialog->testOption(QAbstractPrintDialog::PrintPageRange);
            dialog->reject();
        });
        emit book.canvas.startPrintSlides();
        QCOMPARE(shownMax, 6);
        QVERIFY(!shownPageRange);
        QCOMPARE(finished.size(), 0);
        QCOMPARE(errored.size(), 0);
    }

    // Every sheet side is one landscape page; each half shows its spread's half, or white for -1.
    void sheetPages_data()
    {
        QTest::addColumn<int>("spreads");
        QTest::addColumn<Sheets>("sheets");
        QTest::newRow("3 spreads") << 3 << Sheets{{0, 0}, {-1, 1}, {1, -1}, {2, 2}};
        QTest::newRow("4 spreads") << 4 << Sheets{{0, 0}, {3, 1}, {1, 3}, {2, 2}};
        QTest::newRow("5 spreads") << 5 << Sheets{{0, 0}, {-1, 1}, {4, 2}, {1, -1}, {2, 4}, {3, 3}};
    }
    void sheetPages()
    {
        QFETCH(int, spreads);
        QFETCH(Sheets, sheets);
        Book book(kCanvas);
        makeBook(book, spreads);
        const QString pdf = pdfPath(QStringLiteral("sheets_%1.pdf").arg(spreads));
        QVERIFY(printSheetsTo(book, pdf, SheetLayout::bookletSheets(spreads)));
        QCOMPARE(pageCount(pdf), sheets.size());
        QCOMPARE(pageLandscape(pdf), QList<bool>(QVector<bool>(sheets.size(), true).toList()));
        for (int page = 0; page < sheets.size(); ++page) {
            const QImage picture = renderPage(pdf, page + 1);
            // A 4:3 spread fitted into a landscape A4 or Letter page: its halves' middles lie within
            // 0.15 of the page width either side of the page's middle.
            const QColor left = probe(picture, 0.35, 0.5);
            const QColor right = probe(picture, 0.65, 0.5);
            const int a = sheets.at(page).first;
            const int b = sheets.at(page).second;
            const QColor wantLeft = a == -1 ? kWhite : halfColour(a, true);
            const QColor wantRight = b == -1 ? kWhite : halfColour(b, false);
            QVERIFY2(
                near(left, wantLeft),
                qPrintable(
                    QStringLiteral("page %1 left %2 want %3").arg(page + 1).arg(describe(left), describe(wantLeft))));
            QVERIFY2(near(right, wantRight), qPrintable(QStringLiteral("page %1 right %2 want %3")
                                                            .arg(page + 1)
                                                            .arg(describe(right), describe(wantRight))));
            // Beside the spread the paper stays white; a sheet with both halves is centred on the page.
            QVERIFY(near(probe(picture, 0.02, 0.5), kWhite));
            QVERIFY(near(probe(picture, 0.98, 0.5), kWhite));
            if (a != -1 && b != -1) {
                const auto [first, last] = spreadColumns(picture, picture.height() / 2);
                QVERIFY2(qAbs(first - (picture.width() - 1 - last)) <= 2,
                         qPrintable(QStringLiteral("page %1 spread at %2..%3 of %4")
                                        .arg(page + 1)
                                        .arg(first)
                                        .arg(last)
                                        .arg(picture.width())));
            }
        }
    }

    // Layers over the background: the active spread's unsaved layer, a layer on another spread, and a
    // layer that hangs over the spread's right edge, which must stay inside the sheet's spread.
    void sheetLayers()
    {
        Book book(kCanvas);
        makeBook(book, 2, 1);
        const QColor blue(0, 0, 255);
        const QColor black(0, 0, 0);
        // Spread 1, on the canvas and never put back into the book: a blue square in the right half
        // and a black layer from 3/4 of the width to 1.5 widths, over the right edge.
        book.canvas.layers().append(
            placed(new ImageLayer(QImage()), QRectF(260, 110, 80, 80), solid(QSize(80, 80), blue)));
        book.canvas.layers().append(
            placed(new ImageLayer(QImage()), QRectF(300, 0, 300, 40), solid(QSize(300, 40), black)));
        const QString pdf = pdfPath(QStringLiteral("sheets_layers.pdf"));
        QVERIFY(printSheetsTo(book, pdf, {{1, 1}}));
        const QImage page = renderPage(pdf, 1, 60);
        page.save(dir.path() + QStringLiteral("/sheets_layers.png"));
        // Find the spread on the page: the run of non-white pixels along the middle row.
        const int row = page.height() / 2;
        const auto [first, last] = spreadColumns(page, row);
        QVERIFY(last > first);
        const double spreadWidth = last - first + 1;
        const double scale = spreadWidth / kCanvas.width();
        const int top = int(row - 150 * scale);
        // The blue square's middle: canvas (300, 150).
        QVERIFY2(near(page.pixelColor(int(first + 300 * scale), row), blue),
                 qPrintable(describe(page.pixelColor(int(first + 300 * scale), row))));
        // The black band inside the spread (canvas x 350, y 20) prints; beyond its right edge the
        // paper is white.
        QVERIFY(near(page.pixelColor(int(first + 350 * scale), int(top + 20 * scale)), black));
        const QColor outside = page.pixelColor(qMin(page.width() - 1, int(first + 430 * scale)), int(top + 20 * scale));
        QVERIFY2(near(outside, kWhite), qPrintable(describe(outside)));
    }

    // A book of two spreads with solid dark backgrounds, spread i in spineColour(i), no page numbers.
    void makeSolidBook(Book& book)
    {
        book.grow(2);
        for (int row = 0; row < 2; ++row) {
            book.activate(row);
            const QString path = dir.path() + QStringLiteral("/solid_%1_%2.png").arg(book.canvas.width()).arg(row);
            QVERIFY(solid(book.canvas.size().toSize(), spineColour(row)).save(path));
            emit book.canvas.backgroundImageSet(QUrl::fromLocalFile(path), -1);
        }
        book.canvas.setNumberingDisplay(false);
    }

    // Where the two halves of a sheet meet: the columns either side of the spine carry the halves' own
    // colours, or a mix of the two, never a line lighter than both. Dark backgrounds, so that paper
    // showing through stands out; canvas sizes and resolutions at which the halves' smoothed edges
    // share one pixel column.
    void sheetSpine_data()
    {
        QTest::addColumn<QSize>("canvas");
        QTest::addColumn<int>("dpi");
        QTest::addColumn<int>("right");
        QTest::newRow("one spread, 150 dpi") << QSize(1281, 721) << 150 << 0;
        QTest::newRow("two spreads, 150 dpi") << QSize(1281, 721) << 150 << 1;
        QTest::newRow("one spread, 100 dpi") << QSize(1366, 700) << 100 << 0;
        QTest::newRow("two spreads, 100 dpi") << QSize(400, 300) << 100 << 1;
    }
    void sheetSpine()
    {
        QFETCH(QSize, canvas);
        QFETCH(int, dpi);
        QFETCH(int, right);
        Book book(canvas);
        makeSolidBook(book);
        const QString pdf = pdfPath(QStringLiteral("sheet_spine_%1_%2.pdf").arg(dpi).arg(right));
        QVERIFY(printSheetsTo(book, pdf, {{0, right}}));
        const QImage page = renderPage(pdf, 1, dpi);
        const int row = page.height() / 2;
        const auto [first, last] = spreadColumns(page, row);
        const int spine = (first + last + 1) / 2;
        const int halfHeight = int(0.4 * (last - first + 1) * canvas.height() / canvas.width());
        const QColor a = spineColour(0);
        const QColor b = spineColour(right);
        const auto [where, distance] = worstMix(page, spine - 4, spine + 4, row - halfHeight, row + halfHeight, a, b);
        QVERIFY2(distance <= 6, qPrintable(QStringLiteral("%1 at %2,%3 (spine %4), halves %5 | %6")
                                               .arg(describe(page.pixelColor(where)))
                                               .arg(where.x())
                                               .arg(where.y())
                                               .arg(spine)
                                               .arg(describe(a), describe(b))));
        QVERIFY(near(page.pixelColor(spine - 6, row), a, 6));
        QVERIFY(near(page.pixelColor(spine + 6, row), b, 6));
    }

    // The book PDF the same way: every page fills its paper, so the spine side of each page (the right
    // edge of a left page, the left edge of a right page) carries the page's own colour.
    void bookPdfSpine_data()
    {
        QTest::addColumn<QSize>("canvas");
        QTest::addColumn<int>("dpi");
        QTest::newRow("150 dpi") << QSize(1281, 721) << 150;
        QTest::newRow("100 dpi") << QSize(400, 300) << 100;
    }
    void bookPdfSpine()
    {
        QFETCH(QSize, canvas);
        QFETCH(int, dpi);
        Book book(canvas);
        makeSolidBook(book);
        const QString pdf = pdfPath(QStringLiteral("book_spine_%1.pdf").arg(dpi));
        book.model.printPdfAsBook(QUrl::fromLocalFile(pdf));
        QCOMPARE(pageCount(pdf), 4);
        // Page, spread, spine on the right edge.
        const QList<std::tuple<int, int, bool>> pages{{1, 0, false}, {2, 1, true}, {3, 1, false}, {4, 0, true}};
        for (const auto& [number, spread, spineRight] : pages) {
            const QImage page = renderPage(pdf, number, dpi);
            const int from = spineRight ? page.width() - 4 : 0;
            const auto [where, distance] = worstMix(page, from, from + 3, int(0.1 * page.height()),
                                                    int(0.7 * page.height()), spineColour(spread), spineColour(spread));
            QVERIFY2(distance <= 6, qPrintable(QStringLiteral("page %1: %2 at %3,%4")
                                                   .arg(number)
                                                   .arg(describe(page.pixelColor(where)))
                                                   .arg(where.x())
                                                   .arg(where.y())));
        }
    }

    // A picture across the spine, printed through a canvas of the editor's size (1148 x 811 on a
    // 1920-pixel screen), at its parent's origin and away from it: the columns either side of the
    // spine carry the picture's own colours (a mix of the two pictures where two spreads meet),
    // never the dark page beneath the picture nor the paper. A single colour, and a photograph-like
    // picture that changes smoothly across the spine; the sheet of one spread, and the sheet where
    // two spreads' pictures meet.
    void pictureSpine_data()
    {
        QTest::addColumn<QPointF>("canvasAt");
        QTest::addColumn<bool>("photo");
        QTest::addColumn<int>("right");
        QTest::addColumn<int>("dpi");
        for (int dpi : {100, 150, 300}) {
            for (const QPointF at : {QPointF(0, 0), QPointF(386, 134.5)}) {
                const QString where = at.isNull() ? QStringLiteral("at origin") : QStringLiteral("moved");
                QTest::addRow("one colour, one spread, %s, %d dpi", qPrintable(where), dpi) << at << false << 0 << dpi;
                QTest::addRow("photo, one spread, %s, %d dpi", qPrintable(where), dpi) << at << true << 0 << dpi;
                QTest::addRow("one colour, two spreads, %s, %d dpi", qPrintable(where), dpi) << at << false << 1 << dpi;
                QTest::addRow("photo, two spreads, %s, %d dpi", qPrintable(where), dpi) << at << true << 1 << dpi;
            }
        }
    }
    void pictureSpine()
    {
        QFETCH(QPointF, canvasAt);
        QFETCH(bool, photo);
        QFETCH(int, right);
        QFETCH(int, dpi);
        const QSize size(1148, 811);
        Book book(size);
        book.canvas.setPosition(canvasAt);
        book.grow(2);
        const QRectF across(size.width() / 4, size.height() / 4, size.width() / 2, size.height() / 2);
        for (int row = 0; row < 2; ++row) {
            book.activate(row);
            const QString path = dir.path() + QStringLiteral("/dark_%1.png").arg(row);
            QVERIFY(solid(size, QColor(0, 0, 90)).save(path));
            emit book.canvas.backgroundImageSet(QUrl::fromLocalFile(path), -1);
            book.fill(row,
                      {placed(new ImageLayer(QImage()), across, spinePicture(across.size().toSize(), photo, row))});
        }
        book.canvas.setNumberingDisplay(false);
        book.activate(0);
        const QString tag = QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('_'));
        const QString pdf = pdfPath(QStringLiteral("picture_spine_%1.pdf").arg(tag));
        QVERIFY(printSheetsTo(book, pdf, {{0, right}}));
        const QImage page = renderPage(pdf, 1, dpi);
        page.save(dir.path() + QStringLiteral("/picture_spine_%1.png").arg(tag));

        // The spread's edges on the middle row (the dark page); the picture's rows around it.
        const int row = page.height() / 2;
        const auto [first, last] = spreadColumns(page, row);
        QVERIFY(last - first > page.width() / 3);
        // The whole spread is printed, whatever the canvas's place in its parent: as wide against
        // its height, at the spine, as the canvas.
        const int spineGuess = (first + last + 1) / 2;
        int top = 0;
        while (top < page.height() && near(page.pixelColor(spineGuess, top), kWhite, 10))
            ++top;
        int bottom = page.height() - 1;
        while (bottom > 0 && near(page.pixelColor(spineGuess, bottom), kWhite, 10))
            --bottom;
        const double printedAspect = double(last - first + 1) / (bottom - top + 1);
        QVERIFY2(qAbs(printedAspect / (double(size.width()) / size.height()) - 1) < 0.02,
                 qPrintable(QStringLiteral("%1..%2 x %3..%4").arg(first).arg(last).arg(top).arg(bottom)));
        const double scale = double(last - first + 1) / size.width();
        const int spine = int(first + 0.5 * size.width() * scale + 0.5);
        const int halfHeight = int(0.2 * size.height() * scale);
        int worst = -1;
        QPoint worstAt;
        for (int y = row - halfHeight; y <= row + halfHeight; ++y) {
            // Three columns either side of the spine's edge lie within the picture's two halves.
            const QColor a = page.pixelColor(spine - 4, y);
            const QColor b = page.pixelColor(spine + 4, y);
            for (int x = spine - 3; x <= spine + 3; ++x) {
                const int distance = distanceFromMix(page.pixelColor(x, y), a, b);
                if (distance > worst) {
                    worst = distance;
                    worstAt = QPoint(x, y);
                }
            }
        }
        QVERIFY2(worst <= 8, qPrintable(QStringLiteral("%1 at %2,%3 (spine %4) between %5 and %6")
                                            .arg(describe(page.pixelColor(worstAt)))
                                            .arg(worstAt.x())
                                            .arg(worstAt.y())
                                            .arg(spine)
                                            .arg(describe(page.pixelColor(spine - 4, worstAt.y())),
                                                 describe(page.pixelColor(spine + 4, worstAt.y())))));
        // Not the page: the picture's colours either side.
        const QColor dark(0, 0, 90);
        QVERIFY(!near(page.pixelColor(spine - 4, row), dark, 30));
        QVERIFY(!near(page.pixelColor(spine + 4, row), dark, 30));
    }

    // The bottom strip of an inner sheet: page numbers in grey and white only when numbering is on.
    void sheetNumbers_data()
    {
        QTest::addColumn<bool>("numbering");
        QTest::newRow("numbering on") << true;
        QTest::newRow("numbering off") << false;
    }
    void sheetNumbers()
    {
        QFETCH(bool, numbering);
        Book book(kCanvas);
        makeBook(book, 2);
        book.canvas.setNumberingDisplay(numbering);
        const QString pdf = pdfPath(QStringLiteral("sheets_numbers_%1.pdf").arg(numbering));
        QVERIFY(printSheetsTo(book, pdf, {{1, 1}}));
        const QImage page = renderPage(pdf, 1, 100);
        // The spread spans the middle rows; its bottom strip is the lowest 8 % of its height. Count
        // pixels there that are neither half's colour (the numbers' grey fill and white outline).
        const int row = page.height() / 2;
        int firstRow = 0;
        while (firstRow < page.height() && near(page.pixelColor(page.width() / 2 - 5, firstRow), kWhite, 10))
            ++firstRow;
        int lastRow = page.height() - 1;
        while (lastRow > row && near(page.pixelColor(page.width() / 2 - 5, lastRow), kWhite, 10))
            --lastRow;
        const int strip = int(lastRow - 0.08 * (lastRow - firstRow));
        const int foreign = foreignPixels(
            page, QRect(QPoint(int(0.1 * page.width()), strip), QPoint(int(0.9 * page.width()), lastRow - 2)),
            {halfColour(1, true), halfColour(1, false), kWhite});
        if (numbering)
            QVERIFY2(foreign > 20, qPrintable(QString::number(foreign)));
        else
            QCOMPARE(foreign, 0);
    }

    // The book PDF: covers first and last, inner pages in order, two empty pages for an odd count.
    void bookPdfPages_data()
    {
        QTest::addColumn<int>("spreads");
        QTest::addColumn<int>("pages");
        QTest::newRow("1 spread") << 1 << 4;
        QTest::newRow("4 spreads") << 4 << 8;
        QTest::newRow("5 spreads") << 5 << 12;
    }
    void bookPdfPages()
    {
        QFETCH(int, spreads);
        QFETCH(int, pages);
        Book book(kCanvas);
        makeBook(book, spreads);
        // Unsaved edits on the covers spread: a blue square in the middle of each half.
        const QColor blue(0, 0, 255);
        book.canvas.layers().append(
            placed(new ImageLayer(QImage()), QRectF(70, 120, 60, 60), solid(QSize(60, 60), blue)));
        book.canvas.layers().append(
            placed(new ImageLayer(QImage()), QRectF(270, 120, 60, 60), solid(QSize(60, 60), blue)));
        QSignalSpy finished(&book.model, &SlideModel::exportFinished);
        QSignalSpy errored(&book.model, &SlideModel::errored);
        const QString pdf = pdfPath(QStringLiteral("book_%1.pdf").arg(spreads));
        book.model.printPdfAsBook(QUrl::fromLocalFile(pdf));
        QCOMPARE(finished.size(), 1);
        QCOMPARE(finished.at(0).at(0).toBool(), true);
        QCOMPARE(errored.size(), 0);
        QCOMPARE(pageCount(pdf), pages);
        for (bool landscape : pageLandscape(pdf))
            QVERIFY(!landscape);

        // Page 1: the front cover (spread 0's right half), the blue square in its middle.
        QImage page = renderPage(pdf, 1);
        QVERIFY(near(probe(page, 0.5, 0.5), blue));
        QVERIFY(near(probe(page, 0.2, 0.2), halfColour(0, false)));
        // The last page: the back cover (spread 0's left half), its blue square in the middle.
        page = renderPage(pdf, pages);
        QVERIFY(near(probe(page, 0.5, 0.5), blue));
        QVERIFY(near(probe(page, 0.2, 0.2), halfColour(0, true)));
        // It carries the cover mark, low in the middle of the page.
        QVERIFY(foreignPixels(page,
                              QRect(QPoint(int(0.1 * page.width()), int(0.6 * page.height())),
                                    QPoint(int(0.9 * page.width()), int(0.95 * page.height()))),
                              {halfColour(0, true)}) > 20);
        // Empty pages: the two before the back cover when the count of spreads is odd.
        if (spreads % 2 == 1) {
            for (int empty : {pages - 2, pages - 1}) {
                page = renderPage(pdf, empty);
                for (double fx : {0.05, 0.5, 0.95})
                    for (double fy : {0.05, 0.5, 0.95})
                        QVERIFY2(near(probe(page, fx, fy), kWhite, 2), qPrintable(QString::number(empty)));
            }
        }
        // Inner pages: spread i's left half on page 2i, its right half on page 2i + 1; page 2 fills
        // the paper up to probes near its corners.
        for (int i = 1; i < spreads; ++i) {
            page = renderPage(pdf, 2 * i);
            for (double fx : {0.03, 0.5, 0.97})
                for (double fy : {0.03, 0.5, 0.9})
                    QVERIFY2(near(probe(page, fx, fy), halfColour(i, true)),
                             qPrintable(QStringLiteral("page %1 at %2,%3: %4")
                                            .arg(2 * i)
                                            .arg(fx)
                                            .arg(fy)
                                            .arg(describe(probe(page, fx, fy)))));
            page = renderPage(pdf, 2 * i + 1);
            QVERIFY(near(probe(page, 0.5, 0.5), halfColour(i, false)));
        }
    }

    // The landscape PDF: one spread per page, whole and centred, blank margins around it.
    void landscapePdf_data()
    {
        QTest::addColumn<bool>("onlyCurrent");
        QTest::addColumn<QList<int>>("spreadsOnPages");
        QTest::newRow("every spread") << false << QList<int>{0, 1, 2};
        QTest::newRow("only the current spread") << true << QList<int>{1};
    }
    void landscapePdf()
    {
        QFETCH(bool, onlyCurrent);
        QFETCH(QList<int>, spreadsOnPages);
        Book book(kCanvas);
        makeBook(book, 3, 1);
        QSignalSpy finished(&book.model, &SlideModel::exportFinished);
        const QString pdf = pdfPath(QStringLiteral("landscape_%1.pdf").arg(onlyCurrent));
        book.model.printPdf(QUrl::fromLocalFile(pdf), onlyCurrent);
        QCOMPARE(finished.size(), 1);
        QVERIFY(finished.at(0).at(0).toBool());
        QCOMPARE(pageCount(pdf), spreadsOnPages.size());
        for (bool landscape : pageLandscape(pdf))
            QVERIFY(landscape);
        for (int page = 0; page < spreadsOnPages.size(); ++page) {
            const int spread = spreadsOnPages.at(page);
            const QImage picture = renderPage(pdf, page + 1);
            QVERIFY(near(probe(picture, 0.35, 0.5), halfColour(spread, true)));
            QVERIFY(near(probe(picture, 0.65, 0.5), halfColour(spread, false)));
            // Centred: the spread's left and right edges lie equally far from the page's edges.
            const int row = picture.height() / 2;
            const auto [first, last] = spreadColumns(picture, row);
            QVERIFY(first > 0);
            QVERIFY(qAbs(first - (picture.width() - 1 - last)) <= 2);
            // Blank margins above and beside the spread.
            QVERIFY(near(probe(picture, 0.02, 0.5), kWhite));
            QVERIFY(near(probe(picture, 0.5, 0.01), kWhite));
            // No cover mark or page numbers: the lower part of the spread shows only its two halves.
            const double height = (last - first + 1) * 0.75;
            const int top = int(row + 0.1 * height);
            const int bottom = int(row + 0.45 * height);
            const int middle = (first + last) / 2;
            QCOMPARE(foreignPixels(picture, QRect(QPoint(first + 2, top), QPoint(middle - 3, bottom)),
                                   {halfColour(spread, true)}),
                     0);
            QCOMPARE(foreignPixels(picture, QRect(QPoint(middle + 3, top), QPoint(last - 2, bottom)),
                                   {halfColour(spread, false)}),
                     0);
        }
    }

    void pictures()
    {
        Book book(kCanvas);
        makeBook(book, 3, 2);
        // Spread 0's background cannot load; one red layer paints on it.
        book.activate(0);
        emit book.canvas.backgroundImageSet(QUrl::fromLocalFile(dir.path() + QStringLiteral("/missing.png")), -1);
        const QColor red(255, 0, 0);
        book.canvas.layers().append(
            placed(new ImageLayer(QImage()), QRectF(180, 130, 40, 40), solid(QSize(40, 40), red)));
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("out")));
        QSignalSpy finished(&book.model, &SlideModel::exportFinished);
        book.model.saveAsImage(QUrl::fromLocalFile(dir.path() + QStringLiteral("/out/pages.png")), false);
        QCOMPARE(finished.size(), 1);
        QVERIFY(finished.at(0).at(0).toBool());
        QCOMPARE(
            filesIn(dir.path() + QStringLiteral("/out")),
            (QStringList{QStringLiteral("pages_1.png"), QStringLiteral("pages_2.png"), QStringLiteral("pages_3.png")}));
        for (int i = 0; i < 3; ++i) {
            const QImage picture(dir.path() + QStringLiteral("/out/pages_%1.png").arg(i + 1));
            QCOMPARE(picture.size(), kCanvas);
            if (i == 0)
                continue;
            QVERIFY(near(picture.pixelColor(100, 150), halfColour(i, true), 2));
            QVERIFY(near(picture.pixelColor(300, 150), halfColour(i, false), 2));
            QCOMPARE(picture.pixelColor(300, 290).alpha(), 255);
        }
        // Spread 0: the layer's pixels and nothing else, no cover mark; alpha 0 around it.
        const QImage cover(dir.path() + QStringLiteral("/out/pages_1.png"));
        QCOMPARE(cover.pixelColor(200, 150), red);
        int painted = 0;
        for (int y = 0; y < cover.height(); ++y)
            for (int x = 0; x < cover.width(); ++x)
                if (cover.pixelColor(x, y).alpha() != 0)
                    ++painted;
        QCOMPARE(painted, 40 * 40);
    }

    // A file in a folder that does not exist, or a target that is no local file: errored with a
    // message, a false result and nothing written.
    void exportFailure_data()
    {
        QTest::addColumn<int>("form");
        QTest::addColumn<QString>("target");
        const QString missing = QStringLiteral("file:%1/no such folder/out.").arg(dir.path());
        QTest::newRow("book PDF, missing folder") << 0 << missing + QStringLiteral("pdf");
        QTest::newRow("landscape PDF, missing folder") << 1 << missing + QStringLiteral("pdf");
        QTest::newRow("pictures, missing folder") << 2 << missing + QStringLiteral("png");
        QTest::newRow("current picture, missing folder") << 3 << missing + QStringLiteral("png");
        QTest::newRow("book PDF, web URL") << 0 << QStringLiteral("http://127.0.0.1/out.pdf");
        QTest::newRow("landscape PDF, resource") << 1 << QStringLiteral("qrc:/out.pdf");
        QTest::newRow("pictures, resource") << 2 << QStringLiteral("qrc:/files/out.png");
    }
    void exportFailure()
    {
        QFETCH(int, form);
        QFETCH(QString, target);
        Book book(kCanvas);
        makeBook(book, 2);
        QSignalSpy finished(&book.model, &SlideModel::exportFinished);
        QSignalSpy errored(&book.model, &SlideModel::errored);
        const QUrl url(target);
        switch (form) {
        case 0:
            book.model.printPdfAsBook(url);
            break;
        case 1:
            book.model.printPdf(url, false);
            break;
        case 2:
            book.model.saveAsImage(url, false);
            break;
        default:
            book.model.saveAsImage(url, true);
            break;
        }
        QCOMPARE(finished.size(), 1);
        QCOMPARE(finished.at(0).at(0).toBool(), false);
        QCOMPARE(errored.size(), 1);
        QCOMPARE(errored.at(0).at(0).toString(), QStringLiteral("Ошибка при сохранении!"));
        QVERIFY(!QFileInfo::exists(dir.path() + QStringLiteral("/no such folder")));
        QVERIFY(filesIn(QDir::currentPath()).filter(QStringLiteral("out.")).isEmpty());
    }

    // Each background is loaded once per run and the same picture drawn every time, so the PDF
    // stores it once: two backgrounds, each on two book pages (and shared by two spreads in the
    // landscape PDF), are two pictures in the file.
    void backgroundsStoredOnce_data()
    {
        QTest::addColumn<bool>("book");
        QTest::newRow("book PDF") << true;
        QTest::newRow("landscape PDF") << false;
    }
    void backgroundsStoredOnce()
    {
        QFETCH(bool, book);
        Book pages(kCanvas);
        pages.grow(book ? 2 : 4);
        for (int row = 0; row < pages.model.rowCount(); ++row) {
            pages.activate(row);
            emit pages.canvas.backgroundImageSet(backgroundFor(row % 2), -1);
        }
        const QString pdf = pdfPath(QStringLiteral("stored_once_%1.pdf").arg(book));
        if (book)
            pages.model.printPdfAsBook(QUrl::fromLocalFile(pdf));
        else
            pages.model.printPdf(QUrl::fromLocalFile(pdf), false);
        QProcess list;
        list.start(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf});
        QVERIFY(list.waitForFinished(30000));
        // Two header lines, then one line per picture drawn; the "object" column names the stored
        // picture, so distinct objects are the pictures stored.
        const QStringList lines =
            QString::fromUtf8(list.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QSet<QString> objects;
        for (const QString& line : lines.mid(2))
            objects.insert(line.simplified().section(QLatin1Char(' '), 10, 11));
        QCOMPARE(objects.size(), 2);
    }

    // The canvas's signals reach the model.
    void canvasSignals()
    {
        Book book(kCanvas);
        makeBook(book, 1);
        QSignalSpy finished(&book.model, &SlideModel::exportFinished);
        const QString pdf = pdfPath(QStringLiteral("from_canvas.pdf"));
        emit book.canvas.startPrintPdfAsBook(QUrl::fromLocalFile(pdf));
        emit book.canvas.startPrintPdf(QUrl::fromLocalFile(pdfPath(QStringLiteral("from_canvas_l.pdf"))), true);
        emit book.canvas.startSaveAsImage(QUrl::fromLocalFile(pdfPath(QStringLiteral("from_canvas.png"))), true);
        QCOMPARE(finished.size(), 3);
        QCOMPARE(pageCount(pdf), 4);
        QCOMPARE(pageCount(pdfPath(QStringLiteral("from_canvas_l.pdf"))), 1);
        QCOMPARE(QImage(pdfPath(QStringLiteral("from_canvas.png"))).size(), kCanvas);
    }
};

QTEST_MAIN(TestPrinting)
#include "tst_printing.moc"
