#include "screens/kit/TableSource.h"

#include "screens/kit/TableView.h"

namespace {
// A grouped table keeps its groups apart; a plain one runs its sections together.
qreal defaultGap(TableView& table) { return table.style() == TableStyle::Grouped ? 10 : 0; }
}  // namespace

qreal TableSource::heightForHeader(TableView& table, int section) {
  return viewForHeader(table, section) ? 40 : defaultGap(table);
}

qreal TableSource::heightForFooter(TableView& table, int /*section*/) { return defaultGap(table); }
