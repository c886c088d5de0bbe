#pragma once

#include <QString>

// Copies `source` over `target` so that the target is at every moment either its old file or the
// whole copy: the copy is written beside the target and renamed over it. False when the source is
// not an openable file (see isOpenableFile), cannot be read or the copy not written; the target is
// then unchanged.
bool copyFileReplacing(const QString& source, const QString& target);
