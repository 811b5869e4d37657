// The one place the car list makes a car's dashboard (none: Quick Scan).
#pragma once

#include "storage/CarObject.h"

class Screen;

Screen* makeDashboardScreen(const CarObjectPtr& car);
