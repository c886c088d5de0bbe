#pragma once

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QQuickTextDocument>
#include <QSizeF>
#include <QTextCursor>
#include <QUrl>

class QTextCharFormat;
class QTextDocument;

// Connects a rich-text TextArea to the formatting controls of a text window: reports the format at
// the cursor and applies changes to the word under the cursor or to the selection.
class DocumentHandler : public QObject
{
    Q_OBJECT

    Q_PROPERTY(QQuickTextDocument* document READ document WRITE setDocument NOTIFY documentChanged)
    Q_PROPERTY(int cursorPosition READ cursorPosition WRITE setCursorPosition NOTIFY cursorPositionChanged)
    Q_PROPERTY(int selectionStart READ selectionStart WRITE setSelectionStart NOTIFY selectionStartChanged)
    Q_PROPERTY(int selectionEnd READ selectionEnd WRITE setSelectionEnd NOTIFY selectionEndChanged)
    Q_PROPERTY(QColor textColor READ textColor WRITE setTextColor NOTIFY textColorChanged)
    Q_PROPERTY(QString fontFamily READ fontFamily WRITE setFontFamily NOTIFY fontFamilyChanged)
    Q_PROPERTY(Qt::Alignment alignment READ alignment WRITE setAlignment NOTIFY alignmentChanged)
    Q_PROPERTY(bool bold READ bold WRITE setBold NOTIFY boldChanged)
    Q_PROPERTY(bool italic READ italic WRITE setItalic NOTIFY italicChanged)
    Q_PROPERTY(bool underline READ underline WRITE setUnderline NOTIFY underlineChanged)
    Q_PROPERTY(int fontSize READ fontSize WRITE setFontSize NOTIFY fontSizeChanged)
    Q_PROPERTY(QString fileName READ fileName NOTIFY fileUrlChanged)
    Q_PROPERTY(QString fileType READ fileType NOTIFY fileUrlChanged)
    Q_PROPERTY(QUrl fileUrl READ fileUrl NOTIFY fileUrlChanged)

public:
    explicit DocumentHandler(QObject* parent = nullptr);

    QQuickTextDocument* document() const { return m_document; }
    void setDocument(QQuickTextDocument* document);
    int cursorPosition() const { return m_cursorPosition; }
    void setCursorPosition(int position);
    int selectionStart() const { return m_selectionStart; }
    void setSelectionStart(int position);
    int selectionEnd() const { return m_selectionEnd; }
    void setSelectionEnd(int position);

    QColor textColor() const;
    void setTextColor(const QColor& color);
    QString fontFamily() const;
    void setFontFamily(const QString& family);
    Qt::Alignment alignment() const;
    void setAlignment(Qt::Alignment alignment);
    bool bold() const;
    void setBold(bool bold);
    bool italic() const;
    void setItalic(bool italic);
    bool underline() const;
    void setUnderline(bool underline);
    int fontSize() const;
    void setFontSize(int size);

    QString fileName() const;
    QString fileType() const;
    QUrl fileUrl() const { return m_fileUrl; }

public slots:
    // Without a bound document nothing happens.
    void setDefaultFont(QString family, int size);
    QString getTextAsHtml();
    QSizeF getDocumentSize();
    // Inserts the clipboard's text at the cursor, over the selection: with the formatting of its
    // html, never with what the html would load (pictures, stylesheets, background pictures).
    void paste();
    // Local files only; HTML when the suffix holds "htm", else UTF-8 plain text.
    void load(const QUrl& fileUrl);
    void saveAs(const QUrl& fileUrl);

signals:
    void documentChanged();
    void contentsChanged();
    void cursorPositionChanged();
    void selectionStartChanged();
    void selectionEndChanged();
    void fontFamilyChanged();
    void textColorChanged();
    void alignmentChanged();
    void boldChanged();
    void italicChanged();
    void underlineChanged();
    void fontSizeChanged();
    void fileUrlChanged();
    void loaded(QString text);
    void error(QString message);

private:
    void reset();
    QTextCursor textCursor() const;
    QTextCharFormat cursorFormat() const;
    QTextDocument* textDocument() const;
    void mergeFormatOnWordOrSelection(const QTextCharFormat& format);

    QPointer<QQuickTextDocument> m_document;
    int m_cursorPosition = -1;
    int m_selectionStart = 0;
    int m_selectionEnd = 0;
    QUrl m_fileUrl;
};
