#include "screens/sample/KitSampleScreen.h"

#include "platform/qt/Translations.h"
#include "screens/kit/AlertView.h"
#include "screens/kit/Drawing.h"
#include "screens/kit/ImageButton.h"
#include "screens/kit/Label.h"
#include "screens/kit/NavigationController.h"
#include "screens/kit/SegmentedControl.h"
#include "screens/kit/TextField.h"
#include "screens/kit/ToggleSwitch.h"
#include "screens/widgets/ActivityIndicatorHUD.h"
#include "screens/widgets/LoadingCell.h"
#include "screens/widgets/MyCarsSectionHeaderView.h"
#include "screens/widgets/ShortTextEntryCell.h"

namespace {
TableCell* switchRow(const QString& caption, bool on) {
  auto* cell = new TableCell;
  cell->setSelectionStyle(SelectionStyle::None);
  cell->textLabel()->setText(caption);
  cell->textLabel()->setFont(boldSystemFont(13));
  auto* toggle = new ToggleSwitch(cell);
  toggle->setOn(on);
  toggle->setAccessibleName(caption);
  toggle->setGeometry(320 - 94 - 20, 44 / 2 - 12, 94, 35);
  return cell;
}
}  // namespace

KitSampleScreen::KitSampleScreen()
    : _carsHeader(new MyCarsSectionHeaderView), _controlsHeader(new MyCarsSectionHeaderView) {
  setTitle(localized("My Cars"));
  setTitleImage(QStringLiteral("TitleLogo.png"));
  setLeftBarItem(BarItem::bordered(localized("Help"), [this] {
    showAlert(this, {localized("Warning"), localized("The help is not written yet."), localized("Dismiss"), {}, {}, {}});
  }));
  setRightBarItem(BarItem::editButton());
  _carsHeader->sectionTitleLabel()->setText(localized("My Cars (Select to Start Scan)"));
  _controlsHeader->sectionTitleLabel()->setText(localized("Settings"));

  auto* header = new QWidget;
  header->resize(320, 64);
  _headerButton = new ImageButton(header);
  _headerButton->setText(localized("Quick Scan"));
  _headerButton->setFont(boldSystemFont(22));
  _headerButton->setBackgroundImage(ImageButton::State::Normal, QStringLiteral("custombuttonnormal.png"));
  _headerButton->setBackgroundImage(ImageButton::State::Highlighted, QStringLiteral("custombuttonpressed.png"));
  _headerButton->setBackgroundCaps(12, 12);
  _headerButton->setTitleColor(ImageButton::State::Normal, unitColor(0.2, 0.2, 0.2));
  _headerButton->setTitleColor(ImageButton::State::Highlighted, Qt::white);
  _headerButton->setTitleShadowColor(ImageButton::State::Normal, Qt::white);
  _headerButton->setTitleShadowOffset({0, 1});
  _headerButton->setGeometry(10, 10, 300, 54);
  tableView()->setTableHeaderView(header);

  auto* footer = new QWidget;
  footer->resize(320, 50);
  _segments = new SegmentedControl({localized("Current"), localized("Pending")}, footer);
  _segments->setGeometry(60, 10, 200, 30);
  _segments->setSelectedSegment(0);
  tableView()->setTableFooterView(footer);

  auto* port = new ShortTextEntryCell(QStringLiteral("Port"));
  port->textLabel()->setText(localized("Port"));
  port->textField()->setKeyboard(TextField::Keyboard::NumberPad);
  port->textField()->setText(QStringLiteral("35000"));
  auto* loading = new LoadingCell;
  loading->loadingLabel()->setText(localized("Initializing Scanner"));
  _controlCells = {port, switchRow(localized("Use Metric Units"), true), switchRow(localized("Logging Enabled"), false), loading};
  tableView()->reloadData();
}

ActivityIndicatorHUD* KitSampleScreen::hud() {
  if (!_hud) _hud = ActivityIndicatorHUD::activityHUDWithParentView(this);
  return _hud;
}

int KitSampleScreen::numberOfSections(TableView&) { return 2; }

int KitSampleScreen::numberOfRows(TableView& table, int section) {
  if (section == 1) return static_cast<int>(_controlCells.size());
  return static_cast<int>(_rows.size()) + (table.isEditing() ? 1 : 0);
}

TableCell* KitSampleScreen::cellForRow(TableView& table, IndexPath path) {
  if (path.section == 1) return _controlCells[path.row];
  TableCell* cell = table.dequeueReusableCell(QStringLiteral("CarCell"));
  if (!cell) cell = new TableCell(CellStyle::Subtitle, QStringLiteral("CarCell"));
  cell->setBackgroundColor(QColor(255, 255, 255, 235));
  if (path.row >= _rows.size()) {
    cell->textLabel()->setText(localized("Add Car"));
    cell->detailTextLabel()->setText(QString());
    cell->setImage(QString());
    cell->setAccessory(Accessory::None);
    cell->setEditingAccessory(Accessory::DisclosureIndicator);
    return cell;
  }
  cell->textLabel()->setText(_rows[path.row]);
  cell->detailTextLabel()->setText(path.row == 0 ? QStringLiteral("2009 Saab 9-3 · 31.2 MPG") : QStringLiteral("1998 Mazda MX-5 · 28.4 MPG"));
  cell->setImage(QStringLiteral("KitSampleCar30x30.png"));
  cell->setAccessory(Accessory::DisclosureIndicator);
  cell->setEditingAccessory(Accessory::None);
  return cell;
}

qreal KitSampleScreen::heightForRow(TableView&, IndexPath path) {
  if (path.section == 1 && path.row == 3) return LoadingCell::kHeight;
  return path.section == 0 && path.row < _rows.size() ? 64 : 44;
}

QWidget* KitSampleScreen::viewForHeader(TableView&, int section) { return section == 0 ? _carsHeader : _controlsHeader; }

qreal KitSampleScreen::heightForHeader(TableView&, int) { return 40; }

EditingStyle KitSampleScreen::editingStyleForRow(TableView&, IndexPath path) {
  if (path.section == 1) return EditingStyle::None;
  return path.row < _rows.size() ? EditingStyle::Delete : EditingStyle::Insert;
}

bool KitSampleScreen::shouldIndentWhileEditing(TableView&, IndexPath path) { return path.section == 0; }

void KitSampleScreen::commitEditing(TableView& table, EditingStyle style, IndexPath path) {
  table.beginUpdates();
  if (style == EditingStyle::Delete) {
    _rows.removeAt(path.row);
    table.deleteRows({path}, RowAnimation::Top);
  } else {
    _rows.append(QStringLiteral("Car %1").arg(_rows.size() + 1));
    table.insertRows({{0, static_cast<int>(_rows.size()) - 1}}, RowAnimation::Left);
  }
  table.endUpdates();
}

void KitSampleScreen::didSelectRow(TableView& table, IndexPath path) { table.deselectRow(path, false); }

void KitSampleScreen::setEditing(bool editing, bool animated) {
  TableScreen::setEditing(editing, animated);
  // The add row comes and goes with edit mode.
  tableView()->beginUpdates();
  if (editing) tableView()->insertRows({{0, static_cast<int>(_rows.size())}}, RowAnimation::Left);
  else tableView()->deleteRows({{0, static_cast<int>(_rows.size())}}, RowAnimation::Right);
  tableView()->endUpdates();
}
