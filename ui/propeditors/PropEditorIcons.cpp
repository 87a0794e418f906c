/*
 * Loads the icon resource bundle once, through a function-local static, and builds each icon from
 * its resource path by name.
 */
#include "ui/propeditors/PropEditorIcons.h"

#include <QString>

static void initPropEditorResources()
{
    Q_INIT_RESOURCE(propeditor_icons);
}

void InitPropEditorIcons()
{
    static const bool done = (initPropEditorResources(), true);
    (void)done;
}

QIcon PropEditorIcon(const char* name)
{
    InitPropEditorIcons();
    return QIcon(QStringLiteral(":/propeditors/icons/%1.svg").arg(QLatin1String(name)));
}
