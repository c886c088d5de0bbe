#pragma once

#include <QAudio>
#include <QAudioFormat>
#include <QBuffer>
#include <QByteArray>
#include <QObject>
#include <QUrl>

class QAudioOutput;

// A short sound played from memory: the reader's page-turn sounds. Setting the source reads the
// file (PCM WAV) at once; the first play makes the audio output, and each play starts the sound
// from its beginning.
//
// Qt's SoundEffect is not used here: its shared sample cache, when an effect is destroyed, waits for
// its loading thread to end, which it may never do, and the window owning the effect then hangs as
// it closes.
class FlipSound : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QUrl source READ source WRITE setSource NOTIFY sourceChanged)
    Q_PROPERTY(Status status READ status NOTIFY statusChanged)
    Q_PROPERTY(bool playing READ isPlaying NOTIFY playingChanged)

public:
    // The values SoundEffect uses for its status.
    enum Status { Null, Loading, Ready, Error };
    Q_ENUM(Status)

    explicit FlipSound(QObject* parent = nullptr);
    ~FlipSound() override;

    QUrl source() const { return m_source; }
    void setSource(const QUrl& source);
    Status status() const { return m_status; }
    bool isPlaying() const { return m_playing; }

    Q_INVOKABLE void play();
    Q_INVOKABLE void stop();

    // The sample format and samples of a PCM WAV file (8- or 16-bit, one or two channels); false
    // when `file` is not one or is cut short before its first sample.
    static bool readWave(const QByteArray& file, QAudioFormat* format, QByteArray* samples);

signals:
    void sourceChanged();
    void statusChanged();
    void playingChanged();

private:
    void setStatus(Status status);
    void setPlaying(bool playing);
    void outputStateChanged(QAudio::State state);

    QUrl m_source;
    Status m_status = Null;
    bool m_playing = false;
    bool m_noDevice = false;
    QAudioFormat m_format;
    QByteArray m_samples;
    QBuffer m_buffer;
    QAudioOutput* m_output = nullptr;
};
