/*
 * Runs ffmpeg as a child process to record segments and, when there are several, a second time to
 * join them. startRecord chooses the segment file and startEncoder launches the encoder; pausing
 * and stopping both end that process, and onRecordFinished then adds the written file to
 * m_segments. saveVideo goes straight to startCopy for a single file, or through the join and
 * onJoinFinished first. The copy runs on a worker thread and its outcome is applied to the members
 * when the watcher reports back. m_saving stays set from saveVideo until one of the outcomes is
 * reported, and keeps startRecord and a second save out meanwhile.
 */
#include "screenrecorder.h"

#include "localurl.h"
#include "pathsingleton.h"

#include <QAudioDeviceInfo>
#include <QCoreApplication>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QMetaEnum>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QtConcurrent>

#include <cerrno>
#include <cstdio>
#include <unistd.h>

namespace {

const QString errorStart = QStringLiteral("Невозможно начать запись экрана!");
const QString errorRecording = QStringLiteral("Во время записи экрана возникла ошибка");
const QString errorSave = QStringLiteral("Невозможно сохранить запись экрана!");

QString errorName(QProcess::ProcessError error)
{
    return QString::fromLatin1(QMetaEnum::fromType<QProcess::ProcessError>().valueToKey(error));
}

QList<ScreenRecorder::AudioInput> systemAudioInputs()
{
    QList<ScreenRecorder::AudioInput> inputs;
    // The realm decides which input format recordArguments names for the device: "pulse" when it
    // matches here, otherwise "alsa".
    for (const QAudioDeviceInfo& device : QAudioDeviceInfo::availableDevices(QAudio::AudioInput))
        inputs.append({device.deviceName(), device.realm().contains(QLatin1String("pulse"))});
    return inputs;
}

// Copies source over target through a temporary file beside the target, renamed over it only when
// complete: a failing copy leaves an existing target as it was. Like cp, the copy is not forced to
// the disk before the rename.
bool replaceWithCopy(const QString& source, const QString& target)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    const QFileInfo targetInfo(target);
    // The temporary file has to share the target's folder, because rename cannot cross file
    // systems. For a target "out.mp4" the name is ".out.mp4." plus six generated characters.
    QTemporaryFile out(targetInfo.absolutePath() + QStringLiteral("/.") + targetInfo.fileName() +
                       QStringLiteral(".XXXXXX"));
    if (!out.open())
        return false;
    const int from = in.handle();
    const int to = out.handle();
    bool ok = true;
    bool kernelCopy = true;
    QByteArray buffer;
    for (;;) {
        if (kernelCopy) {
            // Null offsets make the kernel read and advance both descriptors' own file positions.
            // If the call stops being usable, the read/write path below therefore continues
            // exactly where it left off.
            const ssize_t copied = ::copy_file_range(from, nullptr, to, nullptr, 64 << 20, 0);
            if (copied > 0)
                continue;
            if (copied == 0)
                break;
            if (errno == EINTR)
                continue;
            // These codes mean the call does not work for this pair of files or on this kernel, so
            // copying switches to the buffer for good. Other errors end the copy.
            if (errno != EXDEV && errno != ENOSYS && errno != EOPNOTSUPP && errno != EINVAL) {
                ok = false;
                break;
            }
            kernelCopy = false;
            buffer.resize(4 << 20);
        }
        const ssize_t got = ::read(from, buffer.data(), size_t(buffer.size()));
        if (got == 0)
            break;
        if (got < 0) {
            if (errno == EINTR)
                continue;
            ok = false;
            break;
        }
        // write may accept fewer bytes than offered, so the loop goes on from the first byte not
        // yet written until the whole piece is out.
        for (ssize_t done = 0; ok && done < got;) {
            const ssize_t put = ::write(to, buffer.constData() + done, size_t(got - done));
            if (put < 0 && errno == EINTR)
                continue;
            if (put <= 0)
                ok = false;
            else
                done += put;
        }
        if (!ok)
            break;
    }
    // QTemporaryFile creates its file for the owner alone, so the source's permissions are applied
    // before the file appears under the target name.
    if (!ok || !out.setPermissions(in.permissions()))
        return false;
    // The system call replaces an existing target in one step, whereas QFile::rename refuses to
    // overwrite.
    if (::rename(QFile::encodeName(out.fileName()).constData(), QFile::encodeName(target).constData()) != 0)
        return false;
    // The temporary name is gone after the rename. On the earlier returns auto-removal is still
    // on, so a failed copy cleans up its partial file.
    out.setAutoRemove(false);
    return true;
}

} // namespace

ScreenRecorder::ScreenRecorder(QObject* parent)
    : QObject(parent), m_recordProcess(new QProcess(this)), m_joinProcess(new QProcess(this)),
      m_audioSource(systemAudioInputs)
{
    for (QProcess* process : {m_recordProcess, m_joinProcess}) {
        // ffmpeg writes its messages to standard error; merging the channels lets the one
        // readyRead connection deliver them to the log.
        process->setProcessChannelMode(QProcess::MergedChannels);
        connect(process, &QProcess::readyRead, this, [this, process]() { logOutput(process); });
    }
    connect(m_recordProcess, &QProcess::started, this, &ScreenRecorder::onRecordStarted);
    connect(m_recordProcess, &QProcess::errorOccurred, this, &ScreenRecorder::onRecordError);
    connect(m_recordProcess, qOverload<int, QProcess::ExitStatus>(&QProcess::finished), this,
            &ScreenRecorder::onRecordFinished);
    connect(m_joinProcess, &QProcess::errorOccurred, this, &ScreenRecorder::onJoinError);
    connect(m_joinProcess, qOverload<int, QProcess::ExitStatus>(&QProcess::finished), this,
            &ScreenRecorder::onJoinFinished);
}

ScreenRecorder::~ScreenRecorder()
{
    if (m_recordProcess->state() == QProcess::NotRunning)
        return;
    // Set before stopping: waitForFinished delivers finished() from inside this destructor, and
    // onRecordFinished must then neither restart the encoder nor emit recordingChanged.
    m_shuttingDown = true;
    stopRecord();
    m_recordProcess->waitForFinished(5000);
}

QString ScreenRecorder::defaultEncoder()
{
    const QString beside = QCoreApplication::applicationDirPath() + QStringLiteral("/ffmpeg");
    if (QFileInfo(beside).isExecutable())
        return beside;
    return QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
}

QString ScreenRecorder::encoder() const
{
    return m_encoder.isNull() ? defaultEncoder() : m_encoder;
}

QString ScreenRecorder::tmpFolder() const
{
    return PathSingleton::instance()->tmpDirPath();
}

QStringList ScreenRecorder::recordArguments(const QString& display, const QString& overlay,
                                            const QList<AudioInput>& inputs, const QString& file)
{
    // Order matters to ffmpeg: format options apply to the input that follows them. The display is
    // input 0 and the picture input 1, and "overlay=0:30" places the picture at the left edge, 30
    // pixels down. Sound, if any, comes third, and "-y" lets the output be overwritten without a
    // question.
    QStringList arguments{QStringLiteral("-f"),
                          QStringLiteral("x11grab"),
                          QStringLiteral("-framerate"),
                          QStringLiteral("30"),
                          QStringLiteral("-i"),
                          display,
                          QStringLiteral("-i"),
                          overlay,
                          QStringLiteral("-filter_complex"),
                          QStringLiteral("overlay=0:30")};
    if (!inputs.isEmpty()) {
        arguments << QStringLiteral("-f") << (inputs.first().pulse ? QStringLiteral("pulse") : QStringLiteral("alsa"))
                  << QStringLiteral("-i") << inputs.first().name;
    }
    arguments << QStringLiteral("-c:v") << QStringLiteral("libx264") << QStringLiteral("-preset")
              << QStringLiteral("ultrafast") << QStringLiteral("-pix_fmt") << QStringLiteral("yuv420p")
              << QStringLiteral("-y") << file;
    return arguments;
}

QStringList ScreenRecorder::joinArguments(const QString& listFile, const QString& resultFile)
{
    // "-c copy" joins the streams without encoding them again.
    return {QStringLiteral("-safe"),  QStringLiteral("0"),    QStringLiteral("-f"),
            QStringLiteral("concat"), QStringLiteral("-i"),   listFile,
            QStringLiteral("-c"),     QStringLiteral("copy"), resultFile};
}

void ScreenRecorder::startRecord()
{
    // A save in progress may still be reading the files this would delete. Resuming is also
    // ignored until the paused encoder has exited, because its file enters m_segments only then
    // and the next file number is the size of that list: with segments 0 and 1 stored, the next is
    // screen_rec_2.mp4.
    if (m_recordProcess->state() != QProcess::NotRunning || m_saving)
        return;
    const QString folder = tmpFolder();
    if (m_isPaused) {
        m_currentFile =
            folder + QStringLiteral("/screen_rec_") + QString::number(m_segments.size()) + QStringLiteral(".mp4");
        m_isPaused = false;
        emit pausedChanged(false);
    } else {
        m_segments.clear();
        m_currentFile = folder + QStringLiteral("/screen_rec_0.mp4");
    }
    // A file left from an earlier recording must not pass for this segment.
    QFile::remove(m_currentFile);

    // Asked again for each segment, so an input plugged in or removed during a pause is taken into
    // account on resuming.
    QList<AudioInput> inputs = m_audioSource ? m_audioSource() : QList<AudioInput>();
    qInfo() << "Audio inputs found:" << inputs.size();
    for (const AudioInput& input : inputs)
        qDebug() << "Audio input:" << input.name;
    // The encoder cannot open an input without a name.
    if (!inputs.isEmpty() && inputs.first().name.isEmpty()) {
        qWarning() << "The audio input has no name: recording without sound";
        inputs.clear();
    }
    m_errorText.clear();
    startEncoder(inputs);
}

void ScreenRecorder::startEncoder(const QList<AudioInput>& inputs)
{
    const QStringList arguments =
        recordArguments(qEnvironmentVariable("DISPLAY"),
                        QCoreApplication::applicationDirPath() + QStringLiteral("/wm.png"), inputs, m_currentFile);
    qInfo() << arguments;
    // Both flags describe this launch and are read by onRecordFinished, so they are set before the
    // process starts.
    m_withSound = !inputs.isEmpty();
    m_stopAsked = false;
    m_recordProcess->start(encoder(), arguments, QIODevice::ReadWrite);
}

void ScreenRecorder::onRecordStarted()
{
    // A segment started again without sound continues the recording already announced.
    if (m_restartedWithoutSound) {
        m_restartedWithoutSound = false;
        return;
    }
    // Also reached on resuming after a pause, when m_isRecording is already true and the signal
    // repeats the same value.
    m_isRecording = true;
    emit recordingChanged(true);
}

// A process that fails to start emits no finished(), so the recording state has to be reset here.
// After a crash finished() does follow, and onRecordFinished still keeps the file if there is one.
void ScreenRecorder::onRecordError(QProcess::ProcessError error)
{
    qInfo() << "ffmpeg process error: " << errorName(error);
    m_restartedWithoutSound = false;
    m_isRecording = false;
    m_errorText = errorStart;
    emit recordingChanged(false);
}

void ScreenRecorder::onRecordFinished(int exitCode, QProcess::ExitStatus status)
{
    logOutput(m_recordProcess);
    // A segment the encoder never wrote is no segment: saving must not look for it.
    const bool written = QFileInfo::exists(m_currentFile);
    // A segment is retried at most once: startEncoder with an empty list clears m_withSound, so a
    // second run without a file falls through to the error below.
    if (!written && m_withSound && !m_stopAsked && !m_shuttingDown) {
        qWarning() << "The audio input could not be opened: recording without sound";
        // True if the recording has already been announced, which keeps onRecordStarted silent. If
        // onRecordError cleared m_isRecording first, the restart is announced like a new
        // recording.
        m_restartedWithoutSound = m_isRecording;
        startEncoder({});
        return;
    }
    if (written)
        m_segments.append(m_currentFile);
    // A paused recording still counts as running, so its segment is stored but m_isRecording stays
    // true and no signal is sent.
    if (m_isPaused)
        return;
    qInfo() << "exit" << exitCode << status;
    m_isRecording = false;
    // The existence of the file decides about the error text; the exit code is merely logged.
    if (!written)
        m_errorText = errorRecording;
    if (!m_shuttingDown)
        emit recordingChanged(false);
}

void ScreenRecorder::pauseRecord()
{
    // Set before the encoder is told to quit, so that onRecordFinished takes the end of the
    // process for a pause.
    m_isPaused = true;
    emit pausedChanged(true);
    finishSegment();
}

void ScreenRecorder::finishSegment()
{
    m_stopAsked = true;
    // "q" on its input makes the encoder finish the file and exit; an encoder still starting (started
    // again without sound) reads it once it runs.
    if (m_recordProcess->state() != QProcess::NotRunning) {
        m_recordProcess->write("q");
        // Qt closes the channel once the pending "q" has been written, so the key is not lost.
        m_recordProcess->closeWriteChannel();
    }
}

void ScreenRecorder::stopRecord()
{
    finishSegment();
    // While paused, onRecordFinished has skipped its signal, so the end of the recording is
    // announced here. Without a pause, onRecordFinished announces it when the encoder exits.
    if (m_isPaused) {
        m_isPaused = false;
        emit pausedChanged(false);
        m_isRecording = false;
        emit recordingChanged(false);
    }
}

QString ScreenRecorder::getError()
{
    // The text stays until startRecord begins another segment and clears it.
    return m_errorText;
}

void ScreenRecorder::saveVideo(QUrl path)
{
    if (m_saving)
        return;
    m_saving = true;
    m_saveTarget = path;
    // This also covers a retry after a join that worked and a copy that failed: m_segments is then
    // empty and m_currentFile names the joined file, which is copied without joining again.
    if (m_segments.size() < 2) {
        startCopy();
        return;
    }
    const QString folder = tmpFolder();
    QFile list(folder + QStringLiteral("/rec_files.txt"));
    if (!list.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) {
        qInfo() << "failed open rec_files.txt";
        m_errorText = errorSave;
        m_saving = false;
        emit videoSaved(false, m_errorText, false);
        return;
    }
    // Bare names such as "file 'screen_rec_0.mp4'" are resolved by ffmpeg against the list's own
    // folder, so list and segments must stay together.
    for (const QString& segment : qAsConst(m_segments))
        list.write(QStringLiteral("file '%1'\n").arg(QFileInfo(segment).fileName()).toUtf8());
    list.close();

    // The join has no overwrite switch: a joined file left by an earlier, failed save would make
    // the encoder wait for an answer and would then be saved in place of this recording.
    const QString result = folder + QStringLiteral("/result_rec.mp4");
    QFile::remove(result);
    m_joinProcess->start(encoder(), joinArguments(list.fileName(), result), QIODevice::ReadWrite);
}

void ScreenRecorder::onJoinFinished(int exitCode, QProcess::ExitStatus status)
{
    logOutput(m_joinProcess);
    qInfo() << "concatProcess exit" << exitCode << status;
    if (!QFileInfo::exists(tmpFolder() + QStringLiteral("/result_rec.mp4"))) {
        // The segments stay, so a new save joins again.
        m_errorText = errorSave;
        m_saving = false;
        emit videoSaved(false, m_errorText, false);
        return;
    }
    startCopy();
}

void ScreenRecorder::onJoinError(QProcess::ProcessError error)
{
    qInfo() << "ffmpeg process error: " << errorName(error);
    // Any other failure ends in finished(), which reports it once.
    if (error != QProcess::FailedToStart)
        return;
    // No finished() follows a failed start, so m_saving must be released here or later saves and
    // recordings would be refused.
    m_errorText = errorSave;
    m_saving = false;
    emit videoSaved(false, m_errorText, false);
}

ScreenRecorder::SaveState ScreenRecorder::copyRecording(SaveState state)
{
    state.result = false;
    if (state.segments.size() > 1) {
        state.currentFile = state.tmpFolder + QStringLiteral("/result_rec.mp4");
        if (QFileInfo::exists(state.currentFile)) {
            // The joined file now stands for the segments. Clearing the list tells the GUI thread,
            // through the returned state, that a later save has nothing left to join.
            for (const QString& segment : qAsConst(state.segments))
                QFile::remove(segment);
            state.segments.clear();
        }
        qInfo() << "done concat";
    }
    if (!QFileInfo::exists(state.currentFile))
        return state;
    if (!replaceWithCopy(state.currentFile, state.target)) {
        qInfo() << "error remove file while saving screen rec" << state.target;
        return state;
    }
    // Deleted only after the copy succeeded; after a failed copy the recording remains for another
    // attempt.
    QFile::remove(state.currentFile);
    state.result = true;
    return state;
}

void ScreenRecorder::startCopy()
{
    SaveState state{tmpFolder(), m_segments, m_currentFile, LocalUrl::toPath(m_saveTarget), false};
    auto* watcher = new QFutureWatcher<SaveState>(this);
    // Connected before setFuture so that even a very quick copy cannot finish unnoticed. The
    // watcher is a child of the recorder, so the handler does not run once the recorder is gone.
    connect(watcher, &QFutureWatcher<SaveState>::finished, this, [this, watcher]() {
        const SaveState done = watcher->result();
        watcher->deleteLater();
        m_segments = done.segments;
        m_currentFile = done.currentFile;
        m_saveTarget.clear();
        // Released before the signal, so a slot can call saveVideo again at once. The last
        // argument is true when the copy failed but the recording still exists and can be saved
        // elsewhere.
        m_saving = false;
        emit videoSaved(done.result, QString(), !done.result && QFileInfo::exists(m_currentFile));
    });
    watcher->setFuture(QtConcurrent::run(&ScreenRecorder::copyRecording, state));
}

void ScreenRecorder::logOutput(QProcess* process)
{
    // readAll empties the buffer, so the extra calls from the finished handlers log just what
    // readyRead had not yet delivered.
    const QByteArray output = process->readAll();
    if (!output.isEmpty())
        qInfo().noquote() << QString::fromLocal8Bit(output).trimmed();
}
