#pragma once

#include <QString>
#include <QThread>
#include <QUrl>

#include <atomic>

// Copies a chosen video into the temporary video folder on a thread of its own, so the GUI stays
// responsive. The destination is never overwritten; a failed or cancelled copy leaves no file.
class VideoCopier : public QThread
{
    Q_OBJECT

public:
    // Both are file URLs (QUrl::fromLocalFile); their local paths are what is copied, so "%" and
    // "#" in names stay plain characters.
    VideoCopier(QUrl source, QUrl destination);

    // The destination's local path; read by the canvas once the thread has finished.
    QString destination() const;
    // Whether the last run copied the file; valid once the thread has finished.
    bool succeeded() const { return m_succeeded.load(); }

    // Percentage copied, written by the copy after every chunk. Any thread may read it.
    std::atomic<int> progress{0};
    // The copy stops at the next chunk once this is non-zero.
    std::atomic<int> cancel{0};

signals:
    void resultReady(QString result);
    void errorOnStart();
    void startCopying();

protected:
    void run() override;

private:
    static QString localPath(const QUrl& url);

    QUrl source;
    QUrl m_destination;
    std::atomic<bool> m_succeeded{false};
};
