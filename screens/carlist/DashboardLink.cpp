#include "screens/carlist/DashboardLink.h"

#include "screens/dashboard/CarDashboardViewController.h"

Screen* makeDashboardScreen(const CarObjectPtr& car) { return new CarDashboardViewController(car); }
