// A pull-down menu as one table: each row gives the entry as shown, its hot key and the
// command it runs, so the items of the menu and its dispatch come from the same rows.
#pragma once

struct MenuRow {
  char hot_key;       // typed to choose the entry and shown highlighted; '\0' for none
  const char* label;  // the entry as shown
  void (*action)();   // nullptr: the entry does nothing
};
