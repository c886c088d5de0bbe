#pragma once

#include "imagelayer.h"
#include "mediafileclaim.h"

#include <QByteArray>

#include <memory>

class QBuffer;
class QMovie;

// An animated picture (GIF) in the temporary video folder. It shows the file's first frame until
// the canvas activates it with loadMovie(); then it plays continuously when looped, or while it is
// pressed, or once after play(). The claim on its file keeps the media register in step (see
// MediaFileClaim).
class AnimatedLayer : public ImageLayer
{
    Q_OBJECT

public:
    // The picture is the file's first frame and the rectangle that picture's own at the origin;
    // callers set the rectangle afterwards. `copy` marks the undo history's copies. A file name
    // with a folder part is refused: the layer then names no file and never plays. A special file
    // under the name (FIFO, device, socket, folder) is never opened: no first frame, no movie.
    AnimatedLayer(QString fileName, QSize size, bool copy, bool looped);
    ~AnimatedLayer() override;

    void paint(QPainter* painter) override;
    size_t appearanceKey() const override;
    ImageLayer* createSameType(CopyPurpose purpose, QSize blankSize) const override;

    // Reads the file into memory and makes a movie of it; a looped layer starts playing. Nothing
    // happens when a movie exists or the file is missing, empty or not a regular file.
    void loadMovie();
    // Stops and drops the movie and the file's bytes.
    void releaseMovie();
    // Starts from the first frame, unless already playing or without a movie.
    void play();
    void setLooped(bool looped);
    // Ignored while looped: pressing restarts playback, releasing holds the frame reached.
    void setPressed(bool pressed);
    // The unrotated rectangle contains the point.
    bool containsPoint(int x, int y) const;

    QString fileName() const { return m_media.fileName(); }
    QString fullPath() const { return m_media.fullPath(); }
    bool isCopy() const { return m_media.isHistoryCopy(); }
    bool isLooped() const { return m_looped; }
    bool isPlaying() const { return m_playing; }
    bool isPressed() const { return m_pressed; }
    bool hasMovie() const { return m_movie != nullptr; }
    // What paint() shows: the movie's current frame when there is one, else the first frame.
    QImage currentPicture() const;

signals:
    void loopedChanged();
    // The movie moved on to another frame: what paint() shows has changed.
    void currentPictureChanged();

public slots:
    void frameChanged_Handler(int frameNumber);

private:
    struct CopyShell
    {
    };
    // What createSameType() makes: the file's claim and the looping without reading the file;
    // makeCopy() gives it its picture and rectangle.
    AnimatedLayer(QString fileName, bool copy, bool looped, CopyShell);

    void stopPlaying();
    void movieFinished();

    // The movie reads from the buffer, which reads the bytes: declared in this order so that the
    // movie goes first.
    QByteArray m_fileBytes;
    std::unique_ptr<QBuffer> m_buffer;
    std::unique_ptr<QMovie> m_movie;
    MediaFileClaim m_media;
    // The movie's current frame, taken once when the movie shows it.
    QImage m_frame;
    bool m_looped;
    bool m_playing = false;
    bool m_pressed = false;
};
