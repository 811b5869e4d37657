#include "screens/dashboard/FuelEconomyText.h"

#include "app/SettingsManager.h"
#include "platform/qt/Translations.h"
#include "sensors/FuelEconomyUnits.h"

QString fuelEconomyText(double milesPerUSGallon) {
  const SettingsManager& settings = SettingsManager::defaultManager();
  const FuelEconomyUnit unit = fuelEconomyUnitFor(settings.useMetric(), settings.fuelEconomyInKilometresPerLitre(),
                                                  settings.fuelEconomyInImperialGallons());
  const std::optional<double> figure = fuelEconomyInUnit(milesPerUSGallon, unit);
  const QString number = figure ? QString::asprintf("%0.1f", *figure) : QStringLiteral("--");
  return number + QLatin1Char(' ') + localized(fuelEconomyUnitName(unit));
}
