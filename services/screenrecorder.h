#pragma once

#include <QObject>
#include <QProcess>
#include <QStringList>
#include <QUrl>

#include <functional>

// Records the desktop (and the first audio input, if any) into MP4 segments with the video encoder
// ffmpeg, one segment per stretch between pauses, in this run's temporary folder; saving joins the
// segments with the encoder and copies the result to the file the caller chose. An audio input without
// a name, or one the encoder cannot open, does not stop a recording: it goes on without sound, and
// the log says so.
class ScreenRecorder : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool isRecording READ isRecording NOTIFY recordingChanged)
    Q_PROPERTY(bool isPaused READ isPaused NOTIFY pausedChanged)

public:
    struct AudioInput
    {
        QString name;
        bool pulse = false; // a PulseAudio source, else an ALSA device
    };

    // What the copy task starts from and what it leaves behind; it works on these copies and the
    // GUI thread applies the outcome.
    struct SaveState
    {
        QString tmpFolder;
        QStringList segments;
        QString currentFile;
        QString target;
        bool result = false;
    };

    explicit ScreenRecorder(QObject* parent = nullptr);
    ~ScreenRecorder() override;

    bool isRecording() const { return m_isRecording; }
    bool isPaused() const { return m_isPaused; }

    // Native only. The encoder: "ffmpeg" beside the executable, else the one on PATH.
    static QString defaultEncoder();
    void setEncoder(const QString& program) { m_encoder = program; }
    // The audio inputs, first one recorded; by default the multimedia library's input devices.
    void setAudioInputSource(std::function<QList<AudioInput>()> source) { m_audioSource = std::move(source); }

    // The encoder's arguments for recording into file with the given audio inputs.
    static QStringList recordArguments(const QString& display, const QString& overlay, const QList<AudioInput>& inputs,
                                       const QString& file);
    // The encoder's arguments that join the segments listed in listFile into resultFile.
    static QStringList joinArguments(const QString& listFile, const QString& resultFile);
    // The copy task (any thread): with more than one segment the joined file replaces them; the
    // recording is then copied over the target through a temporary file beside it.
    static SaveState copyRecording(SaveState state);

    Q_INVOKABLE void startRecord();
    Q_INVOKABLE void pauseRecord();
    Q_INVOKABLE void stopRecord();
    Q_INVOKABLE void saveVideo(QUrl path);
    Q_INVOKABLE QString getError();

signals:
    void recordingChanged(bool isRecording);
    void pausedChanged(bool isPaused);
    void videoSaved(bool saveResult, QString error, bool showDialog);

private:
    void onRecordStarted();
    void onRecordError(QProcess::ProcessError error);
    void onRecordFinished(int exitCode, QProcess::ExitStatus status);
    void startEncoder(const QList<AudioInput>& inputs);
    void onJoinFinished(int exitCode, QProcess::ExitStatus status);
    void onJoinError(QProcess::ProcessError error);
    void finishSegment();
    void startCopy();
    void logOutput(QProcess* process);
    QString tmpFolder() const;
    QString encoder() const;

    bool m_isRecording = false;
    bool m_isPaused = false;
    QProcess* m_recordProcess;
    QProcess* m_joinProcess;
    bool m_shuttingDown = false;
    QString m_errorText;
    QString m_currentFile;
    QStringList m_segments;
    QUrl m_saveTarget;

    bool m_saving = false;
    // The segment running is recorded with sound; an encoder that ends without having written it
    // may have failed on the audio input and is started again without sound.
    bool m_withSound = false;
    // Pause or stop was asked for while the segment ran: its end is the user's, not a failure.
    bool m_stopAsked = false;
    bool m_restartedWithoutSound = false;
    QString m_encoder;
    std::function<QList<AudioInput>()> m_audioSource;
};
