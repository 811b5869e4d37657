// Until the car list lands, the root is a plain screen titled "My Cars".
#include "platform/qt/Translations.h"
#include "screens/app/RootScreen.h"
#include "screens/kit/Screen.h"

Screen* makeRootScreen() {
  auto* root = new Screen;
  root->setTitle(localized("My Cars"));
  root->setTitleImage(QStringLiteral("TitleLogo.png"));
  return root;
}
