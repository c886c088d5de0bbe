// A 200 MB installer from the loopback FTP server through the Updater, against curl fetching the same
// file in the same run; meanwhile a 10 ms timer on the GUI thread records the longest gap between its
// ticks. Needs the FTP port 21 (run as root) and /usr/bin/python3 with pyftpdlib.

#include "updater.h"
#include "updaterig.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTimer>

#include <algorithm>
#include <cstdio>

using namespace UpdateRig;

namespace {

constexpr int installerBytes = 200 * 1024 * 1024;
constexpr int runs = 3;

// The vector is taken by value, so sorting leaves the caller's figures in run order. It must hold
// at least one value; with three runs the index is 3 / 2 = 1, the middle figure.
double median(QVector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

// Records the longest time between two ticks of a 10 ms timer while it runs.
class TickWatch : public QObject
{
public:
    TickWatch()
    {
        timer.setInterval(10);
        // A coarse timer may shift its ticks by some percent of the interval to save wake-ups,
        // which would blur the gaps being measured.
        timer.setTimerType(Qt::PreciseTimer);
        // restart() returns the milliseconds since the previous tick and sets the clock going
        // again in one call, so no time falls between two gaps. An idle event loop gives about 10;
        // a handler that holds the thread for 80 ms shows up as a gap of at least 80.
        QObject::connect(&timer, &QTimer::timeout, this,
                         [this] { longestGapMs = std::max(longestGapMs, clock.restart()); });
    }
    void start()
    {
        longestGapMs = 0;
        clock.start();
        timer.start();
    }
    // The stretch since the last tick counts as well, because a thread blocked right up to this
    // call has had no chance to tick. With a longest gap of 12 ms so far and the last tick 400 ms
    // ago, the result is 400.
    qint64 stop()
    {
        timer.stop();
        return std::max(longestGapMs, clock.elapsed());
    }

private:
    QTimer timer;
    QElapsedTimer clock;
    qint64 longestGapMs = 0;
};

// Times one curl process from its launch to its exit, start-up included. It blocks the calling
// thread, and a failure ends the whole benchmark, so a returned figure stands for a complete file.
double curlFetchMs(const Rig& rig, const QString& target)
{
    // The account goes through a config file, not the command line.
    const QString config = rig.dir.filePath("curl.cfg");
    // With "silent" and "show-error" curl prints no progress but still reports failures, which the
    // forwarded channels bring to this program's own output.
    Rig::writeFile(config, "user = \"" + (ftpUser + ':' + ftpPassword).toUtf8() +
                               "\"\nurl = \"ftp://127.0.0.1:21/a/setup64.exe\"\n"
                               "output = \"" +
                               target.toUtf8() + "\"\nsilent\nshow-error\n");
    // Without this, the file of the previous run could satisfy the size check below.
    QFile::remove(target);
    QProcess curl;
    curl.setProcessChannelMode(QProcess::ForwardedChannels);
    QElapsedTimer clock;
    clock.start();
    curl.start(QStringLiteral("curl"), {"-K", config});
    if (!curl.waitForFinished(300000) || curl.exitCode() != 0 || QFileInfo(target).size() != installerBytes)
        qFatal("curl failed to fetch the installer");
    return double(clock.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // The names have to be set before updateDir is worked out below, since AppLocalDataLocation is
    // built from the organization and application names. The version stays under the 1.7 that the
    // served version file announces.
    QCoreApplication::setOrganizationName(QStringLiteral("Kelm"));
    QCoreApplication::setApplicationName(QStringLiteral("PagemoorBench"));
    QCoreApplication::setApplicationVersion(QStringLiteral("1.6.0.0"));

    Rig rig;
    if (!rig.dir.isValid() || !rig.startHttp() || !rig.startFtp())
        qFatal("the loopback service or FTP server did not start");
    QByteArray body = installerBody(installerBytes, 0);
    rig.putFile("a/version.xml", versionFile("1.7"));
    // The checksum of the stored installer goes into the service's reply as decimal text, so the
    // reply has to be made after the file is put in place.
    const quint32 crc = rig.putFile("a/setup64.exe", body);
    rig.putFile("a/setup64.exe.sig", "signature");
    // The 200 MB buffer is not needed here once the file is stored, so it is let go before the
    // timed runs.
    body.clear();
    rig.setReply(reply("ftp://127.0.0.1", {{"a/version.xml", "0"}, {"a/setup64.exe", QString::number(crc)}}));

    Updater updater(rig.settings());
    // The spy has to exist before the check begins, or an early signal would go unrecorded.
    QSignalSpy offered(&updater, &Updater::notifyNewVersion);
    updater.checkForUpdates();
    if (!offered.wait(30000))
        qFatal("no offer from the loopback service");

    const QString updateDir =
        QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) + QStringLiteral("/update");
    QVector<double> oursMs;
    QVector<double> completeMs;
    QVector<double> curlMs;
    qint64 transferGapMs = 0;
    qint64 overallGapMs = 0;
    TickWatch ticks;
    for (int run = 0; run < runs; ++run) {
        // Each run starts without the update folder, so nothing an earlier run left there can
        // shorten the download.
        QDir(updateDir).removeRecursively();
        QElapsedTimer clock;
        double transferDoneMs = 0;
        // The lambda refers to clock and transferDoneMs, which live for one pass of the loop only.
        // The connection must therefore be cut before the pass ends, as is done after the wait.
        const QMetaObject::Connection progress =
            QObject::connect(&updater, &Updater::progressChanged, [&](double value) {
                // A zero transferDoneMs means the end has not been seen yet, so a repeated report
                // of full progress neither moves the time nor splits the watch again.
                if (value >= 1.0 && transferDoneMs == 0) {
                    transferDoneMs = double(clock.nsecsElapsed()) / 1e6;
                    // Closes the watch for the transfer and opens a new one, so that work done
                    // between full progress and downloadComplete is not charged to the transfer's
                    // gap.
                    transferGapMs = std::max(transferGapMs, ticks.stop());
                    ticks.start();
                }
            });
        QSignalSpy completed(&updater, &Updater::downloadComplete);
        ticks.start();
        clock.start();
        updater.downloadInstaller();
        // The wait runs an event loop on this thread, which is what lets the tick timer fire while
        // the download goes on.
        if (!completed.wait(300000))
            qFatal("the installer did not arrive");
        completeMs.append(double(clock.nsecsElapsed()) / 1e6);
        overallGapMs = std::max(overallGapMs, ticks.stop());
        QObject::disconnect(progress);
        oursMs.append(transferDoneMs);

        // Curl runs after the watch has stopped, because waiting for the process blocks this
        // thread and would count as a huge gap.
        curlMs.append(curlFetchMs(rig, rig.dir.filePath("curl-installer")));
    }

    // The ratio sets the transfer alone against curl and leaves out what the updater does after
    // full progress. Medians of 1500 ms and 1000 ms would print 1.500, so a figure above 1 means
    // the updater is slower.
    const double ours = median(oursMs);
    const double reference = median(curlMs);
    std::printf("installer_mb: %d\n", installerBytes / (1024 * 1024));
    std::printf("updater_transfer_ms: %.1f\n", ours);
    std::printf("updater_until_download_complete_ms: %.1f\n", median(completeMs));
    std::printf("curl_ms: %.1f\n", reference);
    std::printf("longest_tick_gap_during_transfer_ms: %lld\n", static_cast<long long>(transferGapMs));
    std::printf("longest_tick_gap_including_checksum_ms: %lld\n", static_cast<long long>(overallGapMs));
    std::printf("ratio: %.3f\n", ours / reference);
    return 0;
}
