// A screen that shows every piece of the kit at once: the kit's own screenshot and
// the pixels its tests check.
#pragma once

#include <QStringList>

#include "screens/kit/TableScreen.h"

class ActivityIndicatorHUD;
class ImageButton;
class MyCarsSectionHeaderView;
class SegmentedControl;

class KitSampleScreen : public TableScreen {
  Q_OBJECT
 public:
  KitSampleScreen();

  QStringList rows() const { return _rows; }
  ImageButton* headerButton() const { return _headerButton; }
  SegmentedControl* segments() const { return _segments; }
  ActivityIndicatorHUD* hud();

  int numberOfSections(TableView& table) override;
  int numberOfRows(TableView& table, int section) override;
  TableCell* cellForRow(TableView& table, IndexPath path) override;
  qreal heightForRow(TableView& table, IndexPath path) override;
  QWidget* viewForHeader(TableView& table, int section) override;
  qreal heightForHeader(TableView& table, int section) override;
  EditingStyle editingStyleForRow(TableView& table, IndexPath path) override;
  bool shouldIndentWhileEditing(TableView& table, IndexPath path) override;
  void commitEditing(TableView& table, EditingStyle style, IndexPath path) override;
  void didSelectRow(TableView& table, IndexPath path) override;
  void setEditing(bool editing, bool animated) override;

 private:
  QStringList _rows{"Daily driver", "Weekend car"};
  MyCarsSectionHeaderView* _carsHeader;
  MyCarsSectionHeaderView* _controlsHeader;
  ImageButton* _headerButton;
  SegmentedControl* _segments;
  ActivityIndicatorHUD* _hud = nullptr;
  QList<TableCell*> _controlCells;
};
