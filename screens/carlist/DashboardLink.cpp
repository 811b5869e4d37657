#include "screens/carlist/DashboardLink.h"

#include "screens/dashboard/CarDashboardScreen.h"

Screen* makeDashboardScreen(const CarObjectPtr& car) { return new CarDashboardViewController(car); }
