#include "screens/app/RatingAlert.h"

#include "platform/RatingPrompt.h"
#include "platform/qt/DesktopLinks.h"
#include "platform/qt/Translations.h"
#include "screens/kit/AlertView.h"

void askForRating(QWidget* window) {
  showAlert(window, {localized("Enjoying Drivanta?"),
                     localized("If Drivanta helps you look after your car, would you rate it? It only takes a moment."),
                     localized("No, Thanks"),
                     {localized("Rate Drivanta"), localized("Remind Me Later")},
                     {},
                     [](int index) {
                       // "Later" is no answer: the prompt asks again at its next turn.
                       if (index == 0) RatingPrompt::userAnswered();
                       else if (index == 1) openRatingPage();
                     }});
}
