// Saving a screen recording: the recorder's copy task for a 512 MB one-segment recording against
// cp, and a two-segment save (the encoder's join with the recorder's arguments, then the copy task)
// against ffmpeg's concat plus cp. Prints medians of five runs in milliseconds and
// "ratio: ours / reference" over both.
#include "screenrecorder.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <unistd.h>

namespace {

constexpr int runs = 5;

// Takes its vector by value, so sorting leaves the caller's run order alone. It needs at least one
// value. The five runs give index 5 / 2 = 2, the third smallest; an even count would give the
// upper of the two middle values.
double median(QVector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

// Blocks without a time limit until the program ends. A program that cannot be started, crashes or
// exits with a non-zero code gives false. Its output stays in the process object's buffer and does
// not mix with the printed results.
bool run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    return process.waitForFinished(-1) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// Writes whole chunks of 1 MiB, so a size that is no multiple of that is rounded up; 512 MiB takes
// exactly 512 passes.
bool makeFile(const QString& path, qint64 size)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QByteArray chunk(1 << 20, Qt::Uninitialized);
    // The unsigned factor makes the product wrap modulo 2^32 instead of overflowing a signed int.
    // The cast keeps the low eight bits after the shift: i = 1 gives the byte 0xBB.
    for (int i = 0; i < chunk.size(); ++i)
        chunk[i] = char((i * 2654435761u) >> 13);
    for (qint64 written = 0; written < size; written += chunk.size())
        file.write(chunk);
    return true;
}

// Segments as the recorder leaves them: hard links to the masters, so the copy task may delete them.
QStringList linkSegments(const QStringList& masters, const QString& folder)
{
    QStringList segments;
    for (int i = 0; i < masters.size(); ++i) {
        const QString segment = folder + QStringLiteral("/screen_rec_%1.mp4").arg(i);
        // The segment names repeat on every run, and link() fails when the new name already
        // exists.
        QFile::remove(segment);
        ::link(QFile::encodeName(masters.at(i)).constData(), QFile::encodeName(segment).constData());
        segments << segment;
    }
    return segments;
}

double oursSave(const QStringList& masters, const QString& folder, const QString& target, const QString& ffmpeg)
{
    const QStringList segments = linkSegments(masters, folder);
    // Started after the links are made, so only the list, the join and the copy are timed.
    QElapsedTimer clock;
    clock.start();
    if (segments.size() > 1) {
        QFile list(folder + QStringLiteral("/rec_files.txt"));
        list.open(QIODevice::WriteOnly | QIODevice::Truncate);
        // Bare file names are enough, since ffmpeg's concat resolves them against the folder of
        // the list, where the segments lie too.
        for (const QString& segment : segments)
            list.write(QStringLiteral("file '%1'\n").arg(QFileInfo(segment).fileName()).toUtf8());
        // Closing flushes the list to disk before the encoder process reads it.
        list.close();
        const QString result = folder + QStringLiteral("/result_rec.mp4");
        QFile::remove(result);
        run(ffmpeg, ScreenRecorder::joinArguments(list.fileName(), result));
    }
    ScreenRecorder::SaveState state{folder, segments, segments.last(), target, false};
    state = ScreenRecorder::copyRecording(state);
    const double ms = clock.nsecsElapsed() / 1e6;
    if (!state.result)
        std::fprintf(stderr, "save failed\n");
    return ms;
}

// Reads the masters directly and deletes nothing. One master costs a plain cp; several are first
// joined into a file of their own, which cp then copies, so their data is written twice.
double referenceSave(const QStringList& masters, const QString& folder, const QString& target, const QString& ffmpeg)
{
    QElapsedTimer clock;
    clock.start();
    QString source = masters.first();
    if (masters.size() > 1) {
        QFile list(folder + QStringLiteral("/ref_files.txt"));
        list.open(QIODevice::WriteOnly | QIODevice::Truncate);
        for (const QString& master : masters)
            list.write(QStringLiteral("file '%1'\n").arg(master).toUtf8());
        list.close();
        source = folder + QStringLiteral("/ref_result.mp4");
        // The list holds absolute paths, which concat refuses unless safe is 0. Stream copy joins
        // the parts without encoding them again.
        run(ffmpeg, {QStringLiteral("-y"), QStringLiteral("-safe"), QStringLiteral("0"), QStringLiteral("-f"),
                     QStringLiteral("concat"), QStringLiteral("-i"), list.fileName(), QStringLiteral("-c"),
                     QStringLiteral("copy"), source});
    }
    run(QStringLiteral("cp"), {QStringLiteral("-f"), source, target});
    return clock.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QString ffmpeg = ScreenRecorder::defaultEncoder();
    // Under the system's temporary folder (TMPDIR): point it at the disk to be measured.
    QTemporaryDir dir;
    if (ffmpeg.isEmpty() || !dir.isValid()) {
        std::fprintf(stderr, "needs ffmpeg and a writable folder\n");
        return 1;
    }
    const QString folder = dir.path();

    const QString big = folder + QStringLiteral("/master_big.mp4");
    // With a single segment neither save runs ffmpeg, so these bytes need not be a playable video.
    makeFile(big, qint64(512) << 20);
    QStringList parts;
    for (int i = 0; i < 2; ++i) {
        const QString part = folder + QStringLiteral("/master_part%1.mp4").arg(i);
        // Both parts share codec, size, rate and pixel format, as a join by stream copy requires.
        // Each holds 6 s * 30 = 180 frames, stored losslessly by the zero quantiser, which keeps
        // the files large.
        run(ffmpeg, {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-f"), QStringLiteral("lavfi"),
                     QStringLiteral("-i"), QStringLiteral("testsrc2=size=1920x1080:rate=30"), QStringLiteral("-t"),
                     QStringLiteral("6"), QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-preset"),
                     QStringLiteral("ultrafast"), QStringLiteral("-qp"), QStringLiteral("0"),
                     QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"), QStringLiteral("-y"), part});
        parts << part;
    }
    const QString target = folder + QStringLiteral("/target.mp4");

    QVector<double> oursOne, refOne, oursTwo, refTwo;
    // Each pass runs all four saves in turn, so a slow change in the machine's load reaches both
    // sides.
    for (int i = 0; i < runs; ++i) {
        oursOne << oursSave({big}, folder, target, ffmpeg);
        refOne << referenceSave({big}, folder, target, ffmpeg);
        oursTwo << oursSave(parts, folder, target, ffmpeg);
        refTwo << referenceSave(parts, folder, target, ffmpeg);
    }
    // Sums of medians, so the slower case weighs more: 400 + 300 ms against 500 + 200 ms gives
    // 1.0, whereas averaging the separate ratios 0.8 and 1.5 would give 1.15.
    const double ours = median(oursOne) + median(oursTwo);
    const double reference = median(refOne) + median(refTwo);
    std::printf("segment_one_mb: %lld\n", QFileInfo(big).size() >> 20);
    std::printf("segments_two_mb: %lld\n", (QFileInfo(parts[0]).size() + QFileInfo(parts[1]).size()) >> 20);
    std::printf("ours_one_segment_ms: %.1f\n", median(oursOne));
    std::printf("cp_one_segment_ms: %.1f\n", median(refOne));
    std::printf("ours_two_segments_ms: %.1f\n", median(oursTwo));
    std::printf("concat_cp_two_segments_ms: %.1f\n", median(refTwo));
    std::printf("ratio: %.3f\n", ours / reference);
    return 0;
}
