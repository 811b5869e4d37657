// The fuel economy as the dashboard's header and the car list show it: the figure in the
// unit the settings choose ("7.8 L/100 km", "30.0 MPG"), "--" where the unit has none.
#pragma once

#include <QString>

QString fuelEconomyText(double milesPerUSGallon);
