// Flood fill of a drawn 1920×1080 page: ours against OpenCV's floodFill on the same picture.
// Prints "name: value" lines (medians of several runs) and ends with "ratio: X" (ours / OpenCV).

#include "floodfill.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTextStream>

#include <algorithm>
#include <functional>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <vector>

namespace {

constexpr int runs = 15;
constexpr int tolerance = 100;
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

double medianMs(const std::function<void()>& prepare, const std::function<void()>& work)
{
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

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    QTextStream out(stdout);

    const QImage page = drawnPage();

    QImage target;
    const double ours =
        medianMs([&] { target = page.copy(); }, [&] { FloodFill::fill(page, &target, seed, fillColor, tolerance); });
    qint64 oursPixels = 0;
    for (int y = 0; y < target.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(target.constScanLine(y));
        oursPixels += std::count(row, row + target.width(), fillColor);
    }

    // OpenCV fills 3-channel pictures; the channel range of 57 keeps its region close to ours
    // (3 × 57² ≤ 100²), measured against the seed as ours is.
    const QImage rgb = page.convertToFormat(QImage::Format_RGB888);
    const cv::Mat source(rgb.height(), rgb.width(), CV_8UC3, const_cast<uchar*>(rgb.constBits()), rgb.bytesPerLine());
    cv::Mat picture;
    int cvPixels = 0;
    const double opencv =
        medianMs([&] { picture = source.clone(); },
                 [&] {
                     cvPixels =
                         cv::floodFill(picture, cv::Point(seed.x(), seed.y()), cv::Scalar(0xc0, 0x60, 0x30), nullptr,
                                       cv::Scalar::all(57), cv::Scalar::all(57), 4 | cv::FLOODFILL_FIXED_RANGE);
                 });

    out << "picture: " << page.width() << "x" << page.height() << "\n";
    out << "runs: " << runs << "\n";
    out << "ours_region_pixels: " << oursPixels << "\n";
    out << "opencv_region_pixels: " << cvPixels << "\n";
    out << "ours_fill_ms: " << QString::number(ours, 'f', 3) << "\n";
    out << "opencv_fill_ms: " << QString::number(opencv, 'f', 3) << "\n";
    out << "ratio: " << QString::number(ours / opencv, 'f', 3) << "\n";
    return 0;
}
