// Printing booklet sheets, the PDF laid out as a book, the landscape PDF and the pictures. Every
// output draws the spreads through SpreadPainter in canvas coordinates; the functions here only set
// the transform and the clip.

#include "localurl.h"
#include "paintcanvas.h"
#include "sheetlayout.h"
#include "slidemodel.h"
#include "spreadpainter.h"

#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QtDebug>

#include <cmath>

namespace {

const QString kSaveFailed = QStringLiteral("Ошибка при сохранении!");
const QString kPrintFailed = QStringLiteral("Ошибка при печати!");

// The centre of the printable area in the painter's coordinates: the painter's origin is the
// printable area's top-left corner unless the printer paints the full paper.
QPointF pageCentre(const QPrinter& printer)
{
    const QRect area = printer.pageLayout().paintRectPixels(printer.resolution());
    const QPoint origin = printer.fullPage() ? QPoint() : area.topLeft();
    return QPointF(area.x() - origin.x() + area.width() / 2, area.y() - origin.y() + area.height() / 2);
}

// Draws canvas coordinates fitted into `area` (device pixels) with the aspect ratio kept, the
// spread's centre on the centre of the printable area. Returns the scale, device pixels per canvas pixel.
double fitSpread(const QPrinter& printer, QPainter& painter, QSize area, QSizeF spread)
{
    const double s = qMin(area.width() / spread.width(), area.height() / spread.height());
    painter.translate(pageCentre(printer));
    painter.scale(s, s);
    painter.translate(-0.5 * spread.width(), -0.5 * spread.height());
    return s;
}

// How far the picture laid over the spine reaches either side of it: two points, the unit of a PDF
// page and a pixel of the coarsest rendering a page is usually read at.
constexpr double kSpineStripInches = 2.0 / 72.0;

// The file an export writes: a local path; resource paths and other schemes give an empty string.
QString outputFile(const QUrl& outPath)
{
    const QString file = LocalUrl::toPath(outPath);
    return file.startsWith(QLatin1Char(':')) ? QString() : file;
}

} // namespace

bool SlideModel::beginPdf(QPrinter& printer, QPainter& painter, const QUrl& outPath,
                          QPageLayout::Orientation orientation)
{
    const QString file = outputFile(outPath);
    if (!canvas || file.isEmpty())
        return false;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(file);
    printer.setPageOrientation(orientation);
    if (!painter.begin(&printer)) {
        qWarning() << "error start print";
        return false;
    }
    return true;
}

void SlideModel::paintSpread(QPainter& painter, int index)
{
    if (!canvas || !isValidRow(index))
        return;
    SpreadPainter::Options options;
    options.index = index;
    options.decoration = false;
    SpreadPainter::paintSpread(&painter, canvas->size(), slides.at(index).layers, printBackground(index), options);
}

void SlideModel::paintSheetHalf(QPainter& painter, int index, bool leftHalf)
{
    Q_UNUSED(leftHalf) // the clip keeps the half; both page numbers lie within their own halves
    if (!canvas || !isValidRow(index))
        return;
    SpreadPainter::Options options;
    options.index = index;
    options.pageNumbers = canvas->numberingDisplay();
    options.markLift = SpreadPainter::kMarkLiftOnPaper;
    SpreadPainter::paintSpread(&painter, canvas->size(), slides.at(index).layers, printBackground(index), options);
}

void SlideModel::printSheet(QPrinter& printer, QPainter& painter, int left, int right)
{
    if (!canvas)
        return;
    const double cw = canvas->width();
    const double ch = canvas->height();
    const double scale =
        fitSpread(printer, painter, printer.pageLayout().paintRectPixels(printer.resolution()).size(), canvas->size());
    // The clips are in the spread's own coordinates, those of the canvas from its top-left corner,
    // wherever the canvas lies in the window.
    const int halfWidth = int(0.5 * cw);
    const QRect page(0, 0, int(cw), int(ch));
    if (left != -1 && left == right) {
        // Both halves from one spread: drawn whole, so that nothing divides the spine. A clip's edge
        // that runs through a pixel of the rendering smooths every layer against what lies beneath
        // it in turn, and the layers beneath a picture (the page's background, the paper) would show
        // through it there as a light line.
        painter.setClipRect(page);
        paintSheetHalf(painter, left, true);
        painter.setClipping(false);
        painter.resetTransform();
        return;
    }
    if (left != -1) {
        painter.setClipRect(QRect(0, 0, halfWidth, page.height()));
        paintSheetHalf(painter, left, true);
    }
    if (right != -1) {
        painter.setClipRect(QRect(halfWidth, 0, page.width() - halfWidth, page.height()));
        paintSheetHalf(painter, right, false);
    }
    if (left != -1 && right != -1) {
        // Two spreads meet at the spine. Drawn one clip after the other, every layer of each half
        // would be smoothed there against what lies beneath it (its own page's background, the other
        // half, the paper) and show it through as a line. Where they meet they are laid over once
        // more as one picture at the printer's resolution, in which the spine falls between two
        // columns of pixels, a narrow strip that covers the spine's pixel at any rendering of the page.
        const int side = int(std::ceil(kSpineStripInches * printer.resolution()));
        const double strip = side / scale;
        QImage picture(2 * side, int(std::ceil(page.height() * scale)), QImage::Format_RGB32);
        picture.fill(Qt::white);
        QPainter stripPainter(&picture);
        stripPainter.scale(scale, scale);
        stripPainter.translate(strip - halfWidth, 0);
        stripPainter.setClipRect(QRectF(halfWidth - strip, 0, strip, page.height()));
        paintSheetHalf(stripPainter, left, true);
        stripPainter.setClipRect(QRectF(halfWidth, 0, strip, page.height()));
        paintSheetHalf(stripPainter, right, false);
        stripPainter.end();
        painter.save();
        painter.setClipRect(page);
        painter.setRenderHint(QPainter::LosslessImageRendering);
        painter.drawImage(QRectF(halfWidth - strip, 0, 2 * strip, picture.height() / scale), picture);
        painter.restore();
    }
    painter.setClipping(false);
    painter.resetTransform();
}

bool SlideModel::printSheets(QPrinter& printer, QPainter& painter, QList<QPair<int, int>> sheets)
{
    bool ok = true;
    for (int k = 0; k < sheets.size(); ++k) {
        const QPair<int, int>& sheet = sheets.at(k);
        if (!refreshFromCanvas(sheet.first) || !refreshFromCanvas(sheet.second)) {
            ok = false;
            break;
        }
        printSheet(printer, painter, sheet.first, sheet.second);
        if (k + 1 < sheets.size() && !printer.newPage()) {
            qWarning() << "error set new page";
            ok = false;
            break;
        }
    }
    if (!painter.end())
        ok = false;
    runBackgrounds.clear();
    return ok;
}

void SlideModel::printSlides()
{
    if (!canvas)
        return;
    QPrinter printer(QPrinter::HighResolution);
    QPrintDialog dialog(&printer);
    SheetLayout::setUpPrintDialog(dialog, slides.size());
    printer.setOutputFormat(QPrinter::NativeFormat);
    printer.setPageOrientation(QPageLayout::Landscape);
    if (dialog.exec() != QDialog::Accepted)
        return;
    QPainter painter;
    if (!painter.begin(&printer)) {
        qWarning() << "error start print";
        finishExport(false, kPrintFailed);
        return;
    }
    const QList<QPair<int, int>> sheets = SheetLayout::bookletSheets(slides.size());
    bool ok = false;
    if (dialog.printRange() == QAbstractPrintDialog::AllPages)
        ok = printSheets(printer, painter, sheets);
    else
        painter.end();
    finishExport(ok, kPrintFailed);
}

void SlideModel::paintBookPage(QPrinter& printer, QPainter& painter, int index, bool leftHalf)
{
    if (!canvas || !isValidRow(index))
        return;
    const QRect paper = printer.paperRect(QPrinter::DevicePixel).toRect();
    const double cw = canvas->width();
    const double ch = canvas->height();
    painter.translate(pageCentre(printer));
    painter.scale(paper.width() / (0.5 * cw), paper.height() / ch);
    painter.translate(-0.5 * cw, -0.5 * ch);
    painter.translate(leftHalf ? 0.25 * cw : -0.25 * cw, 0);
    qInfo() << "book page background" << slides.at(index).backgroundUrl;
    paintSheetHalf(painter, index, leftHalf);
    painter.resetTransform();
}

void SlideModel::printPdfAsBook(QUrl outPath)
{
    QPrinter printer(QPrinter::HighResolution);
    QPainter painter;
    if (slides.isEmpty() || !beginPdf(printer, painter, outPath, QPageLayout::Portrait)) {
        finishExport(false, kSaveFailed);
        return;
    }
    bool ok = true;
    auto page = [&](int index, bool leftHalf) {
        if (!refreshFromCanvas(index))
            ok = false;
        else if (index >= 0)
            paintBookPage(printer, painter, index, leftHalf);
    };
    auto feed = [&]() {
        ok = ok && printer.newPage();
        return ok;
    };
    page(0, false);
    for (int i = 1; i < slides.size() && ok; ++i) {
        if (feed())
            page(i, true);
        if (feed())
            page(i, false);
    }
    if ((2 * slides.size()) % 4 != 0) {
        feed();
        feed();
    }
    if (feed())
        page(0, true);
    if (!ok && !exportRefused)
        qWarning() << "error set new page";
    ok = painter.end() && ok;
    runBackgrounds.clear();
    if (exportRefused)
        QFile::remove(outputFile(outPath));
    finishExport(ok, kSaveFailed);
}

void SlideModel::paintPdfPage(QPrinter& printer, QPainter& painter, int index)
{
    if (!canvas || !isValidRow(index))
        return;
    fitSpread(printer, painter, printer.pageRect(QPrinter::DevicePixel).toRect().size(), canvas->size());
    paintSpread(painter, index);
    painter.resetTransform();
}

void SlideModel::printPdf(QUrl outPath, bool printOnlyCurrentPage)
{
    QPrinter printer(QPrinter::HighResolution);
    QPainter painter;
    if (!beginPdf(printer, painter, outPath, QPageLayout::Landscape)) {
        finishExport(false, kSaveFailed);
        return;
    }
    bool ok = true;
    if (printOnlyCurrentPage) {
        const int current = activeRow();
        if (current >= 0) {
            ok = refreshFromCanvas(current);
            if (ok)
                paintPdfPage(printer, painter, current);
        }
    } else {
        for (int i = 0; i < slides.size(); ++i) {
            if (!refreshFromCanvas(i)) {
                ok = false;
                break;
            }
            paintPdfPage(printer, painter, i);
            if (i + 1 < slides.size() && !printer.newPage()) {
                qWarning() << "error set new page";
                ok = false;
                break;
            }
        }
    }
    ok = painter.end() && ok;
    runBackgrounds.clear();
    if (exportRefused)
        QFile::remove(outputFile(outPath));
    finishExport(ok, kSaveFailed);
}

void SlideModel::saveAsImage(QUrl outPath, bool printOnlyCurrentPage)
{
    const QString file = outputFile(outPath);
    if (!canvas || file.isEmpty()) {
        finishExport(false, kSaveFailed);
        return;
    }
    const QSize whole = canvas->size().toSize();
    auto save = [&](int index, const QString& name) {
        if (!refreshFromCanvas(index))
            return false;
        QImage picture(whole, QImage::Format_ARGB32_Premultiplied);
        picture.fill(Qt::transparent);
        QPainter painter;
        if (!painter.begin(&picture))
            return false;
        paintSpread(painter, index);
        painter.end();
        return picture.save(name);
    };
    bool ok = true;
    if (printOnlyCurrentPage) {
        const int current = activeRow();
        if (current >= 0)
            ok = save(current, file);
    } else {
        const QFileInfo chosen(file);
        const QString stem = chosen.absolutePath() + QLatin1Char('/') + chosen.completeBaseName() + QLatin1Char('_');
        for (int i = 0; i < slides.size(); ++i) {
            if (!save(i, stem + QString::number(i + 1) + QLatin1Char('.') + chosen.suffix()))
                ok = false;
            if (exportRefused)
                break;
        }
    }
    runBackgrounds.clear();
    finishExport(ok, kSaveFailed);
}

bool SlideModel::refreshFromCanvas(int index)
{
    if (canvas && isValidRow(index) && slides.at(index).active)
        slides[index].layers = canvas->layers();
    if (!isValidRow(index))
        return true;
    // A sheet needs two spreads at a time; the spreads before them go back to their PNG files, so
    // an export of the whole book never holds it all decoded. A spread that cannot be decoded would
    // be drawn without the pictures it holds encoded: the export stops instead.
    exportDecoded.removeAll(index);
    if (!decodeSpread(index, false)) {
        exportRefused = true;
        return false;
    }
    exportDecoded.append(index);
    while (exportDecoded.size() > 2)
        releaseSpread(exportDecoded.takeFirst());
    return true;
}

int SlideModel::activeRow() const
{
    for (int row = 0; row < slides.size(); ++row) {
        if (slides.at(row).active)
            return row;
    }
    return -1;
}

QImage SlideModel::printBackground(int index)
{
    const QUrl url = slides.at(index).backgroundUrl;
    auto found = runBackgrounds.constFind(url);
    if (found != runBackgrounds.constEnd())
        return found.value();
    const QImage picture = SpreadPainter::loadBackground(url, canvas->size().toSize());
    runBackgrounds.insert(url, picture);
    return picture;
}

void SlideModel::finishExport(bool ok, const QString& failure)
{
    for (int row : qAsConst(exportDecoded))
        releaseSpread(row);
    exportDecoded.clear();
    const bool refused = exportRefused;
    exportRefused = false;
    if (refused)
        emit errored(spreadRefusedText());
    else if (!ok)
        emit errored(failure);
    emit exportFinished(ok && !refused);
}
