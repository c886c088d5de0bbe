/*
 * Checks a bookmark store through the files it leaves on disk. The tests add bookmarks with
 * addBookmarkImage() and then look at the raw bytes of the .bookmark files, at the signal, or at
 * the flat list that unpackBookmarks() returns and loadBookmarks() hands to a script. That list
 * holds four strings for a bookmark, in the order URL, name, preview URL, file path, so bookmark n
 * starts at index 4 * n. The tests share one folder on disk, and init() removes it before each of
 * them so that file counts start from zero.
 */
#include "browserfavorites.h"
#include "pathsingleton.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QJSEngine>
#include <QRegularExpression>
#include <QtTest>

namespace {

// Paints a 32 by 18 picture in one colour with a black diagonal that starts again at the top after
// 18 columns, as x % 18 keeps y inside the image: column 17 is black at row 17, column 18 at row
// 0. Pixel (5, 0) is off the diagonal and keeps the fill colour, which is why the tests probe that
// point.
QImage picture(QColor colour)
{
    QImage image(32, 18, QImage::Format_ARGB32);
    image.fill(colour);
    for (int x = 0; x < 32; ++x)
        image.setPixelColor(x, x % 18, Qt::black);
    return image;
}

// Builds the expected length and flag fields by hand, highest byte first, so the format is checked
// without the stream code that may have written it: 8 becomes 00 00 00 08.
QByteArray bigEndian32(quint32 value)
{
    QByteArray bytes;
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes.append(char((value >> shift) & 0xFF));
    return bytes;
}

// Sorted by name without regard to case. The names begin with the time, so the order is by second
// and then by host.
QStringList bookmarkFiles()
{
    return QDir(BrowserFavorites::bookmarkFolder())
        .entryList({QStringLiteral("*.bookmark")}, QDir::Files, QDir::Name | QDir::IgnoreCase);
}

// Waits until a fresh second has just begun, so two adds in a row fall into the same second.
void waitForFreshSecond()
{
    // Leaving within the first 300 ms of a second gives the two adds that follow about 700 ms
    // before the second changes.
    while (QTime::currentTime().msec() > 300)
        QTest::qWait(20);
}

} // namespace

// QtTest runs the private slots as tests, feeds a test the rows of the slot with the same name
// plus _data, and calls init() before each test and each row.
class TestBrowserFavorites : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void fileBytes_data();
    void fileBytes();
    void sameHostInOneSecondKeepsBoth();
    void renameKeepsEverythingButTheName();
    void loadSkipsUnreadableFiles_data();
    void loadSkipsUnreadableFiles();
    void renameAndDeleteTouchOnlyBookmarkFiles_data();
    void renameAndDeleteTouchOnlyBookmarkFiles();
    void loadHandsTheListToTheCallback();
};

void TestBrowserFavorites::init()
{
    // The folder itself goes, not only its files, so the first add or load of a test also has to
    // cope with a folder that does not exist.
    QDir(BrowserFavorites::bookmarkFolder()).removeRecursively();
}

// The table of the bookmark file: big-endian lengths; the URL fully percent-encoded (0xFFFFFFFF
// when invalid); the name as UTF-16BE (0xFFFFFFFF when null); qint32 1 and a PNG, or qint32 0.
void TestBrowserFavorites::fileBytes_data()
{
    QTest::addColumn<QUrl>("url");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("withPicture");
    QTest::addColumn<QByteArray>("urlBytes");
    QTest::addColumn<QByteArray>("nameBytes");
    QTest::addColumn<QString>("host");

    // The host is in its ASCII form, the path is UTF-8 in percent escapes and the space is %20.
    // The text is 62 bytes long, so the length field before it reads 00 00 00 3E.
    const QByteArray encoded("https://xn--e1afmkfd.xn--p1ai/%D0%BF%D1%83%D1%82%D1%8C?q=a%20b");
    // The name has four characters of two bytes each, hence the length 8: the field counts bytes,
    // not characters.
    QTest::newRow("cyrillic host, path and a space")
        << QUrl(QStringLiteral("https://пример.рф/путь?q=a b")) << QStringLiteral("Тест") << true
        << bigEndian32(quint32(encoded.size())) + encoded << bigEndian32(8) + QByteArray::fromHex("0422043504410442")
        << QStringLiteral("пример.рф");
    // The space in the host makes the URL invalid. An invalid URL has no host, so the file name is
    // expected to end right after the time stamp and its underscore.
    QTest::newRow("invalid url, null name, no picture")
        << QUrl(QStringLiteral("http://exa mple/")) << QString() << false << bigEndian32(0xFFFFFFFFu)
        << bigEndian32(0xFFFFFFFFu) << QString();
}

void TestBrowserFavorites::fileBytes()
{
    QFETCH(QUrl, url);
    QFETCH(QString, name);
    QFETCH(bool, withPicture);
    QFETCH(QByteArray, urlBytes);
    QFETCH(QByteArray, nameBytes);
    QFETCH(QString, host);

    BrowserFavorites favorites;
    // A number other than the starting one shows that the preview is named after the current id
    // (bookmark_7.png) and that one add moves the id on by one, to 8.
    favorites.setBookmarkId(7);
    // The spy has to exist before the add, because the signal is counted afterwards without any
    // waiting.
    QSignalSpy added(&favorites, &BrowserFavorites::bookmarkAdded);
    const QImage image = withPicture ? picture(QColor(10, 200, 30)) : QImage();
    favorites.addBookmarkImage(url, name, image);

    const QStringList files = bookmarkFiles();
    QCOMPARE(files.size(), 1);
    // The host is escaped because its dots would otherwise match any character.
    QVERIFY2(QRegularExpression(QStringLiteral("^\\d{4}_\\d{2}_\\d{2}_\\d{2}_\\d{2}_\\d{2}_") +
                                QRegularExpression::escape(host) + QStringLiteral("\\.bookmark$"))
                 .match(files.first())
                 .hasMatch(),
             qPrintable(files.first()));
    const QString path = BrowserFavorites::bookmarkFolder() + QLatin1Char('/') + files.first();
    const QByteArray bytes = readAll(path);
    QVERIFY(bytes.startsWith(urlBytes + nameBytes));
    const QByteArray rest = bytes.mid(urlBytes.size() + nameBytes.size());
    if (withPicture) {
        // The flag is followed directly by the PNG, with no length field between them, so the
        // picture runs to the end of the file.
        QCOMPARE(rest.left(4), bigEndian32(1));
        QVERIFY(rest.mid(4).startsWith(QByteArray::fromHex("89504e470d0a1a0a")));
        QImage stored;
        QVERIFY(stored.loadFromData(rest.mid(4), "PNG"));
        // The decoder may pick another pixel format than the source had. Both sides must be ARGB32
        // for the comparison to be about the pixels; PNG loses none.
        QCOMPARE(stored.convertToFormat(QImage::Format_ARGB32), image);
    } else {
        // An exact comparison: after the zero flag the file must end.
        QCOMPARE(rest, bigEndian32(0));
    }

    QCOMPARE(added.size(), 1);
    const QList<QVariant> args = added.first();
    QCOMPARE(args.at(0).toString(), url.toString());
    QCOMPARE(args.at(1).toString(), name);
    const QString tmpBookmarks = PathSingleton::instance()->tmpDirPath() + QStringLiteral("/bookmarks");
    // The preview URL is expected in the row without a picture too; only the file behind it goes
    // unchecked there.
    QCOMPARE(args.at(2).toString(), QStringLiteral("file://") + tmpBookmarks + QStringLiteral("/bookmark_7.png"));
    QCOMPARE(args.at(3).toString(), path);
    QCOMPARE(favorites.bookmarkId(), 8);
    if (withPicture) {
        QImage preview(QUrl(args.at(2).toString()).toLocalFile());
        QCOMPARE(preview.convertToFormat(QImage::Format_ARGB32), image);
    }
}

// Both adds share the second and the host, the two parts a file name is made of, so the second
// bookmark would overwrite the first if the name were not made unique.
void TestBrowserFavorites::sameHostInOneSecondKeepsBoth()
{
    BrowserFavorites favorites;
    waitForFreshSecond();
    favorites.addBookmarkImage(QUrl(QStringLiteral("https://example.org/one")), QStringLiteral("первая"),
                               picture(Qt::red));
    favorites.addBookmarkImage(QUrl(QStringLiteral("https://example.org/two")), QStringLiteral("вторая"),
                               picture(Qt::blue));
    QCOMPARE(bookmarkFiles().size(), 2);

    const QStringList list = favorites.unpackBookmarks();
    // Two bookmarks of four strings: the first fills indexes 0 to 3, the second 4 to 7, in the
    // order they were added.
    QCOMPARE(list.size(), 8);
    QCOMPARE(list.at(0), QStringLiteral("https://example.org/one"));
    QCOMPARE(list.at(1), QStringLiteral("первая"));
    QCOMPARE(list.at(4), QStringLiteral("https://example.org/two"));
    QCOMPARE(list.at(5), QStringLiteral("вторая"));
    // Blue here shows that the second preview holds its own picture and not the red one of the
    // first.
    QCOMPARE(QImage(QUrl(list.at(6)).toLocalFile()).pixelColor(5, 0), QColor(Qt::blue));
}

void TestBrowserFavorites::renameKeepsEverythingButTheName()
{
    BrowserFavorites favorites;
    // Within one second the names sort by host; across seconds by time: a, b, c either way.
    favorites.addBookmarkImage(QUrl(QStringLiteral("https://a.example/")), QStringLiteral("a"), picture(Qt::red));
    favorites.addBookmarkImage(QUrl(QStringLiteral("https://b.example/x?y=1")), QStringLiteral("b"),
                               picture(Qt::green));
    favorites.addBookmarkImage(QUrl(QStringLiteral("https://c.example/")), QStringLiteral("c"), picture(Qt::blue));
    const QStringList before = favorites.unpackBookmarks();
    // Index 7 is 1 * 4 + 3, the file path of the middle bookmark. Renaming the middle one lets a
    // shift in either neighbour show up.
    const QString path = before.at(7);
    const QByteArray oldBytes = readAll(path);

    QVERIFY(favorites.renameBookmark(path, QStringLiteral("Новое длинное имя")));

    const QStringList after = favorites.unpackBookmarks();
    QCOMPARE(after.size(), 12);
    // The file keeps its path, so a path the caller already holds stays valid after a rename and
    // the order of the list does not change.
    QCOMPARE(after.at(7), path);
    QCOMPARE(after.at(4), QStringLiteral("https://b.example/x?y=1"));
    QCOMPARE(after.at(5), QStringLiteral("Новое длинное имя"));
    QCOMPARE(after.at(1), QStringLiteral("a"));
    QCOMPARE(after.at(9), QStringLiteral("c"));
    // Only the name field changed: the URL part before it and the picture part after it are equal.
    const QByteArray newBytes = readAll(path);
    // The length field at the start plus its own four bytes. The URL of b has 23 characters, so
    // the name field starts at byte 27.
    const int urlLength = 4 + int(qFromBigEndian<quint32>(oldBytes.constData()));
    QCOMPARE(newBytes.left(urlLength), oldBytes.left(urlLength));
    // The old name "b" is one UTF-16 character, two bytes behind the four-byte length.
    const int oldNameLength = 4 + 2;
    const int newNameLength = 4 + 2 * QStringLiteral("Новое длинное имя").size();
    // The new name has 17 characters and its field takes 4 + 34 = 38 bytes, so the picture part
    // starts at byte 65 in the new file and at byte 33 in the old one.
    QCOMPARE(newBytes.mid(urlLength + newNameLength), oldBytes.mid(urlLength + oldNameLength));
    // The rename must not leave a second .bookmark file behind.
    QCOMPARE(bookmarkFiles().size(), 3);
}

// Each hostile file lies between two good ones; it is skipped and uses no preview number.
void TestBrowserFavorites::loadSkipsUnreadableFiles_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("asFolder");
    QTest::newRow("empty file") << QByteArray() << false;
    // "cut" is a marker and never reaches the disk: the test writes a good bookmark without its
    // last 20 bytes instead.
    QTest::newRow("truncated picture") << QByteArray("cut") << false;
    QTest::newRow("url length beyond the file") << bigEndian32(0x7FFFFFFF) + QByteArray("http://") << false;
    // 0xFFFFFFF0 lies just below 0xFFFFFFFF, the mark of a null name, so it has to be read as a
    // length, and a huge one.
    QTest::newRow("name length beyond the file")
        << bigEndian32(4) + QByteArray("http") + bigEndian32(0xFFFFFFF0) << false;
    // URL and null name are well formed here, so the reader gets as far as the picture before it
    // finds nothing there.
    QTest::newRow("picture flag without a picture")
        << bigEndian32(4) + QByteArray("http") + bigEndian32(0xFFFFFFFF) + bigEndian32(1) << false;
    QTest::newRow("a folder with the suffix") << QByteArray() << true;
}

void TestBrowserFavorites::loadSkipsUnreadableFiles()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, asFolder);

    BrowserFavorites favorites;
    favorites.addBookmarkImage(QUrl(QStringLiteral("https://first.example/")), QStringLiteral("1"), picture(Qt::red));
    favorites.addBookmarkImage(QUrl(QStringLiteral("https://second.example/")), QStringLiteral("2"), picture(Qt::blue));
    // The first 20 characters of a name are the time stamp with its last underscore. With
    // "g_hostile" after them the name sorts behind "first" and, even if the second add fell into a
    // later second, before "second".
    const QStringList files = bookmarkFiles();
    QCOMPARE(files.size(), 2);
    // Named to sort between the two good files.
    const QString hostile = BrowserFavorites::bookmarkFolder() + QLatin1Char('/') + files.at(0).left(20) +
                            QStringLiteral("g_hostile.bookmark");
    if (asFolder) {
        QVERIFY(QDir().mkpath(hostile));
    } else if (bytes == "cut") {
        // The last 20 bytes hold the closing 12-byte chunk of the PNG and 8 bytes before it, so
        // the picture starts correctly but cannot be read to its end.
        const QByteArray whole = readAll(BrowserFavorites::bookmarkFolder() + QLatin1Char('/') + files.at(1));
        writeFile(hostile, whole.left(whole.size() - 20));
    } else {
        writeFile(hostile, bytes);
    }
    writeFile(BrowserFavorites::bookmarkFolder() + QStringLiteral("/notes.txt"), QByteArray("not a bookmark"));

    const QStringList list = favorites.unpackBookmarks();
    QCOMPARE(list.size(), 8);
    QCOMPARE(list.at(0), QStringLiteral("https://first.example/"));
    QCOMPARE(list.at(4), QStringLiteral("https://second.example/"));
    QVERIFY(list.at(2).endsWith(QStringLiteral("/bookmark_0.png")));
    // Had the skipped entry taken a number, this preview would be bookmark_2.png.
    QVERIFY(list.at(6).endsWith(QStringLiteral("/bookmark_1.png")));
    QCOMPARE(QImage(QUrl(list.at(6)).toLocalFile()).pixelColor(5, 0), QColor(Qt::blue));
}

void TestBrowserFavorites::renameAndDeleteTouchOnlyBookmarkFiles_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("outside the folder") << "outside";
    QTest::newRow("dot-dot out of the folder") << "dotdot";
    QTest::newRow("other suffix in the folder") << "suffix";
    QTest::newRow("symbolic link in the folder") << "symlink";
    QTest::newRow("missing file") << "missing";
}

// For each kind of path both calls must fail with a warning and leave the watched file and the
// good bookmark as they were. Deleting the good bookmark at the end shows that the refusals are
// not just a store that refuses everything.
void TestBrowserFavorites::renameAndDeleteTouchOnlyBookmarkFiles()
{
    QFETCH(QString, kind);

    BrowserFavorites favorites;
    favorites.addBookmarkImage(QUrl(QStringLiteral("https://keep.example/")), QStringLiteral("k"), picture(Qt::red));
    const QString folder = BrowserFavorites::bookmarkFolder();
    const QString good = folder + QLatin1Char('/') + bookmarkFiles().first();
    const QByteArray goodBytes = readAll(good);

    QTemporaryDir elsewhere;
    const QString outsideFile = elsewhere.path() + QStringLiteral("/victim.bookmark");
    // The contents are those of a valid bookmark, so a refusal can only come from the path.
    writeFile(outsideFile, goodBytes);
    QString path;
    // The file that must survive. It stays the outside file for the symbolic link, whose target it
    // is, and for the missing path.
    QString watched = outsideFile;
    if (kind == QLatin1String("outside")) {
        path = outsideFile;
    } else if (kind == QLatin1String("dotdot")) {
        QDir().mkpath(folder + QStringLiteral("/../bookmarks-extra"));
        // The path text begins with the bookmark folder and has the right suffix, yet it leads to
        // a sibling folder; comparing the start of the text alone would let it through.
        path = folder + QStringLiteral("/../bookmarks-extra/victim.bookmark");
        writeFile(path, goodBytes);
        watched = path;
    } else if (kind == QLatin1String("suffix")) {
        // The suffix occurs in the name but not at its end.
        path = folder + QStringLiteral("/victim.bookmark.txt");
        writeFile(path, goodBytes);
        watched = path;
    } else if (kind == QLatin1String("symlink")) {
        path = folder + QStringLiteral("/link.bookmark");
        QVERIFY(QFile::link(outsideFile, path));
    } else {
        path = folder + QStringLiteral("/missing.bookmark");
    }

    // The expected message must be announced before the call. QtTest also fails the test if the
    // message does not come.
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression(QStringLiteral("^error open file for reading renameBookmark")));
    QVERIFY(!favorites.renameBookmark(path, QStringLiteral("x")));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^error deleteBookmark")));
    QVERIFY(!favorites.deleteBookmark(path));
    QCOMPARE(readAll(watched), goodBytes);
    QCOMPARE(readAll(good), goodBytes);

    QVERIFY(favorites.deleteBookmark(good));
    QVERIFY(!QFileInfo::exists(good));
}

void TestBrowserFavorites::loadHandsTheListToTheCallback()
{
    QJSEngine engine;
    auto* favorites = new BrowserFavorites(&engine);
    // The parentheses make evaluate() return the function itself. It assigns to an undeclared
    // name, which creates the global property "received" that the test reads.
    const QJSValue callback = engine.evaluate(QStringLiteral("(function(list) { received = list; })"));

    favorites->loadBookmarks(callback);
    QTRY_VERIFY(engine.globalObject().hasProperty(QStringLiteral("received")));
    QVERIFY(engine.globalObject().property(QStringLiteral("received")).isArray());
    // With no bookmark folder the callback still gets a list, an empty one.
    QCOMPARE(engine.globalObject().property(QStringLiteral("received")).property(QStringLiteral("length")).toInt(), 0);

    favorites->addBookmarkImage(QUrl(QStringLiteral("https://one.example/")), QStringLiteral("один"), picture(Qt::red));
    favorites->loadBookmarks(callback);
    // "received" still holds the empty list of the first load, so the test waits for the new
    // length and not merely for the property.
    QTRY_COMPARE(engine.globalObject().property(QStringLiteral("received")).property(QStringLiteral("length")).toInt(),
                 4);
    const QJSValue list = engine.globalObject().property(QStringLiteral("received"));
    QCOMPARE(list.property(0).toString(), QStringLiteral("https://one.example/"));
    QCOMPARE(list.property(1).toString(), QStringLiteral("один"));
    QVERIFY(QFileInfo::exists(QUrl(list.property(2).toString()).toLocalFile()));
}

QTEST_MAIN(TestBrowserFavorites)
#include "tst_browserfavorites.moc"
