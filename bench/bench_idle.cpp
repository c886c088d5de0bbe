// The whole program at rest: the built Pagemoor started as a user starts it, with a book of three
// spreads (-f, which opens the reader), and without a book (the editor screen), under the X display,
// each left alone for ten seconds once its start-up has settled. The CPU time of the program's
// threads and of any process it started, against a bare QQuickView of an empty window (this program
// run again) measured the same way in the same run.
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

// Per cent of one core that the process tree used over `ms` of the event loop.
double cpuPercentOver(qint64 root, int ms)
{
    const qint64 before = treeCpuNs(root);
    QElapsedTimer wall;
    wall.start();
    QTest::qWait(ms);
    return 100.0 * double(treeCpuNs(root) - before) / double(wall.nsecsElapsed());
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

// The program's idle CPU use, -1 when it did not start or settle.
double idleOf(const QString& program, const QStringList& arguments, const QString& home)
{
    QProcess process;
    process.setProcessEnvironment(programEnvironment(home));
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start(program, arguments);
    double percent = -1;
    if (process.waitForStarted(10000) && settle(process))
        percent = cpuPercentOver(process.processId(), kMeasureMs);
    process.kill();
    process.waitForFinished(5000);
    return percent;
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
    const double reader = idleOf(QStringLiteral(PAGEMOOR_EXECUTABLE), {QStringLiteral("-f"), book},
                                 work.filePath(QStringLiteral("reader")));
    const double editor = idleOf(QStringLiteral(PAGEMOOR_EXECUTABLE), {}, work.filePath(QStringLiteral("editor")));
    const double bare = idleOf(QCoreApplication::applicationFilePath(), {QString::fromLatin1(kBareWindow)}, QString());
    if (reader < 0 || editor < 0 || bare < 0) {
        std::fprintf(stderr, "a program did not start or did not settle\n");
        return 1;
    }
    std::printf("idle_cpu_percent: %.3f\n", reader);
    std::printf("editor_idle_cpu_percent: %.3f\n", editor);
    std::printf("bare_window_idle_cpu_percent: %.3f\n", bare);
    // A bare window rests almost entirely: below a hundredth of a per cent it counts as that.
    std::printf("ratio: %.2f\n", reader / std::max(bare, 0.01));
    return 0;
}
