#pragma once

// The services' window tests share the one QML test scene of all tests.
#include "../common/quickscene.h"
