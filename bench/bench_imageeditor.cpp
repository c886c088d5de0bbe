// Accepting an edit of a 75-megapixel picture in the program's own editor screen: a layer of that
// picture selected, the image editor opened on it, the hue slider moved, Accept pressed. The window's
// frames are timed from the press until the first frame drawn once the edit is in the layer and the
// editor has faded out.
// Prints the longest gap between two frames, the time to the end and the frame count, and ends with
// "ratio: X" (the longest gap / 200 ms, the aim being at most 1).

#include "largepictureedit.h"
#include "shellwindow.h"
#include "startup.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFont>

#include <algorithm>
#include <cstdio>

int main(int argc, char** argv)
{
    prepareShellProcess();
    QApplication app(argc, argv);
    nameShellApplication();

    ShellWindow shell;
    if (!shell.waitInteractive()) {
        std::fprintf(stderr, "the editor screen did not come up\n");
        return 1;
    }
    LargePictureEdit edit;
    const QString failure = edit.prepare(shell);
    if (!failure.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(failure));
        return 1;
    }

    QElapsedTimer clock;
    QList<qint64> frames;
    // Taken on the window's thread, where a freeze holds them back.
    QObject::connect(shell.window, &QQuickWindow::frameSwapped, shell.window, [&] { frames.append(clock.elapsed()); });
    clock.start();
    shell.click(ShellWindow::scenePoint(edit.accept));
    // The end is the first frame drawn once the edit is in the layer: the page shows it.
    int framesAtHandOver = -1;
    const bool done = QTest::qWaitFor(
        [&] {
            if (framesAtHandOver < 0 && edit.handedOver()) {
                framesAtHandOver = frames.size();
                shell.window->update();
            }
            return framesAtHandOver >= 0 && frames.size() > framesAtHandOver;
        },
        300000);
    if (!done) {
        std::fprintf(stderr, "the edit did not reach the layer\n");
        return 1;
    }
    const qint64 end = frames.last();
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
