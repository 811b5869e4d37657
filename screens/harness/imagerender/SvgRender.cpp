// drivanta-svg-render SOURCE.svg OUT.png OUT@2x.png: renders one image source at 1×
// and 2× at build time, so the program loads ready pixels instead of drawing SVGs
// while it starts.
// drivanta-svg-render --size N SOURCE.svg OUT.png: an N×N rendering (desktop icons).
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <cstdio>

namespace {
bool render(QSvgRenderer& renderer, QSize size, const char* path) {
  QImage image(size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  renderer.render(&painter);
  painter.end();
  return image.save(QString::fromLocal8Bit(path));
}
}  // namespace

int main(int argc, char** argv) {
  const bool sized = argc == 5 && QByteArray(argv[1]) == "--size";
  if (argc != 4 && !sized) {
    std::fprintf(stderr, "usage: %s SOURCE.svg OUT.png OUT@2x.png | --size N SOURCE.svg OUT.png\n", argv[0]);
    return 2;
  }
  qputenv("QT_QPA_PLATFORM", "offscreen");  // fonts for SVG text, no display
  QGuiApplication application(argc, argv);
  const char* source = sized ? argv[3] : argv[1];
  QSvgRenderer renderer(QString::fromLocal8Bit(source));
  if (!renderer.isValid() || renderer.defaultSize().isEmpty()) {
    std::fprintf(stderr, "%s: not a drawable SVG image\n", source);
    return 1;
  }
  if (sized) {
    const int side = QByteArray(argv[2]).toInt();
    return side > 0 && render(renderer, QSize(side, side), argv[4]) ? 0 : 1;
  }
  const QSize points = renderer.defaultSize();
  return render(renderer, points, argv[2]) && render(renderer, points * 2, argv[3]) ? 0 : 1;
}
