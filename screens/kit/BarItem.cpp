#include "screens/kit/BarItem.h"

#include "platform/qt/Translations.h"

QString BarItem::displayedTitle(bool editing) const {
  switch (kind) {
    case Kind::None: return {};
    case Kind::Save: return localized("Save");
    case Kind::Add: return QStringLiteral("+");
    case Kind::Edit: return editing ? localized("Done") : localized("Edit");
    case Kind::Done: return localized("Done");
    case Kind::Cancel: return localized("Cancel");
    case Kind::Bordered: return title;
  }
  return {};
}

QString BarItem::accessibleName(bool editing) const {
  return kind == Kind::Add ? localized("Add") : displayedTitle(editing);
}

bool BarItem::isDoneStyle(bool editing) const {
  return kind == Kind::Save || kind == Kind::Done || (kind == Kind::Edit && editing);
}
