#include "projectqml.h"

#include <QtQml>

void registerProjectQmlTypes() {}
