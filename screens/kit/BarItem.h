// A button of the navigation bar, as a screen describes it.
#pragma once

#include <QString>
#include <functional>

struct BarItem {
  enum class Kind {
    None,      // no button (on the left: the back button shows instead)
    Save,      // "Save", done style
    Add,       // "+" (accessible name "Add")
    Edit,      // "Edit" / "Done": toggles the screen's editing, no action needed
    Done,      // "Done", done style
    Cancel,    // "Cancel"
    Bordered,  // a bordered button with the given title
  };

  Kind kind = Kind::None;
  QString title;  // Bordered only
  std::function<void()> action;
  bool enabled = true;

  static BarItem none() { return {}; }
  static BarItem system(Kind kind, std::function<void()> action = {}) { return {kind, {}, std::move(action), true}; }
  static BarItem bordered(const QString& title, std::function<void()> action) {
    return {Kind::Bordered, title, std::move(action), true};
  }
  static BarItem editButton() { return {Kind::Edit, {}, {}, true}; }

  // What the button shows; the Edit item reads "Done" while the screen is editing.
  QString displayedTitle(bool editing) const;
  // The name tests and screen readers find the button by ("Add" for "+").
  QString accessibleName(bool editing) const;
  // Save and Done (and Edit while editing) are drawn in the done style.
  bool isDoneStyle(bool editing) const;
};
