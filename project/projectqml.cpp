#include "projectqml.h"

#include "slidemodel.h"

#include <QtQml>

void registerProjectQmlTypes()
{
    qmlRegisterType<SlideModel>("SlideModel", 1, 0, "SlideModel");
}
