#include "engine/base/FormPlacement.h"

#include "engine/base/FileUtils.h"

#include <QStringList>

#include <optional>

namespace {

const QString kSection = QStringLiteral("FormPlacement");

std::optional<int> integerPart(const QString& text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

} // namespace

QString GetFormPlacement(const IPlacementWindow& form)
{
    const int left = form.PlacementLeft();
    const int top = form.PlacementTop();
    return QStringLiteral("%1|%2|%3|%4|%5")
        .arg(left)
        .arg(top)
        .arg(left + form.PlacementWidth())
        .arg(top + form.PlacementHeight())
        .arg(form.PlacementMaximized() ? 1 : 0);
}

void SetFormPlacement(IPlacementWindow& form, const QString& value)
{
    if (value.isEmpty())
        return;
    QString text = value;
    text.replace(u';', u'|');
    const QStringList parts = text.split(u'|');
    const QSize screen = form.PlacementScreenSize();
    const auto part = [&](int index) { return index < parts.size() ? integerPart(parts[index]) : std::nullopt; };

    const auto left = part(0);
    if (!left)
        return;
    if (*left > 0 && *left < screen.width())
        form.SetPlacementLeft(*left);

    const auto top = part(1);
    if (!top)
        return;
    if (*top > 0 && *top < screen.height())
        form.SetPlacementTop(*top);

    const auto right = part(2);
    if (!right)
        return;
    const int width = *right - form.PlacementLeft();
    if (width > 0 && width < screen.width())
        form.SetPlacementWidth(width);

    const auto bottom = part(3);
    if (!bottom)
        return;
    const int height = *bottom - form.PlacementTop();
    if (height > 0 && height < screen.height())
        form.SetPlacementHeight(height);

    const auto maximized = part(4);
    if (maximized && *maximized == 1)
        form.SetPlacementMaximized();
}

void LoadFormPlacementFromIni(IPlacementWindow& form, const QString& iniFile)
{
    SetFormPlacement(form, IniReadString(iniFile, kSection, form.PlacementName(), QString()));
}

bool SaveFormPlacementToIni(const IPlacementWindow& form, const QString& iniFile)
{
    return IniWriteString(iniFile, kSection, form.PlacementName(), GetFormPlacement(form));
}

void LoadFormPlacement(IPlacementWindow& form)
{
    LoadFormPlacementFromIni(form, DefaultIniFileName());
}

bool SaveFormPlacement(const IPlacementWindow& form)
{
    return SaveFormPlacementToIni(form, DefaultIniFileName());
}
