#include "screens/kit/TableCell.h"

#include <QAbstractButton>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <utility>

#include "platform/qt/Translations.h"
#include "screens/kit/Drawing.h"
#include "screens/kit/Images.h"
#include "screens/kit/Label.h"

namespace {
constexpr int kAccessoryWidth = 30;
constexpr int kEditingIndent = 32;
constexpr int kGroupRadius = 10;
const QColor kGroupBorder(171, 171, 171);
const QColor kHoverTint(5, 140, 245, 28);
const QColor kFocusRing(5, 140, 245);

// The round red (delete) or green (insert) control at the left of an editing row.
class EditingControl : public QAbstractButton {
 public:
  explicit EditingControl(QWidget* parent) : QAbstractButton(parent) { setFocusPolicy(Qt::NoFocus); }
  void setStyle(EditingStyle style) {
    _style = style;
    setAccessibleName(style == EditingStyle::Insert ? localized("Insert") : localized("Delete"));
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QRectF circle(QPointF(width() / 2.0 - 11, height() / 2.0 - 11), QSizeF(22, 22));
    QColor fill = _style == EditingStyle::Insert ? QColor(40, 170, 60) : QColor(210, 35, 35);
    painter.setPen(QPen(Qt::white, 2));
    painter.setBrush(drawing::linearGradient(circle.topLeft(), circle.bottomLeft(), {{0, fill.lighter(125)}, {1, fill}}));
    painter.drawEllipse(circle);
    painter.setPen(QPen(Qt::white, 3, Qt::SolidLine, Qt::FlatCap));
    QPointF c = circle.center();
    painter.drawLine(c - QPointF(6, 0), c + QPointF(6, 0));
    if (_style == EditingStyle::Insert) painter.drawLine(c - QPointF(0, 6), c + QPointF(0, 6));
  }

 private:
  EditingStyle _style = EditingStyle::Delete;
};

// The red "Delete" button that confirms a delete.
class DeleteButton : public QAbstractButton {
 public:
  explicit DeleteButton(QWidget* parent) : QAbstractButton(parent) {
    setText(localized("Delete"));
    setFont(boldSystemFont(13));
    setFocusPolicy(Qt::NoFocus);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QRectF pill(0.5, height() / 2.0 - 15, width() - 1.0, 30);
    QColor red = isDown() ? QColor(160, 20, 20) : QColor(205, 35, 35);
    painter.setPen(QPen(red.darker(140), 1));
    painter.setBrush(drawing::linearGradient(pill.topLeft(), pill.bottomLeft(), {{0, red.lighter(130)}, {1, red}}));
    painter.drawRoundedRect(pill, 5, 5);
    drawing::drawText(painter, pill, text(), font(), Qt::white, Qt::AlignCenter);
  }
};
}  // namespace

TableCell::TableCell(CellStyle style, const QString& reuseIdentifier, QWidget* parent)
    : QWidget(parent), _reuseIdentifier(reuseIdentifier), _style(style), _content(new QWidget(this)) {
  _content->setAttribute(Qt::WA_TranslucentBackground);
  setAttribute(Qt::WA_Hover);  // repainted as the pointer comes and goes
  resize(320, 44);
  relayout();
}

Label* TableCell::textLabel() {
  if (!_text) {
    _text = new Label(QString(), boldSystemFont(_style == CellStyle::Default ? 20 : 18), Qt::black, _content);
    _text->setElideMode(Qt::ElideRight);
    layoutContent();
  }
  return _text;
}

Label* TableCell::detailTextLabel() {
  if (!_detail) {
    const QColor colour = _style == CellStyle::Value1 ? QColor(56, 84, 135) : QColor(128, 128, 128);
    _detail = new Label(QString(), systemFont(_style == CellStyle::Value1 ? 17 : 14), colour, _content);
    _detail->setElideMode(Qt::ElideRight);
    if (_style == CellStyle::Value1) _detail->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    layoutContent();
  }
  return _detail;
}

void TableCell::setImage(const QString& imageName) {
  if (imageName.isEmpty()) {
    delete _image;
    _image = nullptr;
  } else {
    if (!_image) _image = new QLabel(_content);
    _image->setPixmap(imageNamed(imageName));
    _image->setAlignment(Qt::AlignCenter);
    _image->show();
  }
  layoutContent();
}

void TableCell::setAccessory(Accessory accessory) {
  _accessory = accessory;
  relayout();
  update();
}

void TableCell::setEditingAccessory(Accessory accessory) {
  _editingAccessory = accessory;
  relayout();
  update();
}

void TableCell::setHighlighted(bool highlighted) {
  if (_selectionStyle == SelectionStyle::None) highlighted = false;
  if (_highlighted == highlighted) return;
  _highlighted = highlighted;
  updateLabelsHighlight();
  update();
}

void TableCell::setFocusRing(bool shown) {
  if (_focusRing == shown) return;
  _focusRing = shown;
  update();
}

void TableCell::updateLabelsHighlight() {
  for (Label* label : {_text, _detail}) {
    if (label) label->setHighlighted(_highlighted);
  }
}

void TableCell::setBackgroundColor(const QColor& colour) {
  _background = colour;
  update();
}

void TableCell::setSeparatorColor(const QColor& colour) {
  _separator = colour;
  update();
}

void TableCell::setEditing(bool editing, EditingStyle style, bool indent) {
  _editing = editing;
  _editingStyle = editing ? style : EditingStyle::None;
  _indent = indent;
  if (_editingStyle != EditingStyle::None) {
    if (!_editingControl) {
      _editingControl = new EditingControl(this);
      connect(_editingControl, &QAbstractButton::clicked, this, &TableCell::editingControlClicked);
    }
    static_cast<EditingControl*>(_editingControl)->setStyle(_editingStyle);
    _editingControl->show();
  } else if (_editingControl) {
    _editingControl->hide();
  }
  if (!editing) showDeleteConfirmation(false);
  relayout();
  update();
}

void TableCell::showDeleteConfirmation(bool shown) {
  if (shown && !_deleteButton) {
    _deleteButton = new DeleteButton(this);
    connect(_deleteButton, &QAbstractButton::clicked, this, [this] {
      showDeleteConfirmation(false);
      emit deleteConfirmed();
    });
  }
  if (_deleteButton) {
    _deleteButton->setVisible(shown);
    relayout();
  }
}

void TableCell::setGroupPosition(bool first, bool last, bool grouped) {
  _firstInGroup = first;
  _lastInGroup = last;
  _grouped = grouped;
  update();
}

void TableCell::setInColumns(bool inColumns) {
  if (_inColumns == inColumns) return;
  _inColumns = inColumns;
  update();
}

QRect TableCell::accessoryRect() const {
  Accessory shown = _editing ? _editingAccessory : _accessory;
  if (shown == Accessory::None || (_deleteButton && _deleteButton->isVisible())) return {};
  return QRect(width() - kAccessoryWidth, 0, kAccessoryWidth, height());
}

void TableCell::resizeEvent(QResizeEvent*) { relayout(); }

void TableCell::relayout() {
  const bool indented = _editing && _indent;
  const int left = indented ? kEditingIndent : 0;
  int right = width();
  if (_deleteButton && _deleteButton->isVisible()) {
    _deleteButton->setGeometry(width() - 74, 0, 64, height());
    right = width() - 80;
  } else if (!accessoryRect().isNull()) {
    right = width() - kAccessoryWidth;
  }
  if (_editingControl) _editingControl->setGeometry(0, 0, kEditingIndent, height());
  _content->setGeometry(left, 0, std::max(0, right - left), height());
  layoutContent();
}

void TableCell::layoutContent() {
  const int w = _content->width(), h = _content->height();
  int x = 10;
  if (_image) {
    QSize size = _image->pixmap().deviceIndependentSize().toSize();
    _image->setGeometry(x, (h - size.height()) / 2, size.width(), size.height());
    x += size.width() + 10;
  }
  const int textWidth = std::max(0, w - x - 10);
  if (_style == CellStyle::Subtitle && _detail && !_detail->text().isEmpty()) {
    if (_text) _text->setGeometry(x, h / 2 - 22, textWidth, 24);
    _detail->setGeometry(x, h / 2 + 2, textWidth, 18);
  } else if (_style == CellStyle::Value1 && _detail) {
    if (_text) _text->setGeometry(x, 0, textWidth / 2, h);
    _detail->setGeometry(x + textWidth / 2, 0, textWidth - textWidth / 2, h);
  } else if (_text) {
    _text->setGeometry(x, 0, textWidth, h);
  }
}

void TableCell::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QRectF area(rect());
  QPainterPath shape;
  if (_grouped) {
    // The group's outline: rounded at its first and last rows.
    QRectF r = area.adjusted(0.5, 0.5, -0.5, _lastInGroup ? -0.5 : 0.5);
    qreal top = _firstInGroup ? kGroupRadius : 0, bottom = _lastInGroup ? kGroupRadius : 0;
    shape.moveTo(r.left(), r.center().y());
    drawing::addArcToPoint(shape, r.topLeft(), QPointF(r.center().x(), r.top()), top);
    drawing::addArcToPoint(shape, r.topRight(), QPointF(r.right(), r.center().y()), top);
    drawing::addArcToPoint(shape, r.bottomRight(), QPointF(r.center().x(), r.bottom()), bottom);
    drawing::addArcToPoint(shape, r.bottomLeft(), QPointF(r.left(), r.center().y()), bottom);
    shape.closeSubpath();
  } else {
    shape.addRect(area);
  }
  if (_highlighted) {
    QColor top = _selectionStyle == SelectionStyle::Gray ? QColor(190, 190, 190) : QColor(5, 140, 245);
    QColor bottom = _selectionStyle == SelectionStyle::Gray ? QColor(150, 150, 150) : QColor(1, 93, 230);
    painter.fillPath(shape, drawing::linearGradient(area.topLeft(), area.bottomLeft(), {{0, top}, {1, bottom}}));
  } else if (_background.alpha() > 0) {
    painter.fillPath(shape, _background);
  }
  // A row that can be opened shows so under the pointer.
  if (!_highlighted && _selectionStyle != SelectionStyle::None && testAttribute(Qt::WA_UnderMouse)) {
    painter.fillPath(shape, kHoverTint);
  }
  if (_focusRing) {
    painter.setPen(QPen(kFocusRing, 2));
    QPainterPath ring = shape;
    if (!_grouped) {
      ring = QPainterPath();
      ring.addRect(area.adjusted(1, 1, -1, -1));  // inside the row, clear of its neighbours
    }
    painter.drawPath(ring);
  }
  painter.setRenderHint(QPainter::Antialiasing, false);
  if (_grouped) {
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(kGroupBorder, 1));
    painter.drawPath(shape);
  } else {
    painter.setPen(_separator);
    painter.drawLine(QPointF(0, area.bottom()), QPointF(area.right(), area.bottom()));
    if (_inColumns) painter.drawLine(QPointF(area.right(), 0), QPointF(area.right(), area.bottom()));
  }
  QRect accessory = accessoryRect();
  if (accessory.isNull()) return;
  painter.setRenderHint(QPainter::Antialiasing);
  Accessory shown = _editing ? _editingAccessory : _accessory;
  QColor ink = _highlighted ? QColor(Qt::white) : shown == Accessory::Checkmark ? QColor(56, 84, 135) : QColor(128, 128, 128);
  QPointF c = QRectF(accessory).center() - QPointF(4, 0);
  if (shown == Accessory::DisclosureIndicator) {
    painter.setPen(QPen(ink, 3, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    painter.drawPolyline(QPolygonF({c + QPointF(-3, -6), c + QPointF(3, 0), c + QPointF(-3, 6)}));
  } else {
    painter.setPen(QPen(ink, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPolyline(QPolygonF({c + QPointF(-6, 0), c + QPointF(-2, 5), c + QPointF(6, -6)}));
  }
}

void TableCell::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
  if (_deleteButton && _deleteButton->isVisible()) {
    showDeleteConfirmation(false);  // a tap elsewhere on the row takes the offer back
    _ignoreRelease = true;
    return;
  }
  emit pressed();
}

void TableCell::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
  if (std::exchange(_ignoreRelease, false)) return;
  emit released(rect().contains(event->position().toPoint()));
}
