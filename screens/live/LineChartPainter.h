// The pieces the row chart and the gauge screen's graph share: fading gradients and a
// polyline with its filled area and dots at both ends.
#pragma once

#include <QColor>
#include <QLinearGradient>
#include <QPainter>
#include <QPointF>
#include <initializer_list>
#include <vector>

// A linear gradient of one colour through evenly spaced stops of the given alphas.
QLinearGradient fadingGradient(QPointF start, QPointF end, const QColor& color, std::initializer_list<double> alphas);

struct LineChartStyle {
  QColor color;                 // line and dots
  QLinearGradient fill;         // the area under the line
  double bottom;                // the fill runs down to this y
  bool fillBeforeStart = false; // paint above the gradient's start in its first colour
};

// Points are newest first; the first and the last one get a dot.
void paintLineChart(QPainter& painter, const std::vector<QPointF>& points, const LineChartStyle& style);
