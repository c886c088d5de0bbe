// Every picture, sound and font path that the program's QML names under "qrc:/files/" is in the
// resources the program is built with. A literal whose last part has a dot names a file; one without
// (a folder or the start of a name that the QML completes, as "qrc:/files/palette/tool_" + tool) must
// begin the path of at least one resource.

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QtTest>

namespace {

// The resource files under :/files, as "qrc:/files/..." paths.
const QStringList& resourcePaths()
{
    static const QStringList paths = [] {
        QStringList found;
        QDirIterator it(QStringLiteral(":/files"), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            found << QStringLiteral("qrc") + it.next();
        return found;
    }();
    return paths;
}

bool resolves(const QString& literal)
{
    const QString last = literal.section(QLatin1Char('/'), -1);
    if (last.contains(QLatin1Char('.')))
        return resourcePaths().contains(literal);
    for (const QString& path : resourcePaths()) {
        if (path.startsWith(literal))
            return true;
    }
    return false;
}

// The "qrc:/files/..." literals of a QML text that name nothing in the resources, as "line: path".
QStringList unresolved(const QString& text)
{
    static const QRegularExpression literal(QStringLiteral("\"(qrc:/files/[^\"]*)\""));
    QStringList missing;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        auto matches = literal.globalMatch(lines.at(i));
        while (matches.hasNext()) {
            const QString path = matches.next().captured(1);
            if (!resolves(path))
                missing << QStringLiteral("%1: %2").arg(i + 1).arg(path);
        }
    }
    return missing;
}

} // namespace

class TestResourcePaths : public QObject
{
    Q_OBJECT

private slots:
    void scannerFindsWhatIsMissing_data()
    {
        QTest::addColumn<QString>("qml");
        QTest::addColumn<QStringList>("missing");
        QTest::newRow("a file that is there") << "source: \"qrc:/files/logo.svg\"" << QStringList();
        QTest::newRow("a file that is not")
            << "x: 1\nsource: \"qrc:/files/logo.png\"" << QStringList{"2: qrc:/files/logo.png"};
        QTest::newRow("a file of a folder that is not")
            << "source: \"qrc:/files/nowhere/logo.svg\"" << QStringList{"1: qrc:/files/nowhere/logo.svg"};
        QTest::newRow("two on a line, one missing")
            << "a: cond ? \"qrc:/files/logo.svg\" : \"qrc:/files/logo2.svg\""
            << QStringList{"1: qrc:/files/logo2.svg"};
        QTest::newRow("a folder completed in code") << "source: \"qrc:/files/context_menu/\" + icon" << QStringList();
        QTest::newRow("a name start completed in code")
            << "source: \"qrc:/files/palette/tool_\" + tool + \".svg\"" << QStringList();
        QTest::newRow("a name start nothing has")
            << "source: \"qrc:/files/palette/tool_x\" + tool" << QStringList{"1: qrc:/files/palette/tool_x"};
        QTest::newRow("a folder that is not") << "source: \"qrc:/files/nowhere/\" + icon"
                                              << QStringList{"1: qrc:/files/nowhere/"};
        QTest::newRow("other schemes are not ours") << "source: \"file:///files/none.svg\"" << QStringList();
    }
    void scannerFindsWhatIsMissing()
    {
        QFETCH(QString, qml);
        QFETCH(QStringList, missing);
        QCOMPARE(unresolved(qml), missing);
    }

    void everyNamedPathIsInTheResources()
    {
        QVERIFY(resourcePaths().size() > 100);
        const QDir folder(QStringLiteral(PAGEMOOR_SOURCE_DIR "/qml"));
        const QStringList files = folder.entryList({QStringLiteral("*.qml")}, QDir::Files);
        QVERIFY(files.size() > 20);
        QStringList missing;
        int named = 0;
        for (const QString& name : files) {
            QFile file(folder.filePath(name));
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QString text = QString::fromUtf8(file.readAll());
            named += text.count(QStringLiteral("\"qrc:/files/"));
            for (const QString& line : unresolved(text))
                missing << name + QLatin1Char(':') + line;
        }
        QVERIFY(named > 100);
        QVERIFY2(missing.isEmpty(), qPrintable(missing.join(QLatin1Char('\n'))));
    }
};

QTEST_GUILESS_MAIN(TestResourcePaths)
#include "tst_resourcepaths.moc"
