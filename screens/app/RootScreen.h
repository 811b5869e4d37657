// The screen at the root of the window's navigation stack (the car list).
#pragma once

class Screen;

Screen* makeRootScreen();
