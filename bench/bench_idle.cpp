// The whole program at rest: the built Pagemoor started as a user starts it, with a book of three
// spreads (-f, which opens the reader), and without a book (the editor screen), under the X display,
// and the editor screen once more after its reader was opened and closed (xdotool input), each left
// alone for ten seconds once its start-up has settled. The CPU time of the program's threads and of
// any process it started, and the wake-ups of its main thread a second (its sleeps of its own accord,
// from /proc), against a bare QQuickView of an empty window (this program run again) measured the
// same way in the same run.
// Prints "name: value" lines and ends with "ratio: X" (the program with its book / the bare window,
// counted as at least 0.01 %).

#include "benchbook.h"
#include "localurl.h"
#include "pathsingleton.h"
#include "programrun.h"

#include <QDir>
#include <QGuiApplication>
#include <QJSEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

constexpr int kSpreads = 3;
constexpr int kMeasureMs = 10000;
const char* const kBareWindow = "--bare-window";

// Nanoseconds on a CPU of every thread of `pid` that is alive now.
qint64 threadsCpuNs(const QString& pid)
{
    qint64 total = 0;
    const QString tasks = QStringLiteral("/proc/") + pid + QStringLiteral("/task");
    for (const QString& task : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile stat(tasks + QLatin1Char('/') + task + QStringLiteral("/schedstat"));
        if (stat.open(QIODevice::ReadOnly))
            total += stat.readAll().split(' ').value(0).toLongLong();
    }
    return total;
}

// The process and every process below it, by the parents /proc gives.
QStringList processTree(qint64 root)
{
    QMultiHash<QString, QString> children;
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile stat(QStringLiteral("/proc/") + entry + QStringLiteral("/stat"));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // The parent follows the command name, which stands in parentheses and may hold spaces.
        const QByteArray line = stat.readAll();
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1)
            children.insert(QString::fromLatin1(fields.at(1)), entry);
    }
    QStringList tree{QString::number(root)};
    for (int i = 0; i < tree.size(); ++i)
        tree += children.values(tree.at(i));
    return tree;
}

qint64 treeCpuNs(qint64 root)
{
    qint64 total = 0;
    for (const QString& pid : processTree(root))
        total += threadsCpuNs(pid);
    return total;
}

// How often the process's main thread went to sleep of its own accord: each wake-up of its event
// loop from its poll ends one such sleep.
qint64 mainThreadSleeps(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/task/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("voluntary_ctxt_switches:"))
            return line.mid(line.indexOf(':') + 1).trimmed().toLongLong();
    }
    return -1;
}

struct Rest
{
    double cpuPercent = -1;
    double wakeupsPerSecond = -1;
};

// Per cent of one core that the process tree used over `ms` of the event loop, and the wake-ups of
// its main thread a second.
Rest restOver(qint64 root, int ms)
{
    const qint64 before = treeCpuNs(root);
    const qint64 sleepsBefore = mainThreadSleeps(root);
    QElapsedTimer wall;
    wall.start();
    QTest::qWait(ms);
    Rest rest;
    rest.cpuPercent = 100.0 * double(treeCpuNs(root) - before) / double(wall.nsecsElapsed());
    const qint64 sleepsAfter = mainThreadSleeps(root);
    if (sleepsBefore >= 0 && sleepsAfter >= sleepsBefore)
        rest.wakeupsPerSecond = double(sleepsAfter - sleepsBefore) * 1e9 / double(wall.nsecsElapsed());
    return rest;
}

double cpuPercentOver(qint64 root, int ms)
{
    return restOver(root, ms).cpuPercent;
}

// Start-up has settled once two seconds in a row each cost less than a twentieth of a core, after
// at least five seconds.
bool settle(QProcess& process)
{
    QTest::qWait(5000);
    int quiet = 0;
    for (int second = 0; second < 60 && quiet < 2; ++second) {
        if (process.state() != QProcess::Running)
            return false;
        quiet = cpuPercentOver(process.processId(), 1000) < 5.0 ? quiet + 1 : 0;
    }
    return quiet == 2;
}

// Runs xdotool; its output goes to `output`. False when it failed.
bool xdotool(const QStringList& arguments, QString* output = nullptr)
{
    QProcess run;
    run.start(QStringLiteral("xdotool"), arguments);
    if (!run.waitForFinished(20000) || run.exitStatus() != QProcess::NormalExit || run.exitCode() != 0)
        return false;
    if (output)
        *output = QString::fromLatin1(run.readAllStandardOutput());
    return true;
}

// Opens the reader with its button, at the bottom-right corner of the program's window, lets it
// settle and closes it with Escape, as a user does.
bool openAndCloseReader(qint64 pid)
{
    // The program's largest window is its main one.
    QString window;
    int width = 0;
    int height = 0;
    QString found;
    if (!xdotool({QStringLiteral("search"), QStringLiteral("--pid"), QString::number(pid)}, &found))
        return false;
    const QStringList windows = found.split('\n', Qt::SkipEmptyParts);
    for (const QString& candidate : windows) {
        int w = 0;
        int h = 0;
        QString geometry;
        xdotool({QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), candidate.trimmed()}, &geometry);
        for (const QString& line : geometry.split('\n')) {
            if (line.startsWith(QLatin1String("WIDTH=")))
                w = line.mid(6).toInt();
            else if (line.startsWith(QLatin1String("HEIGHT=")))
                h = line.mid(7).toInt();
        }
        if (qint64(w) * h > qint64(width) * height) {
            window = candidate.trimmed();
            width = w;
            height = h;
        }
    }
    if (window.isEmpty() || width <= 0 || height <= 0)
        return false;
    // The button: 80 pixels square, 20 from the corner, at the scale of a full-HD window.
    if (!xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), window, QString::number(width - 60),
                  QString::number(height - 60), QStringLiteral("click"), QStringLiteral("1")}))
        return false;
    QTest::qWait(5000);
    return xdotool({QStringLiteral("key"), QStringLiteral("--window"), window, QStringLiteral("Escape")});
}

// The program at rest, CPU -1 when it did not start or settle. `before` runs on the settled program
// (input to its window); it settles again afterwards.
Rest idleOf(const QString& program, const QStringList& arguments, const QString& home,
            const std::function<bool(qint64)>& before = {})
{
    QProcess process;
    process.setProcessEnvironment(programEnvironment(home));
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start(program, arguments);
    Rest rest;
    if (process.waitForStarted(10000) && settle(process) &&
        (!before || (before(process.processId()) && settle(process))))
        rest = restOver(process.processId(), kMeasureMs);
    process.kill();
    process.waitForFinished(5000);
    return rest;
}

int bareWindow(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    QQuickView view;
    view.setContent(QUrl(), nullptr, new QQuickItem);
    view.resize(1920, 1080);
    view.show();
    return app.exec();
}

// A book of three spreads, each with a photograph-like full-page layer, saved and packed as the page
// panel saves it.
bool writeBook(const QString& target)
{
    benchbook::Canvas canvas;
    SlideModel model;
    benchbook::buildBook(model, canvas, kSpreads, 1,
                         [](int row, int) { return benchbook::photo(benchbook::kFullHd, row); });
    QJSEngine engine;
    engine.globalObject().setProperty(QStringLiteral("written"), QJSValue());
    model.saveToFile(engine.evaluate(QStringLiteral("(function(ok) { written = ok; })")));
    if (!QTest::qWaitFor([&] { return !engine.globalObject().property(QStringLiteral("written")).isUndefined(); },
                         60000) ||
        !engine.globalObject().property(QStringLiteral("written")).toBool())
        return false;
    bool packed = false;
    bool failed = false;
    QObject::connect(&model, &SlideModel::projectSaved, [&] { packed = true; });
    QObject::connect(&model, &SlideModel::projectSaveErrored, [&] { failed = true; });
    model.packProject(LocalUrl::fromPath(target));
    return QTest::qWaitFor([&] { return packed || failed; }, 60000) && packed && QFileInfo(target).isFile();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && qstrcmp(argv[1], kBareWindow) == 0)
        return bareWindow(argc, argv);

    // The book is written under a home of this run's own; the program gets homes of its own.
    QTemporaryDir work;
    qputenv("HOME", work.filePath(QStringLiteral("bench")).toUtf8());
    qputenv("XDG_DATA_HOME", work.filePath(QStringLiteral("bench/.local/share")).toUtf8());
    qputenv("XDG_CONFIG_HOME", work.filePath(QStringLiteral("bench/.config")).toUtf8());
    QGuiApplication app(argc, argv);
    PathSingleton::instance()->appVersion = QStringLiteral("1.6.0");

    const QString book = work.filePath(QStringLiteral("book.kelm"));
    if (!writeBook(book)) {
        std::fprintf(stderr, "the book could not be written\n");
        return 1;
    }
    QDir().mkpath(work.filePath(QStringLiteral("reader")));
    QDir().mkpath(work.filePath(QStringLiteral("editor")));
    const Rest reader = idleOf(QStringLiteral(PAGEMOOR_EXECUTABLE), {QStringLiteral("-f"), book},
                               work.filePath(QStringLiteral("reader")));
    const Rest editor = idleOf(QStringLiteral(PAGEMOOR_EXECUTABLE), {}, work.filePath(QStringLiteral("editor")));
    // The editor after the reader was opened by its button (the bottom-right corner of the window)
    // and closed with Escape.
    QDir().mkpath(work.filePath(QStringLiteral("after")));
    const Rest afterReader =
        idleOf(QStringLiteral(PAGEMOOR_EXECUTABLE), {}, work.filePath(QStringLiteral("after")), openAndCloseReader);
    const Rest bare = idleOf(QCoreApplication::applicationFilePath(), {QString::fromLatin1(kBareWindow)}, QString());
    if (reader.cpuPercent < 0 || editor.cpuPercent < 0 || bare.cpuPercent < 0) {
        std::fprintf(stderr, "a program did not start or did not settle\n");
        return 1;
    }
    std::printf("idle_cpu_percent: %.3f\n", reader.cpuPercent);
    std::printf("wakeups_per_s: %.2f\n", reader.wakeupsPerSecond);
    std::printf("editor_idle_cpu_percent: %.3f\n", editor.cpuPercent);
    std::printf("editor_wakeups_per_s: %.2f\n", editor.wakeupsPerSecond);
    std::printf("after_reader_idle_cpu_percent: %.3f\n", afterReader.cpuPercent);
    std::printf("after_reader_wakeups_per_s: %.2f\n", afterReader.wakeupsPerSecond);
    std::printf("bare_window_idle_cpu_percent: %.3f\n", bare.cpuPercent);
    std::printf("bare_window_wakeups_per_s: %.2f\n", bare.wakeupsPerSecond);
    // A bare window rests almost entirely: below a hundredth of a per cent it counts as that.
    std::printf("ratio: %.2f\n", reader.cpuPercent / std::max(bare.cpuPercent, 0.01));
    return 0;
}
