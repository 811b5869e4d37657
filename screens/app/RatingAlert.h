// The rating prompt's question, as an alert in the window.
#pragma once

class QWidget;

void askForRating(QWidget* window);
