#include "projectqml.h"

#include "pagegeometry.h"

#include <QtQml>

void registerProjectQmlTypes()
{
    qmlRegisterType<PageGeometry>("Vesk", 1, 0, "PageGeometry");
}
