#include "screens/kit/Images.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QSvgRenderer>

#include "platform/Log.h"
#include "platform/Paths.h"

namespace {
QString imageFolder() { return QString::fromStdString((paths::resourceFolder() / "images").string()); }

QString baseName(const QString& name) {
  return name.endsWith(QLatin1String(".png"), Qt::CaseInsensitive) ? name.chopped(4) : name;
}

qreal displayPixelRatio() { return qApp ? qApp->devicePixelRatio() : 1.0; }

QPixmap renderSvg(const QString& path, qreal ratio) {
  QSvgRenderer renderer(path);
  if (!renderer.isValid()) return {};
  QSize points = renderer.defaultSize();
  if (points.isEmpty()) return {};
  QImage image((QSizeF(points) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  renderer.render(&painter);
  painter.end();
  image.setDevicePixelRatio(ratio);
  return QPixmap::fromImage(image);
}

QPixmap loadPng(const QString& base, qreal ratio) {
  const QString folder = imageFolder();
  if (ratio > 1.5 && QFileInfo::exists(folder + "/" + base + "@2x.png")) {
    QPixmap image(folder + "/" + base + "@2x.png");
    image.setDevicePixelRatio(2);
    return image;
  }
  return QPixmap(folder + "/" + base + ".png");
}

QSize sizeInName(const QString& name) {
  static const QRegularExpression size(QStringLiteral("(\\d+)x(\\d+)"));
  auto match = size.match(name);
  return match.hasMatch() ? QSize(match.captured(1).toInt(), match.captured(2).toInt()) : QSize();
}

QPixmap placeholder(QSize points, qreal ratio) {
  QPixmap empty((QSizeF(points) * ratio).toSize());
  empty.setDevicePixelRatio(ratio);
  empty.fill(Qt::transparent);
  return empty;
}


QHash<QString, QPixmap>& imageCache() {
  static QHash<QString, QPixmap> cache;
  static bool cleared = [] {
    // Pixmaps go before the application does.
    qAddPostRoutine([] { imageCache().clear(); });
    return true;
  }();
  (void)cleared;
  return cache;
}
}  // namespace

QPixmap imageNamed(const QString& name, QSize fallbackSize) {
  QHash<QString, QPixmap>& cache = imageCache();
  const qreal ratio = displayPixelRatio();
  const QString key = name + QLatin1Char('@') + QString::number(ratio);
  auto cached = cache.constFind(key);
  if (cached != cache.constEnd()) return *cached;

  const QString base = baseName(name);
  const QString svg = imageFolder() + "/" + base + ".svg";
  // The pixels rendered at build time serve scales 1 and 2; other scales draw the SVG.
  const bool rendered = ratio == 1 || ratio == 2;
  QPixmap image = rendered ? loadPng(base, ratio) : QPixmap();
  if (image.isNull() && QFileInfo::exists(svg)) image = renderSvg(svg, ratio);
  if (image.isNull() && !rendered) image = loadPng(base, ratio);
  if (image.isNull()) {
    LOG_ERROR("Image %s is missing or unreadable in %s", name.toUtf8().constData(),
              imageFolder().toUtf8().constData());
    QSize size = fallbackSize.isValid() && !fallbackSize.isEmpty() ? fallbackSize : sizeInName(name);
    image = placeholder(size.isEmpty() ? QSize(1, 1) : size, ratio);
  }
  cache.insert(key, image);
  return image;
}

QSizeF imageSizeInPoints(const QPixmap& image) { return image.deviceIndependentSize(); }

bool imageExists(const QString& name) {
  const QString base = baseName(name);
  const QString folder = imageFolder();
  return QFileInfo::exists(folder + "/" + base + ".svg") || QFileInfo::exists(folder + "/" + base + ".png");
}
