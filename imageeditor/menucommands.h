#pragma once
// Pictorion's menus in one table. Every menu and menu item is an entry
// keyed by its objectName, with the menu it sits in, its label (shown,
// never compared), its keys, its enabling rule, what the window does
// about undo around it, and its handler. The window builds its menu bar
// from the table in the table's order, runs an item by its entry and
// enables the items by the rules: nothing finds a command by its label.

#include "imageeditor/menurules.h"

#include <QKeySequence>
#include <QString>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace imageeditor {

class TDIBMainForm;

enum class MenuEntryKind { Menu, Item, Separator };

// What the window does about undo around an item's handler.
enum class UndoStep {
    // The item leaves the picture's pixels alone (file, view, clipboard
    // reads, messages), or replaces the whole document.
    None,
    // Before the handler the window merges a float into the picture and
    // takes the undo snapshot (the handler does not run when it is
    // refused); afterwards it clears the progress bar and repaints the
    // picture, the colour bar and the swatches.
    First,
    // The handler takes its own snapshot when it changes the picture
    // (after its dialog was confirmed, or inside the document operation).
    Own,
};

struct MenuEntry {
    MenuEntryKind kind = MenuEntryKind::Item;
    QString name;   // objectName of the item or menu; empty for a separator
    QString parent; // objectName of the menu it sits in; empty: the menu bar
    QString label;  // the text shown, "&" before the access key
    QKeySequence keys;
    // On or off for the document's state; nullopt leaves the item as it
    // was. No rule: the item is never disabled.
    std::function<std::optional<bool>(const DocumentFacts&)> enabled;
    UndoStep undo = UndoStep::None;
    // No handler: the program supplies it (TDIBMainForm::setCommand).
    std::function<void(TDIBMainForm&)> run;
};

// The whole table, menus before their items, in the order shown.
const std::vector<MenuEntry>& PictorionMenu();
// The entry with this objectName; null when there is none.
const MenuEntry* findMenuEntry(const QString& name);

// The menus and items (by their objectNames) that UpdateMenuItems enables
// or disables for facts, each with its new state. Items the rules leave as
// they were (the depth items of a depth they do not name) are not listed.
std::vector<std::pair<QString, bool>> MenuEnabling(const DocumentFacts& facts);

} // namespace imageeditor
