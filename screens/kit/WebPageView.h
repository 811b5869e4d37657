// A local HTML page: relative links and images resolve beside the page (or in the
// given base folder).
#pragma once

#include <QString>
#include <QTextBrowser>

class WebPageView : public QTextBrowser {
  Q_OBJECT
 public:
  explicit WebPageView(QWidget* parent = nullptr);
  void loadHTML(const QString& html, const QString& baseFolder);
  // False (and an empty page) when the file cannot be read.
  bool loadFile(const QString& path);
};
