/*
 * Holds the start-up steps that can run separately: reading the command line, choosing a scale
 * factor, setting Qt 3D's environment, clearing old temporary folders and loading fonts. They
 * share no state, but their place in the sequence matters. The two that set environment variables
 * must run before Qt reads those variables, while font loading needs a living GUI application and
 * the folder clean-up needs the application's name already set, because the data path is built
 * from it.
 */
#include "startup.h"

#include "localurl.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QFontDatabase>
#include <QScreen>
#include <QStandardPaths>

namespace Startup {

CommandLine readCommandLine(const QStringList& arguments)
{
    QCommandLineParser parser;
    const QCommandLineOption fileOption(QStringLiteral("f"),
                                        QCoreApplication::translate("main", "Opens file from <location>."),
                                        QCoreApplication::translate("main", "location"));
    parser.addOption(fileOption);

    CommandLine result;
    // Unlike process(), parse() neither prints nor exits on a bad line, so the caller decides what
    // to do with the error text.
    if (!parser.parse(arguments)) {
        result.valid = false;
        result.error = parser.errorText();
        return result;
    }
    const QString location = parser.value(fileOption);
    // A path that does not exist is not an error: the result stays valid and the URL stays empty.
    if (parser.isSet(fileOption) && !location.isEmpty() && QFileInfo::exists(location))
        result.initialFileToOpen = LocalUrl::fromPath(QFileInfo(location).absoluteFilePath());
    return result;
}

QString scaleFactorFor(int screenHeight)
{
    if (screenHeight <= 1080)
        return QString();
    // A height of 1440 gives "1.333" and 2160 gives "2".
    return QString::number(screenHeight / 1080.0, 'g', 4);
}

void applyScreenScaling(int& argc, char** argv)
{
    // Stays 0 when there is no primary screen, which yields an empty factor and leaves the
    // variable alone.
    int height = 0;
    {
        // The block destroys the probe before the caller creates the real application, as only one
        // may exist at a time.
        QApplication probe(argc, argv);
        if (QScreen* screen = QGuiApplication::primaryScreen())
            height = screen->geometry().height();
    }
    const QString factor = scaleFactorFor(height);
    if (!factor.isEmpty())
        qputenv("QT_SCALE_FACTOR", factor.toLatin1());
}

void applyQt3DSettings()
{
    qputenv("QT3D_SCENE3D_STOP_RENDER_HIDDEN", "1");
}

void removeStaleTempFolders(const QUrl& currentTmpDirUrl)
{
    const QDir dataDir(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation));
    const QFileInfoList entries =
        dataDir.entryInfoList({QStringLiteral("tmpdir*")}, QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks);
    const QString current = LocalUrl::toPath(currentTmpDirUrl);
    for (const QFileInfo& entry : entries) {
        // The paths are compared as text, so the current folder must be given in its absolute form
        // to be spared.
        if (entry.absoluteFilePath() == current)
            continue;
        QDir(entry.absoluteFilePath()).removeRecursively();
    }
}

// Families we ship free stand-ins for, under the name the interface uses (metric-compatible).
static const struct
{
    const char* name;
    const char* standIn;
} kFontSubstitutes[] = {{"Calibri", "Carlito"}};

QStringList loadApplicationFonts(const QString& folder)
{
    for (const auto& substitute : kFontSubstitutes)
        QFont::insertSubstitution(QLatin1String(substitute.name), QLatin1String(substitute.standIn));

    QStringList families;
    const QStringList names = QDir(folder).entryList(QDir::NoFilter, QDir::Name | QDir::IgnoreCase);
    for (const QString& name : names) {
        // The name is appended directly, so `folder` must end with a slash.
        const int id = QFontDatabase::addApplicationFont(folder + name);
        if (id < 0)
            continue;
        const QStringList provided = QFontDatabase::applicationFontFamilies(id);
        if (provided.isEmpty())
            continue;
        QString family = provided.first();
        for (const auto& substitute : kFontSubstitutes) {
            if (family == QLatin1String(substitute.standIn))
                family = QLatin1String(substitute.name);
        }
        if (!family.isEmpty() && !families.contains(family))
            families.append(family);
    }
    return families;
}

} // namespace Startup
