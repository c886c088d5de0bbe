// Flood fill of a drawn 1920×1080 page: ours against OpenCV's floodFill, like with like. Both fill
// the page in place from the same seed, 4-connected, and both allocate their region mask inside the
// timed work: ours its picture-sized mask, OpenCV its picture-sized (+2) byte mask.
// The page is grey-scale (white with anti-aliased black strokes), where our tolerance of 100 (sum of
// the four squared channel differences at most 100²) and OpenCV's fixed range of 57 per channel
// (3 × 57² ≤ 100² < 3 × 58²) take exactly the same pixels; the region sizes are printed and must
// agree. Prints "name: value" lines (medians of many runs, after warm-up runs) and ends with
// "ratio: X" (ours / OpenCV).

#include "floodfill.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTextStream>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <vector>

namespace {

constexpr int warmUpRuns = 5;
constexpr int runs = 41;
constexpr int tolerance = 100;
constexpr int channelRange = 57;
const QPoint seed(5, 5);
constexpr QRgb fillColor = 0xff3060c0;

// A white page with anti-aliased black strokes that leave most of the page connected.
QImage drawnPage()
{
    QImage page(1920, 1080, QImage::Format_ARGB32_Premultiplied);
    page.fill(Qt::white);
    QPainter painter(&page);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::black, 4, Qt::SolidLine, Qt::RoundCap));
    for (int i = 0; i < 12; ++i)
        painter.drawEllipse(QPointF(150 + i * 150, 300 + (i % 3) * 200), 60, 90);
    for (int i = 0; i < 20; ++i)
        painter.drawLine(QPointF(40 + i * 90, 900), QPointF(120 + i * 90, 1040 - (i % 4) * 30));
    painter.drawPolyline(QPolygonF(QVector<QPointF>{{100, 60}, {600, 120}, {1100, 40}, {1800, 140}}));
    return page;
}

// Median time of `work` over `runs` runs, each on a fresh copy made by `prepare` (not timed).
double medianMs(const std::function<void()>& prepare, const std::function<void()>& work)
{
    for (int i = 0; i < warmUpRuns; ++i) {
        prepare();
        work();
    }
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        prepare();
        QElapsedTimer timer;
        timer.start();
        work();
        times.push_back(timer.nsecsElapsed() / 1e6);
    }
    std::nth_element(times.begin(), times.begin() + runs / 2, times.end());
    return times[runs / 2];
}

qint64 countPixels(const QImage& picture, QRgb value)
{
    qint64 n = 0;
    for (int y = 0; y < picture.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
        n += std::count(row, row + picture.width(), value);
    }
    return n;
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    QTextStream out(stdout);

    const QImage page = drawnPage();

    QImage target;
    const double ours =
        medianMs([&] { target = page.copy(); }, [&] { FloodFill::fill(page, &target, seed, fillColor, tolerance); });
    const qint64 oursPixels = countPixels(target, fillColor);

    // OpenCV fills only one- or three-channel pictures: it gets the same page without its alpha
    // channel, which is 255 everywhere on this page and so decides nothing for ours either. It
    // paints the region into the picture and marks it in its mask.
    const QImage rgb = page.convertToFormat(QImage::Format_RGB888);
    QImage picture;
    int opencvPixels = 0;
    const cv::Scalar range = cv::Scalar::all(channelRange);
    const double opencv = medianMs([&] { picture = rgb.copy(); },
                                   [&] {
                                       cv::Mat image(picture.height(), picture.width(), CV_8UC3, picture.bits(),
                                                     size_t(picture.bytesPerLine()));
                                       cv::Mat mask = cv::Mat::zeros(image.rows + 2, image.cols + 2, CV_8UC1);
                                       opencvPixels = cv::floodFill(
                                           image, mask, cv::Point(seed.x(), seed.y()),
                                           cv::Scalar(qRed(fillColor), qGreen(fillColor), qBlue(fillColor)), nullptr,
                                           range, range, 4 | cv::FLOODFILL_FIXED_RANGE);
                                   });
    const qint64 opencvPainted = countPixels(picture.convertToFormat(QImage::Format_ARGB32), fillColor);

    out << "picture: " << page.width() << "x" << page.height() << "\n";
    out << "runs: " << runs << "\n";
    out << "ours_region_pixels: " << oursPixels << "\n";
    out << "opencv_region_pixels: " << opencvPixels << "\n";
    out << "ours_fill_ms: " << QString::number(ours, 'f', 3) << "\n";
    out << "opencv_fill_ms: " << QString::number(opencv, 'f', 3) << "\n";
    out.flush();
    if (oursPixels != opencvPixels || opencvPainted != opencvPixels) {
        std::fprintf(stderr, "the two fills took different regions\n");
        return 1;
    }
    out << "ratio: " << QString::number(ours / opencv, 'f', 3) << "\n";
    return 0;
}
