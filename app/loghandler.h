#pragma once

#include <QString>
#include <QtGlobal>

// The diagnostics handler: every Qt message becomes one line of "kelm.log" in the application's
// local data folder, with one level prefix, the missing sound server once a run. Nothing goes to
// the console.
namespace LogHandler {

// The line written for a message, without the line feed ("Debug: text", "info: text", ...); a text
// that already starts with its level's prefix keeps it as its only one.
QString formatLine(QtMsgType type, const QString& text);

// The log file's path as the local data folder resolves at this moment.
QString logFilePath();

void handleMessage(QtMsgType type, const QMessageLogContext& context, const QString& text);

void install();

} // namespace LogHandler
