#pragma once
// The pictures of the property editors' windows (our own SVG resources).

#include <QIcon>

// Makes the resources available (they live in a static library).
void InitPropEditorIcons();
// The icon of that name (":/propeditors/icons/<name>.svg").
QIcon PropEditorIcon(const char* name);
