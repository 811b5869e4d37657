// One row of a TableView: a widget with the standard parts (text, detail text,
// image, accessory, editing control) and a content view for custom rows.
//
// Custom rows put their children into contentView() (its origin is the row's
// left edge, moved right while the row shows an editing control) or paint in
// their own paintEvent; the row stretches to the table's width.
#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

#include "screens/kit/IndexPath.h"

class Label;
class QAbstractButton;
class QLabel;
class TableView;

enum class CellStyle { Default, Subtitle, Value1 };
enum class SelectionStyle { None, Blue, Gray };
enum class Accessory { None, DisclosureIndicator, Checkmark };
enum class EditingStyle { None, Delete, Insert };

class TableCell : public QWidget {
  Q_OBJECT
 public:
  explicit TableCell(CellStyle style = CellStyle::Default, const QString& reuseIdentifier = {},
                     QWidget* parent = nullptr);

  QString reuseIdentifier() const { return _reuseIdentifier; }

  // Standard parts, made on first use and laid out by the cell.
  Label* textLabel();
  Label* detailTextLabel();
  // An image at the left of the row ("" removes it).
  void setImage(const QString& imageName);
  QWidget* contentView() const { return _content; }

  void setAccessory(Accessory accessory);
  Accessory accessory() const { return _accessory; }
  // The accessory shown while the table is editing (default: none).
  void setEditingAccessory(Accessory accessory);

  void setSelectionStyle(SelectionStyle style) { _selectionStyle = style; }
  SelectionStyle selectionStyle() const { return _selectionStyle; }
  // Highlighted: drawn in the selection colour (labels turn white). Rows with
  // selection style none never highlight.
  virtual void setHighlighted(bool highlighted);
  bool isHighlighted() const { return _highlighted; }
  // The keyboard's focus ring around the row (set by the table).
  void setFocusRing(bool shown);
  bool hasFocusRing() const { return _focusRing; }

  // Opaque white by default; a transparent colour lets the table's background show.
  void setBackgroundColor(const QColor& colour);
  QColor backgroundColor() const { return _background; }
  // The line under the row (and beside it in columns); light grey by default.
  void setSeparatorColor(const QColor& colour);

  // Set by the table.
  virtual void setEditing(bool editing, EditingStyle style, bool indent);
  bool isEditing() const { return _editing; }
  EditingStyle editingStyle() const { return _editingStyle; }
  // The "Delete" button shown after the delete control is pressed.
  QAbstractButton* deleteConfirmationButton() const { return _deleteButton; }
  QAbstractButton* editingControl() const { return _editingControl; }

 signals:
  void pressed();   // mouse down on the row (highlight)
  void released(bool inside);
  void editingControlClicked();
  void deleteConfirmed();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  // Lays out the standard parts inside contentView's rect; custom rows may extend.
  virtual void layoutContent();
  // Places the editing control, content view and accessory for the current size
  // (also before the row is first shown, when no resize event has come yet).
  void relayout();

 private:
  friend class TableView;
  void setGroupPosition(bool first, bool last, bool grouped);
  // Side by side with other rows: a separator on the right edge too.
  void setInColumns(bool inColumns);
  void showDeleteConfirmation(bool shown);
  void updateLabelsHighlight();
  QRect accessoryRect() const;

  QString _reuseIdentifier;
  CellStyle _style;
  QWidget* _content;
  Label* _text = nullptr;
  Label* _detail = nullptr;
  QLabel* _image = nullptr;
  Accessory _accessory = Accessory::None;
  Accessory _editingAccessory = Accessory::None;
  SelectionStyle _selectionStyle = SelectionStyle::Blue;
  QColor _background = Qt::white;
  QColor _separator = QColor(224, 224, 224);
  bool _highlighted = false;
  bool _focusRing = false;
  bool _editing = false;
  bool _indent = true;
  EditingStyle _editingStyle = EditingStyle::None;
  QAbstractButton* _editingControl = nullptr;
  QAbstractButton* _deleteButton = nullptr;
  bool _grouped = false;
  bool _firstInGroup = false;
  bool _lastInGroup = false;
  bool _inColumns = false;
  bool _ignoreRelease = false;
};
