#include "screens/app/RootScreen.h"

#include "screens/carlist/RootViewController.h"

Screen* makeRootScreen() { return new RootViewController; }
