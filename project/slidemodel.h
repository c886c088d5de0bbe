#pragma once

#include "imagelayer.h"

#include <QAbstractListModel>
#include <QHash>
#include <QImage>
#include <QJSValue>
#include <QList>
#include <QPageLayout>
#include <QPair>
#include <QPointer>
#include <QProcess>
#include <QRect>
#include <QSharedPointer>
#include <QSize>
#include <QTimer>
#include <QUrl>
#include <QVariantList>
#include <QVector>

#include <memory>

class GalleryCopy;
class PaintCanvas;
class ProjectReader;
class QPainter;
class QPrinter;
struct ProjectSnapshot;
class QQuickTextDocument;
class TextLayer;

// One spread of the book. While it is on the canvas (`active`) its `layers` are stale and the
// canvas's list is authoritative.
struct Slide
{
    QList<QPointer<ImageLayer>> layers;
    int backgroundId = 32;
    QUrl backgroundUrl;
    QUrl soundUrl;
    QList<QRect> curtains;
    int id = 0;
    bool active = false;
    bool last = false;
};

// The book: the spreads in book order (row 0 holds the covers), the underlay, the project file and
// its packing, and the fitting of an opened book to the canvas.
//
// The class is split over files by concern: slidemodel.cpp (spreads, roles, backgrounds, sounds),
// slidemodel_writer.cpp (saving "kelm.kelm"), slidemodel_reader.cpp (reading it, all or nothing),
// slidemodel_packing.cpp (the archive), slidemodel_fitting.cpp (canvas size, text re-rendering) and
// slidemodel_printing.cpp (booklet sheets, the PDFs and the pictures).
class SlideModel : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)
    Q_PROPERTY(QUrl backgroundUrl READ backgroundUrl WRITE setBackgroundUrl NOTIFY backgroundUrlChanged)
    // From saveToFile until the save has ended; the working files are the save's meanwhile.
    Q_PROPERTY(bool saving READ isSaving NOTIFY savingChanged)

public:
    enum Roles
    {
        IdRole = Qt::UserRole + 1,
        ActiveRole,
        LastRole,
        HasBgrRole,
        HasSoundRole,
        HasGalleryBrg,
        SoundPath
    };
    Q_ENUM(Roles)

    explicit SlideModel(QObject* parent = nullptr);
    ~SlideModel() override;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    QHash<int, QByteArray> roleNames() const override;

    Q_INVOKABLE void append(int id, bool active, bool last);
    // Inserts at row i a copy of the spread on the canvas: its layers, its background; no sound.
    Q_INVOKABLE void insert(int i, int id, bool active, bool last);
    Q_INVOKABLE void remove(int i);
    // Called once, before the first append.
    Q_INVOKABLE void setCanvas(PaintCanvas* canvas);
    Q_INVOKABLE void setActive(int i, bool state);
    // Writes "kelm.kelm" on the thread pool from a copy of the book taken now; calls `callback` once,
    // on this thread, with true when the file was written. One save at a time: a call before the
    // running save has ended is refused and never calls back. The save ends with its packing when
    // the callback starts one (packProject), else when the callback returns; a callback that throws
    // before packing fails the save with projectSaveErrored.
    Q_INVOKABLE void saveToFile(QJSValue callback);
    // Replaces the book with the file's content, or leaves it exactly as it was and returns false.
    Q_INVOKABLE bool loadFromFile(QUrl path);
    Q_INVOKABLE void deleteAllSlides();
    Q_INVOKABLE void removeBackground(int i);
    Q_INVOKABLE bool fileExists(QUrl path);
    Q_INVOKABLE void swap(int first, int second);
    Q_INVOKABLE void saveCurtains(int i, QVariantList curtains);
    Q_INVOKABLE QVariantList getCurtains(int i);
    Q_INVOKABLE void packProject(QUrl saveFileName);
    // Emits projectOpeningStarted, then opens once the window has drawn its busy popup and no save
    // is running (the save's working file is the one an open extracts): at once without a shown
    // window or a save, else from the event loop. A second call before the open has begun replaces
    // the file to open.
    Q_INVOKABLE void unpackProject(QUrl openFileName);
    Q_INVOKABLE void setSound(QUrl path);
    Q_INVOKABLE void removeSound(int i);
    Q_INVOKABLE bool recalcCoords(QSize curCanvasSize);
    Q_INVOKABLE void updateTextLayer(QQuickTextDocument* textDocument, QRectF roi, QString layerId);

    QUrl backgroundUrl() const { return m_backgroundUrl; }
    bool isSaving() const { return saving; }

    // The writer on the calling thread, from a copy of the book taken now (saveToFile uses the same
    // writer on the pool). False when the file could not be opened or written completely.
    bool writeProject(QUrl url);

    // For the tests and the benchmark.
    const QList<Slide>& slideList() const { return slides; }
    QSize storedResolution() const { return fileResolution; }
    int queuedTextLayers() const { return textQueue.size(); }

    // Printing and export (slidemodel_printing.cpp); drawn in canvas coordinates, for the tests too.
    // Prints the sheet sides in order, one page each, and ends the painter; false when a page feed
    // or the end failed.
    bool printSheets(QPrinter& printer, QPainter& painter, QList<QPair<int, int>> sheets);
    void printSheet(QPrinter& printer, QPainter& painter, int left, int right);
    void paintSheetHalf(QPainter& painter, int index, bool leftHalf);
    void paintSpread(QPainter& painter, int index);
    void paintPdfPage(QPrinter& printer, QPainter& painter, int index);
    void paintBookPage(QPrinter& printer, QPainter& painter, int index, bool leftHalf);

public slots:
    // Emits every time, also when the URL is unchanged.
    void setBackgroundUrl(QUrl backgroundUrl);
    // Each ends with exportFinished (a cancelled print dialog excepted); a failure also emits errored.
    // A spread whose pictures cannot be decoded fails the export with the spread-refused message.
    void printSlides();
    void printPdfAsBook(QUrl outPath);
    void printPdf(QUrl outPath, bool printOnlyCurrentPage);
    void saveAsImage(QUrl outPath, bool printOnlyCurrentPage);

signals:
    void countChanged(int count);
    void requestSlidePreview(int id);
    void slideActivated(int id);
    void slideDeactivated(int id);
    void backgroundUrlChanged(QUrl backgroundUrl);
    void savingChanged(bool saving);
    void projectSaved();
    void projectSaveErrored();
    void projectOpened(QUrl openFileName);
    void projectOpenErrored();
    void needToRegenerateText(QString text, QString id, QRectF size, double rotation, double contentY);
    void projectOpeningStarted();
    void projectOpeningFinished();
    void errored(QString errorText);
    void exportFinished(bool ok);
    // Something the next save writes was changed outside the canvas's history: a spread added,
    // removed or moved, a background, the underlay, a narration, curtains or the exit-button option.
    void bookChanged();

private:
    bool isValidRow(int i) const { return i >= 0 && i < slides.size(); }
    Slide defaultSlide(int id, bool active, bool last) const;
    void onBackgroundImageSet(const QUrl& path, int galleryCoverId);
    // A copy of the underlay's picture file in the temporary tree, so that the book keeps the picture
    // shown whatever becomes of its source; empty, with `error` set, when it cannot be made.
    QString holdUnderlay(const QString& source, QString& error) const;
    // The book's own copy of a picture put into a gallery, kept with the book's other gallery copies
    // and carried under the source's path as its stored name; empty, with `error` set, when the
    // source cannot be read or no copy can be made.
    QString holdGalleryPicture(const QString& source, QString& error);
    // Deletes the layers of a spread that is going away; an active spread's live layers are the canvas's.
    void deleteLayersOf(Slide& slide);
    // The working files of the book (previews, covers, sounds, media, register) and its spreads.
    void emptyBook();
    QString previewPath(int id) const;
    // Decodes the spread's pictures that are held as PNG files, all together within the decoding
    // budget of one spread; false, nothing more decoded, when the spread is beyond the budget or a
    // picture does not decode. With `drawing` the decode runs off the GUI thread while the window
    // keeps drawing (the canvas's waitForDecoding, busy popup after 200 ms); without, on the pool
    // with the GUI thread blocked (the exports, which run under their own busy popup).
    bool decodeSpread(int row, bool drawing);
    // Frees the decoded pictures of a spread off the canvas that still have their PNG files.
    void releaseSpread(int row);
    // The message for a spread that cannot be decoded.
    static QString spreadRefusedText();
    // Reports a spread that cannot be decoded and puts the spread that was on the canvas back.
    void refuseSpread(int row);
    // The id of the spread last taken off the canvas.
    int lastDeactivatedId = -1;
    // The spreads decoded for the export under way, most recent last.
    QList<int> exportDecoded;
    // A spread of the export under way could not be decoded.
    bool exportRefused = false;

    // Writing (slidemodel_writer.cpp): the active spread takes the canvas's layers, then the book
    // is copied for the writer. `encodedSources` gets, per layer in file order, the layer and the
    // cache key of the picture that the writer is to encode.
    struct EncodedSource
    {
        QPointer<ImageLayer> layer;
        qint64 key = 0;
    };
    ProjectSnapshot takeSnapshot(QList<EncodedSource>& encodedSources);
    // The new PNG files stay beside the pictures they were made from, for the next save.
    void keepEncodings(const QList<EncodedSource>& sources, const QVector<QByteArray>& encodings);
    // From saveToFile until the save has ended (written and packed, or failed).
    bool saving = false;
    void setSaving(bool value);
    // The saves started so far: a save's end is told only for the save still running.
    quint64 saveRuns = 0;
    // Ends the save with projectSaved or projectSaveErrored.
    void endSave(bool saved);

    // Reading (slidemodel_reader.cpp).
    bool readProject(const QString& path, ProjectReader& reader);
    // Replaces the book with what `reader` read; the media files extracted into `stagedMedia` (a
    // folder in the temporary tree, or empty) move into the video folder.
    void commitProject(ProjectReader& reader, const QString& stagedMedia);

    // Packing (slidemodel_packing.cpp).
    // The open announced by unpackProject, once the popup is drawn and no save runs.
    void continueOpening();
    void openProject(const QUrl& openFileName);
    QUrl pendingOpen;
    bool openWaiting = false;
    QTimer paintWait;
    QMetaObject::Connection frameWait;
    // The archiver's runs of a save go on beside the window's thread, one at a time, each within
    // `archiverLimit`: packing everything, packing the book file again, listing the archive.
    enum class ArchiverStep
    {
        None,
        Packing,
        RepackingProjectFile,
        Listing
    };
    void startArchiver(ArchiverStep step, const QStringList& arguments);
    void onArchiverFinished(bool ran);
    void startListing();
    void onListingOutput();
    // `ran`: the listing ended by itself with exit code 0.
    void onListingFinished(bool ran);
    void finishSave(bool saved);
    QString packedPath() const;
    QString projectFilePath() const;

    // Fitting (slidemodel_fitting.cpp).
    void regenerateNextText();
    void scheduleNextText();

    QList<Slide> slides;
    QUrl m_backgroundUrl;
    QPointer<PaintCanvas> canvas;
    QList<QSharedPointer<GalleryCopy>> galleryTempFiles;
    QSize fileResolution = QSize(-1, -1);
    QList<QPointer<TextLayer>> textQueue;
    std::unique_ptr<QProcess> archiver;
    QString listingOutput;
    QString savePath;
    bool packRetry = false;
    ArchiverStep archiverStep = ArchiverStep::None;
    // Kills a run of the archiver past its time, which grows with the size of what is packed.
    QTimer archiverLimit;
    int archiverLimitMs = 0;
    // Answers for the first queued text layer that named another layer.
    int wrongTextAnswers = 0;
    bool textRequestScheduled = false;
    // Printing (slidemodel_printing.cpp). Each background picture is loaded and scaled once per run
    // and the same picture drawn every time, so a PDF embeds it once.
    // The spread's layers at hand for the export; false, and the export refused, when the spread's
    // pictures cannot be decoded. True for no spread (-1, a blank page).
    bool refreshFromCanvas(int index);
    // A PDF printer writing the chosen local file, and the painter begun on it.
    bool beginPdf(QPrinter& printer, QPainter& painter, const QUrl& outPath, QPageLayout::Orientation orientation);
    int activeRow() const;
    QImage printBackground(int index);
    void finishExport(bool ok, const QString& failure);
    QHash<QUrl, QImage> runBackgrounds;
};
