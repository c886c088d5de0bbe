#pragma once

#include <QColor>

// File names that a path read as URL text would change: cut at "#" or "?", "%41" read as "A", and
// names that only survive when nothing decodes them. Every crossing between a path and a URL must
// keep each of them exactly.
struct UrlLikeName
{
    const char* stem;  // without suffix; "f#g/inside" lies in a folder of such a name
    const char* decoy; // the sibling a URL reading would reach instead, with suffix; "" for none
    QColor colour;     // of the picture a test makes under the name
};

inline const UrlLikeName kUrlLikeNames[] = {
    {"note#1", "note", QColor("#c81e1e")},
    {"a?b", "a", QColor("#1ec81e")},
    {"x%41", "xA.png", QColor("#1e1ec8")},
    {"100%", "", QColor("#c8c81e")},
    {"with space", "", QColor("#c81ec8")},
    {"Кириллица", "", QColor("#1ec8c8")},
    {"f#g/inside", "f/wrong.png", QColor("#ff8000")},
};
