#include "screens/widgets/LoadingCell.h"

#include "platform/qt/Translations.h"
#include "screens/kit/Drawing.h"
#include "screens/kit/Label.h"
#include "screens/kit/Spinner.h"

LoadingCell::LoadingCell(QWidget* parent)
    : TableCell(CellStyle::Default, QString(), parent),
      _loadingLabel(new Label(localized("Loading..."), boldSystemFont(14), QColor(128, 128, 128), contentView())),
      _activityIndicator(new Spinner(Spinner::Style::Gray, contentView())) {
  setSelectionStyle(SelectionStyle::None);
  _loadingLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  _loadingLabel->setElideMode(Qt::ElideRight);
  _activityIndicator->startAnimating();
  resize(320, kHeight);
  relayout();
}

void LoadingCell::layoutContent() {
  const int w = width();
  _loadingLabel->setGeometry(w / 2 - 60, 22, w / 2, 30);
  const int side = _activityIndicator->height();
  _activityIndicator->move(35, qRound(kHeight / 2.0 - side / 2.0));
}
