#pragma once

#include <QStringList>
#include <QUrl>

class QQmlEngine;

// Creates the native objects the QML sees as context properties (with the engine as their parent),
// publishes them and registers the program's QML types, in the order of the start-up sequence.
// `main` and the QML tests both call it, so the tests see exactly the names the program publishes.
void setupQmlEngine(QQmlEngine& engine, const QUrl& initialFileToOpen, const QStringList& appFonts);
