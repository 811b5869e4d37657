// The form screens' screenshot states run on made-up data: a fresh private home
// (settings, credentials, car archive) for each state, never the user's own.
#pragma once

#include <memory>
#include <string>

#include <QWidget>

#include "storage/CarObject.h"

class Screen;

// Points HOME and the XDG folders at a new temporary folder (removed at exit) and
// starts the stores and caches empty. Default scanner settings; no account.
void useFreshScreenshotHome();
// A car in the archive, as the screenshots show them.
CarObjectPtr addScreenshotCar(const std::string& name, const std::string& year, const std::string& make,
                              const std::string& model, double mpg, bool synchronized);
// A window with `root` at the bottom of its stack, sized 320×480 points.
std::unique_ptr<QWidget> screenshotWindow(Screen* root);
