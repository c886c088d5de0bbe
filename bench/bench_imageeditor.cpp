// Accepting an edit of a 75-megapixel picture in the program's own editor screen: a layer of that
// picture selected, the image editor opened on it, the hue slider moved, Accept pressed. The window's
// frames are timed from the press until the edit is in the layer and the editor has faded out.
// Prints the longest gap between two frames, the time to the end and the frame count, and ends with
// "ratio: X" (the longest gap / 200 ms, the aim being at most 1).

#include "imagelayer.h"
#include "paintcanvas.h"
#include "shellwindow.h"
#include "startup.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFont>
#include <QPainter>

#include <algorithm>
#include <cstdio>

namespace {

// Left half red, right half blue.
QImage halves(QSize size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::blue);
    QPainter painter(&image);
    painter.fillRect(QRect(0, 0, size.width() / 2, size.height()), Qt::red);
    return image;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication::setAttribute(Qt::AA_DisableHighDpiScaling);
    QCoreApplication::setAttribute(Qt::AA_Use96Dpi);
    Startup::applyQt3DSettings();
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Kelm"));
    QCoreApplication::setOrganizationDomain(QStringLiteral("Kelm"));
    QFont::insertSubstitution(QStringLiteral("Calibri"), QStringLiteral("Carlito"));

    ShellWindow shell;
    if (!shell.waitInteractive()) {
        std::fprintf(stderr, "the editor screen did not come up\n");
        return 1;
    }
    auto* canvas = qobject_cast<PaintCanvas*>(shell.item(QStringLiteral("paintCanvas")));
    QQuickItem* editor = shell.item(QStringLiteral("imageEditor"));
    QObject* popup = shell.window->findChild<QObject*>(QStringLiteral("loadingPopup"));
    if (!canvas || !editor || !popup) {
        std::fprintf(stderr, "the editor screen lacks its canvas or image editor\n");
        return 1;
    }

    // 10000 x 7500: 75 megapixels, shown small on the page as an inserted picture is.
    const QImage picture = halves(QSize(10000, 7500));
    auto* layer = new ImageLayer(picture);
    layer->setRect(QRectF(20, 20, 240, 180));
    QList<QPointer<ImageLayer>> layers{layer};
    canvas->loadSlide(layers, QUrl(), 2, 4);
    QTest::qWait(500);
    shell.click(canvas->mapToScene(QPointF(60, 80)).toPoint());
    if (!QTest::qWaitFor([&] { return !canvas->selection().isEmpty(); }, 10000)) {
        std::fprintf(stderr, "the layer was not selected\n");
        return 1;
    }
    shell.eval(QStringLiteral("layer_transform.menuClicked('edit')"));
    if (!QTest::qWaitFor([&] { return editor->opacity() == 1.0 && !popup->property("visible").toBool(); }, 120000)) {
        std::fprintf(stderr, "the editor did not open\n");
        return 1;
    }
    QTest::qWait(500);
    ShellWindow::findItem(editor, QStringLiteral("hueSlider"))->setProperty("value", 0.3);
    QTest::qWait(500);

    QElapsedTimer clock;
    QList<qint64> frames;
    QObject::connect(shell.window, &QQuickWindow::frameSwapped, [&] { frames.append(clock.elapsed()); });
    const qint64 before = layer->image().cacheKey();
    clock.start();
    shell.click(ShellWindow::scenePoint(ShellWindow::findItem(editor, QStringLiteral("acceptButton"))));
    const bool done = QTest::qWaitFor(
        [&] {
            return !editor->isVisible() && layer->image().cacheKey() != before && !popup->property("visible").toBool();
        },
        300000);
    const qint64 end = clock.elapsed();
    if (!done) {
        std::fprintf(stderr, "the edit did not reach the layer\n");
        return 1;
    }
    // The gaps between the press, the frames up to the end, and the end: a freeze anywhere in
    // between, the hand-over to the layer included, makes one of them long.
    QList<qint64> marks{0};
    for (qint64 frame : qAsConst(frames)) {
        if (frame <= end)
            marks.append(frame);
    }
    marks.append(end);
    qint64 longest = 0;
    for (int i = 1; i < marks.size(); ++i) {
        const qint64 gap = marks.at(i) - marks.at(i - 1);
        longest = std::max(longest, gap);
        if (gap > 200)
            std::printf("gap_over_200_ms_at: %lld (%lld ms)\n", static_cast<long long>(marks.at(i - 1)),
                        static_cast<long long>(gap));
    }
    std::printf("accept_to_end_ms: %lld\n", static_cast<long long>(end));
    std::printf("frames: %d\n", int(frames.size()));
    std::printf("longest_frame_gap_ms: %lld\n", static_cast<long long>(longest));
    std::printf("ratio: %.2f\n", double(longest) / 200.0);
    return 0;
}
