// drivanta-svg-render SOURCE.svg OUT.png OUT@2x.png: renders one image source at 1×
// and 2× at build time, so the program loads ready pixels instead of drawing SVGs
// while it starts.
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <cstdio>

namespace {
bool render(QSvgRenderer& renderer, qreal ratio, const char* path) {
  QImage image((QSizeF(renderer.defaultSize()) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  renderer.render(&painter);
  painter.end();
  return image.save(QString::fromLocal8Bit(path));
}
}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s SOURCE.svg OUT.png OUT@2x.png\n", argv[0]);
    return 2;
  }
  qputenv("QT_QPA_PLATFORM", "offscreen");  // fonts for SVG text, no display
  QGuiApplication application(argc, argv);
  QSvgRenderer renderer(QString::fromLocal8Bit(argv[1]));
  if (!renderer.isValid() || renderer.defaultSize().isEmpty()) {
    std::fprintf(stderr, "%s: not a drawable SVG image\n", argv[1]);
    return 1;
  }
  return render(renderer, 1, argv[2]) && render(renderer, 2, argv[3]) ? 0 : 1;
}
