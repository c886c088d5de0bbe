// Framed QR pictures checked by decoding them back, the plain text of the entry windows' rich text,
// and the rule for typed web links.
#include "qrpicture.h"

#include <QPainter>
#include <QtTest>

class TestQrLink : public QObject
{
    Q_OBJECT

private slots:
    void plainText_data()
    {
        QTest::addColumn<QString>("html");
        QTest::addColumn<QString>("plain");
        QTest::newRow("paragraph") << "<p>https://example.org</p>" << "https://example.org";
        QTest::newRow("only markup") << "<p></p>" << "";
        QTest::newRow("rich document") << "<html><body><p><span style=\"font-weight:600\">При</span>вет</p></body></html>"
                                       << "Привет";
        QTest::newRow("entities") << "<p>a &amp; b &lt;c&gt;</p>" << "a & b <c>";
        QTest::newRow("two paragraphs") << "<p>one</p><p>two</p>" << "one\ntwo";
        QTest::newRow("plain text as it is") << "hello" << "hello";
    }
    void plainText()
    {
        QFETCH(QString, html);
        QFETCH(QString, plain);
        QCOMPARE(plainTextOfHtml(html), plain);
    }

    // http or https with a host; a text without a scheme is taken as a browser's address bar does.
    void webLinks_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("address");
        QTest::newRow("bare host") << "example.org" << "http://example.org";
        QTest::newRow("host and path") << "example.org/a?b=1" << "http://example.org/a?b=1";
        QTest::newRow("host and port") << "localhost:8080/x" << "http://localhost:8080/x";
        QTest::newRow("http") << "http://example.org" << "http://example.org";
        QTest::newRow("https") << "https://пример.рф/путь" << "https://пример.рф/путь";
        QTest::newRow("upper-case scheme") << "HTTPS://example.org" << "HTTPS://example.org";
        QTest::newRow("surrounding blanks") << "  example.org\n" << "http://example.org";
        QTest::newRow("javascript") << "javascript:alert(1)" << "";
        QTest::newRow("file") << "file:///etc/passwd" << "";
        QTest::newRow("data") << "data:text/html,<script>alert(1)</script>" << "";
        QTest::newRow("ftp") << "ftp://example.org/x" << "";
        QTest::newRow("text with spaces") << "see my page" << "";
        QTest::newRow("no host") << "http://" << "";
        QTest::newRow("no host, path only") << "http:///etc/passwd" << "";
        QTest::newRow("empty") << "" << "";
    }
    void webLinks()
    {
        QFETCH(QString, typed);
        QFETCH(QString, address);
        QCOMPARE(webLinkAddress(typed), address);
    }

    // The frame is 240 * 1.223 = 293 by 240 * 1.57 = 376, the code at ((293 - 240) / 2, 376 * 0.3)
    // = (26, 112); the code is black on white and decodes back to the text.
    void framedCodeDecodes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("link") << "https://example.org";
        QTest::newRow("cyrillic") << "Привет, мир! Книга №1";
        QTest::newRow("one character") << "x";
        QTest::newRow("1,500 ASCII characters") << QString(1500, 'a');
    }
    void framedCodeDecodes()
    {
        QFETCH(QString, text);
        const QImage frame = QrPicture::framed(text);
        QVERIFY(!frame.isNull());
        QCOMPARE(frame.size(), QSize(293, 376));
        QCOMPARE(frame.format(), QImage::Format_ARGB32_Premultiplied);
        const QImage code = frame.copy(26, 112, 240, 240);
        QCOMPARE(QrPicture::decode(code), text);
        QCOMPARE(QrPicture::decode(frame), text);
        // No quiet zone: the finder pattern's black corner is the code's own corner.
        QCOMPARE(code.pixelColor(0, 0), QColor(Qt::black));
        QCOMPARE(code.pixelColor(239, 0), QColor(Qt::black));
        QCOMPARE(code.pixelColor(0, 239), QColor(Qt::black));
        // The frame around the code is drawn, and its corners are transparent.
        QCOMPARE(frame.pixelColor(0, 0).alpha(), 0);
        QCOMPARE(frame.pixelColor(292, 375).alpha(), 0);
        QCOMPARE(frame.pixelColor(146, 5).alpha(), 255);
    }

    // Measured limits of a 240-pixel code: longer texts give nothing to insert.
    void textTooLongGivesNothing_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("2,000 characters do not decode") << QString(2000, 'a');
        QTest::newRow("3,500 characters give no code") << QString(3500, 'a');
        QTest::newRow("10,000 characters") << QString(10000, 'z');
    }
    void textTooLongGivesNothing()
    {
        QFETCH(QString, text);
        QVERIFY(QrPicture::framed(text).isNull());
    }
};

QTEST_MAIN(TestQrLink)
#include "tst_qrlink.moc"
