// The editor's menus, accelerators, toolbar and strings as data tables.
#pragma once

#include "platform/resources.h"

#include <string>

// Menu bar, accelerators, toolbar and string table of the main window (resource 128).
const platform::Resources& velorinResources();

// Menu resource 131: one popup, "ContextBG", holding "New Surface".
const platform::Menu& contextMenuResource();

// The string-table text of id, or an empty string.
std::string loadString(unsigned id);
