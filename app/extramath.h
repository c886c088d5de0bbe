#pragma once

#include <QObject>

// Numeric helpers published to QML.
class ExtraMath : public QObject
{
    Q_OBJECT

public:
    explicit ExtraMath(QObject* parent = nullptr);

    // Maps value from [inputMin, inputMax] onto [outputMin, outputMax]; an empty input range gives outputMin.
    Q_INVOKABLE float ofMap(float value, float inputMin, float inputMax, float outputMin, float outputMax, bool clamp);
    Q_INVOKABLE float ofLerp(float start, float stop, float amt);
};
