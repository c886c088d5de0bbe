#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

// The pieces of the start-up sequence that stand on their own.
namespace Startup {

// What the command line asks for: its one option, -f <location>.
struct CommandLine
{
    // False when the line holds an option that is not accepted or an option without its value;
    // `error` then says which, and the process ends with code 1.
    bool valid = true;
    QString error;
    // The local-file URL of the absolute path given with -f when a file or folder exists there;
    // empty otherwise. Other arguments are ignored.
    QUrl initialFileToOpen;
};

// Reads the arguments (the program's name first, as QCoreApplication::arguments() gives them).
CommandLine readCommandLine(const QStringList& arguments);

// The QT_SCALE_FACTOR value for a primary screen of this height: height / 1080 with four
// significant digits; empty at 1080 pixels and below (the variable is then left alone).
QString scaleFactorFor(int screenHeight);

// Reads the primary screen through a throw-away application object and sets QT_SCALE_FACTOR
// by the rule above. Must run before the real application object exists.
void applyScreenScaling(int& argc, char** argv);

// Qt 3D's settings, read once before the first 3-D frame: a hidden Scene3D (the reader's, between
// page turns) stops preparing frames; otherwise Qt 3D waits for a render that never comes.
void applyQt3DSettings();

// Removes the "tmpdir*" folders that earlier runs left in the local data folder, except the one
// of this run. Links are neither followed nor removed through.
void removeStaleTempFolders(const QUrl& currentTmpDirUrl);

// Adds every font under the resource folder to the font database and returns the family names
// in file-name order, each once.
QStringList loadApplicationFonts(const QString& folder = QStringLiteral("://files/fonts/"));

} // namespace Startup
