/*
 * Parses a small WAV file into memory and plays it through a Qt audio output. Setting the source
 * fills the samples and format and settles the status; playing then rewinds the buffer over those
 * samples and lets the output pull from it. The output's state changes come back to clear the
 * playing flag. Because the output reads the buffer, and the buffer reads the sample array in
 * place, playback must be stopped before the samples change.
 */
#include "flipsound.h"

#include "localurl.h"

#include <QAudioDeviceInfo>
#include <QAudioOutput>
#include <QFile>
#include <QtEndian>

namespace {

// Any WAV file the reader plays lasts a few seconds; a larger one is not read.
constexpr qint64 kLargestFile = 16 * 1024 * 1024;

quint32 word32(const char* at) { return qFromLittleEndian<quint32>(at); }
quint16 word16(const char* at) { return qFromLittleEndian<quint16>(at); }

} // namespace

// The buffer keeps a pointer to the sample array, so `m_samples` must remain declared before
// `m_buffer`.
FlipSound::FlipSound(QObject* parent) : QObject(parent), m_buffer(&m_samples) {}

// The output goes before the buffer it reads from.
FlipSound::~FlipSound()
{
    // Left to its QObject parent, the output would be deleted only after the members, the buffer
    // among them, had gone.
    delete m_output;
}

bool FlipSound::readWave(const QByteArray& file, QAudioFormat* format, QByteArray* samples)
{
    const char* data = file.constData();
    const qint64 size = file.size();
    // The 12 bytes are "RIFF", a size that is not checked, and "WAVE"; chunks follow.
    if (size < 12 || memcmp(data, "RIFF", 4) != 0 || memcmp(data + 8, "WAVE", 4) != 0)
        return false;
    bool haveFormat = false;
    qint64 at = 12;
    while (at + 8 <= size) {
        const char* id = data + at;
        // Held in 64 bits, so that even the largest 32-bit length cannot overflow the offset sums
        // below.
        const qint64 length = word32(data + at + 4);
        const qint64 body = at + 8;
        if (memcmp(id, "fmt ", 4) == 0) {
            if (length < 16 || body + 16 > size)
                return false;
            const quint16 encoding = word16(data + body);
            const quint16 channels = word16(data + body + 2);
            const quint32 rate = word32(data + body + 4);
            const quint16 bits = word16(data + body + 14);
            if (encoding != 1 || channels < 1 || channels > 2 || (bits != 8 && bits != 16) || rate < 1000 ||
                rate > 192000)
                return false;
            format->setCodec(QStringLiteral("audio/pcm"));
            format->setChannelCount(channels);
            format->setSampleRate(int(rate));
            format->setSampleSize(bits);
            format->setByteOrder(QAudioFormat::LittleEndian);
            format->setSampleType(bits == 8 ? QAudioFormat::UnSignedInt : QAudioFormat::SignedInt);
            haveFormat = true;
        } else if (memcmp(id, "data", 4) == 0) {
            // The frame size comes from the format chunk, so samples that precede it cannot be
            // measured.
            if (!haveFormat)
                return false;
            // A file cut short keeps the samples it has, whole frames only.
            const int frame = format->bytesPerFrame();
            // With 16-bit stereo a frame is 4 bytes, so 10 remaining bytes are cut to 8.
            qint64 available = qMin(length, size - body);
            available -= available % frame;
            if (available <= 0)
                return false;
            *samples = file.mid(int(body), int(available));
            return true;
        }
        // Chunks are padded to an even length: one at 12 with 5 bytes of content has its body at
        // 20, and the next starts at 26.
        at = body + length + (length & 1);
    }
    return false;
}

void FlipSound::setSource(const QUrl& source)
{
    if (source == m_source)
        return;
    // Must come before the samples are cleared, as a running output is still reading them.
    stop();
    m_source = source;
    emit sourceChanged();

    m_samples.clear();
    if (source.isEmpty()) {
        setStatus(Null);
        return;
    }
    const QString path = LocalUrl::toPath(source);
    QFile file(path);
    QAudioFormat format;
    QByteArray samples;
    // The size is checked before reading, so an oversized file is never loaded.
    const bool read = !path.isEmpty() && file.open(QIODevice::ReadOnly) && file.size() <= kLargestFile &&
                      readWave(file.readAll(), &format, &samples);
    if (!read) {
        qWarning("flip sound: cannot play %s", qPrintable(source.toString()));
        setStatus(Error);
        return;
    }
    // An output is tied to the format it was made with; it is kept for a new source of the same
    // format, and otherwise the next play makes another.
    if (m_output && format != m_format) {
        delete m_output;
        m_output = nullptr;
    }
    m_format = format;
    m_samples = samples;
    setStatus(Ready);
}

void FlipSound::play()
{
    if (m_status != Ready)
        return;
    // Once no device was found, this object does not look again and its later plays stay silent.
    if (!m_output && !m_noDevice) {
        // Without a sound device (a machine without one, or no sound server) the sound is not
        // played; the output would say so at every play.
        const QAudioDeviceInfo device = QAudioDeviceInfo::defaultOutputDevice();
        if (device.isNull()) {
            static bool said = false;
            if (!said)
                qInfo("flip sound: no sound device, page turns are silent");
            said = true;
            m_noDevice = true;
        } else {
            m_output = new QAudioOutput(device, m_format, this);
            connect(m_output, &QAudioOutput::stateChanged, this, &FlipSound::outputStateChanged);
        }
    }
    if (!m_output) {
        // The play starts and ends at once.
        setPlaying(true);
        setPlaying(false);
        return;
    }
    // The output lets go of the buffer before it is closed; reopening puts the read position back
    // at the first sample.
    m_output->stop();
    m_buffer.close();
    m_buffer.open(QIODevice::ReadOnly);
    setPlaying(true);
    m_output->start(&m_buffer);
    // Without a sound device the output stops at once, and may not say so.
    if (m_output->state() == QAudio::StoppedState)
        setPlaying(false);
}

void FlipSound::stop()
{
    if (m_output)
        m_output->stop();
    setPlaying(false);
}

// The end of the samples takes two steps: idle leads to a stop here, and the stopped state then
// clears the playing flag.
void FlipSound::outputStateChanged(QAudio::State state)
{
    // Idle: every sample has been played.
    if (state == QAudio::IdleState)
        m_output->stop();
    else if (state == QAudio::StoppedState)
        setPlaying(false);
}

void FlipSound::setStatus(Status status)
{
    if (status == m_status)
        return;
    m_status = status;
    emit statusChanged();
}

// Repeated calls with the same value emit nothing, so the several paths that report an end cause
// one signal.
void FlipSound::setPlaying(bool playing)
{
    if (playing == m_playing)
        return;
    m_playing = playing;
    emit playingChanged();
}
