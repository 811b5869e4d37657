// The drawing of one car row: sync mark or spinner, name, year/make/model and VIN, last
// upload, fuel economy and, while uploading, the percentage under the spinner.
#pragma once

#include <QString>
#include <QWidget>

#include "storage/CarObject.h"

class Spinner;

class CarCellView : public QWidget {
  Q_OBJECT
 public:
  explicit CarCellView(QWidget* parent = nullptr);

  void setCar(CarObjectPtr car);
  const CarObjectPtr& car() const { return _car; }
  void setHighlighted(bool highlighted);
  void setSynchronized(bool synchronized);
  void setSynchronizing(bool synchronizing);
  void setActivityText(const QString& text);
  void setEditing(bool editing);

  bool isHighlighted() const { return _highlighted; }
  bool isSynchronized() const { return _synchronized; }
  bool isSynchronizing() const { return _synchronizing; }
  QString activityText() const { return _activityText; }
  Spinner* activityView() const { return _activityView; }

  // The texts as drawn (tests read them).
  QString nameText() const;
  QString yearMakeModelText() const;
  QString subtitleText() const;  // year, make and model, then the VIN when known
  QString shownSubtitleText() const;  // the year, make and model cut where the VIN would not fit
  QString lastUploadText() const;
  QString shownLastUploadText() const;  // the day alone where the time does not fit
  QString fuelEconomyText() const;

  // Where the texts go in the view as it is now: the Part's boxes, narrowed when the row
  // is (a Delete button beside it) so that nothing overlaps or runs off the edge.
  struct TextLayout {
    QRectF name;
    QRectF yearMakeModel;
    QRectF lastUpload;
    QRectF fuelEconomy;
  };
  TextLayout textLayout() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  CarObjectPtr _car;
  Spinner* _activityView;
  QString _activityText;
  bool _highlighted = false;
  bool _synchronized = false;
  bool _synchronizing = false;
  bool _editing = false;
};
