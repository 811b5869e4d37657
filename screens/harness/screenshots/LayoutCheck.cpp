#include "screens/harness/screenshots/LayoutCheck.h"

#include <QColor>

#include "screens/kit/Canvas.h"
#include "screens/kit/NavigationBar.h"
#include "screens/kit/NavigationController.h"
#include "screens/kit/Screen.h"
#include "screens/kit/TableCell.h"
#include "screens/kit/TableView.h"

namespace layoutcheck {

QString describe(const QWidget* widget) {
  const QRect r = widget->geometry();
  return QStringLiteral("%1 \"%2\" at %3,%4 %5x%6")
      .arg(QString::fromLatin1(widget->metaObject()->className()), widget->accessibleName())
      .arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

QList<QWidget*> visibleChildren(const QWidget* parent) {
  QList<QWidget*> shown;
  for (QWidget* child : parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    if (child->isVisibleTo(parent) && !child->isWindow() && !child->geometry().isEmpty()) shown.append(child);
  }
  return shown;
}

// Siblings that must not cover each other and must stay inside their parent.
void checkTiles(const QWidget* parent, const QList<QWidget*>& tiles, QStringList& faults) {
  for (int i = 0; i < tiles.size(); ++i) {
    if (!parent->rect().contains(tiles[i]->geometry())) faults << describe(tiles[i]) + " leaves " + describe(parent);
    for (int j = i + 1; j < tiles.size(); ++j) {
      if (tiles[i]->geometry().intersects(tiles[j]->geometry())) {
        faults << describe(tiles[i]) + " overlaps " + describe(tiles[j]);
      }
    }
  }
}

void checkPanes(const NavigationController& navigation, QStringList& faults) {
  if (navigation.width() >= kSplitViewMinimumWidth && !navigation.isSplit()) faults << "a wide window shows one pane";
  const QList<QWidget*> panes = visibleChildren(&navigation);
  checkTiles(&navigation, panes, faults);
  qint64 covered = 0;
  for (const QWidget* pane : panes) covered += qint64(pane->width()) * pane->height();
  const qint64 divider = navigation.isSplit() ? qint64(kSplitDividerWidth) * navigation.height() : 0;
  if (covered + divider != qint64(navigation.width()) * navigation.height()) {
    faults << QStringLiteral("the panes cover %1 of %2 square points").arg(covered + divider)
                  .arg(qint64(navigation.width()) * navigation.height());
  }
  if (navigation.isSplit() && navigation.rootScreen() && navigation.rootScreen()->width() != kSplitPrimaryWidth) {
    faults << "the left pane is " + describe(navigation.rootScreen());
  }
}

void checkBar(const NavigationBar& bar, QStringList& faults) {
  QList<QWidget*> items = visibleChildren(&bar);
  // The title runs between the buttons; only its text must fit there.
  checkTiles(&bar, items, faults);
}

void checkScreen(const Screen& screen, QStringList& faults) {
  for (const QWidget* child : visibleChildren(&screen)) {
    if (!screen.rect().contains(child->geometry())) faults << describe(child) + " is cut off by " + describe(&screen);
  }
  for (const TableView* table : screen.findChildren<TableView*>()) {
    if (!table->isVisibleTo(&screen)) continue;
    if (table->parentWidget() == &screen && table->width() != screen.width()) {
      faults << describe(table) + " does not take the width of " + describe(&screen);
    }
    const QWidget* viewport = table->viewport();
    for (const TableCell* cell : table->findChildren<TableCell*>()) {
      if (!cell->isVisibleTo(table)) continue;
      const QRect inViewport(cell->mapTo(viewport, QPoint(0, 0)), cell->size());
      if (inViewport.left() < 0 || inViewport.right() > viewport->rect().right()) {
        faults << describe(cell) + " is cut off at the side of " + describe(table);
      }
    }
  }
}

// Text strokes are thinner than the block, so a block without a pixel that is not
// nearly black is a place where nothing was painted.
void checkPixels(const QImage& shot, qreal scale, QStringList& faults) {
  const QImage image = shot.convertToFormat(QImage::Format_RGB32);
  auto dark = [&](int x, int y) {
    const QRgb p = image.pixel(x, y);
    return qMax(qRed(p), qMax(qGreen(p), qBlue(p))) < 16;
  };
  const int block = qMax(1, qRound(16 * scale));
  for (int top = 0; top + block <= image.height(); top += block) {
    for (int left = 0; left + block <= image.width(); left += block) {
      bool black = true;
      for (int y = top; black && y < top + block; ++y) {
        for (int x = left; black && x < left + block; ++x) black = dark(x, y);
      }
      if (black) {
        faults << QStringLiteral("a black block at pixel %1,%2").arg(left).arg(top);
        return;
      }
    }
  }
  int darkRight = 0, darkBottom = 0;
  for (int y = 0; y < image.height(); ++y) darkRight += dark(image.width() - 1, y);
  for (int x = 0; x < image.width(); ++x) darkBottom += dark(x, image.height() - 1);
  if (darkRight * 2 > image.height()) faults << "a black strip along the right edge";
  if (darkBottom * 2 > image.width()) faults << "a black strip along the bottom edge";
}

}  // namespace layoutcheck

QStringList layoutFaults(QWidget& window, const QImage& shot) {
  QStringList faults;
  auto* navigation = window.findChild<NavigationController*>(QString(), Qt::FindDirectChildrenOnly);
  if (!navigation) return {"the window holds no navigation controller"};
  if (navigation->geometry() != window.rect()) faults << "the screens do not fill the window: " + layoutcheck::describe(navigation);
  layoutcheck::checkPanes(*navigation, faults);
  for (const NavigationBar* bar : navigation->findChildren<NavigationBar*>(QString(), Qt::FindDirectChildrenOnly)) {
    if (bar->isVisibleTo(navigation)) layoutcheck::checkBar(*bar, faults);
  }
  for (const Screen* screen : navigation->screens()) {
    if (screen->isVisibleTo(navigation)) layoutcheck::checkScreen(*screen, faults);
  }
  layoutcheck::checkPixels(shot, shot.devicePixelRatio(), faults);
  return faults;
}

QStringList blackAreaFaults(const QImage& shot, qreal scale) {
  QStringList faults;
  layoutcheck::checkPixels(shot, scale, faults);
  return faults;
}
