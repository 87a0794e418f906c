#include "designer/inspector/ObjectInspector.h"

#include "platform/classes/Component.h"
#include "ui/propeditors/PropList.h"

#include <QComboBox>
#include <QHeaderView>
#include <QTreeWidget>
#include <QKeyEvent>
#include <QVBoxLayout>

#include <algorithm>

namespace {
// The least width of the values' column in a narrow inspector.
constexpr int kMinValueWidth = 60;
// The names' column takes this share of the list until the author drags
// the header's divider, and no less than the width of a usual name.
constexpr double kNamesShare = 0.45;
constexpr int kMinNamesWidth = 90;
} // namespace

TObjectInspector::TObjectInspector(QWidget* parent) : TvxForm(parent)
{
    // The report's editors join the registry once, before the first list.
    static const bool registered = (RegisterReportPropertyEditors(), true);
    (void)registered;
    // Docked in the designer window it is a widget; floating, a tool window.
    setWindowFlags(Qt::Widget);
    setObjectName(QStringLiteral("ObjectInspector"));
    setWindowTitle(QStringLiteral("ObjectInspector"));
    SetBorderStyle(bsSizeToolWin);
    resize(206, 324);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(1);
    FCombo = new QComboBox(this);
    FCombo->setObjectName(QStringLiteral("ComboBox1"));
    FCombo->setAccessibleName(QStringLiteral("Components"));
    layout->addWidget(FCombo);
    FList = new TvxPropList(this);
    FList->setObjectName(QStringLiteral("PropList"));
    FList->setAccessibleName(QStringLiteral("Properties"));
    FList->SetFilter(tkProperties);
    FList->SetComboBox(FCombo);
    FList->SetDesigner(&FDesigner);
    layout->addWidget(FList, 1);
    QHeaderView* header = FList->Tree()->header();
    header->setMinimumSectionSize(kMinValueWidth / 2);
    // The stretched values' column never shrinks below the size it had when
    // the stretch was set: make that its least width, or a narrow list
    // scrolls sideways.
    header->setStretchLastSection(false);
    header->resizeSection(1, kMinValueWidth);
    header->setStretchLastSection(true);
    FNamesShare = kNamesShare;
    FList->Tree()->viewport()->installEventFilter(this);
    connect(FList->Tree()->header(), &QHeaderView::sectionResized, this, [this](int section, int, int size) {
        if (section != 0 || FFittingNames)
            return;
        // The author dragged the divider: that share of the list stays.
        const int room = FList->Tree()->viewport()->width();
        if (room <= 0)
            return;
        FNamesDragged = true;
        FNamesShare = double(size) / room;
        if (size > room - kMinValueWidth)
            FitNames();
    });
    DoCreate();
}

void TObjectInspector::FitNames()
{
    // The columns always fit the list, so it never scrolls sideways (a
    // sideways scroll moves the expand marks and values out of reach).
    const int room = FList->Tree()->viewport()->width();
    if (room <= 0)
        return;
    const int most = room - kMinValueWidth;
    int width = int(room * FNamesShare + 0.5);
    if (!FNamesDragged)
        width = std::max(width, kMinNamesWidth);
    width = std::max(std::min(width, most), FList->Tree()->header()->minimumSectionSize());
    if (width == FList->Middle())
        return;
    FFittingNames = true;
    FList->SetMiddle(width);
    FFittingNames = false;
}

bool TObjectInspector::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Resize && watched == FList->Tree()->viewport())
        FitNames();
    return TvxForm::eventFilter(watched, event);
}

void TObjectInspector::ShowObjects(const std::vector<TPersistent*>& objects)
{
    // Several objects: all of them are edited together (one rebuild).
    FList->SetObjectList(objects.size() > 1 ? objects : std::vector<TPersistent*>());
    FList->SetCurObj(objects.empty() ? nullptr : objects.front());
}

void TObjectInspector::FillComponentList(const TComponent* hostForm)
{
    FList->ClearComponentList();
    if (!hostForm)
        return;
    // The list is sorted by its entries' text ("Name: class"), without case;
    // each text is made once, not at every comparison.
    std::vector<std::pair<QString, TComponent*>> components;
    components.reserve(size_t(hostForm->ComponentCount()));
    for (int i = 0; i < hostForm->ComponentCount(); ++i)
        components.emplace_back(
            TvxPropList::ComponentEntryText(*hostForm->Components(i)), hostForm->Components(i));
    std::stable_sort(components.begin(), components.end(), [](const auto& a, const auto& b) {
        return QString::compare(a.first, b.first, Qt::CaseInsensitive) < 0;
    });
    for (const auto& [text, c] : components)
        FList->AddComponentToList(c);
}

void TObjectInspector::keyPressEvent(QKeyEvent* event)
{
    // Esc that no in-place edit took stops here: the inspector is a docked
    // tool window, and the dialog's Esc would hide its content.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        return;
    }
    TvxForm::keyPressEvent(event);
}

void TObjectInspector::reject()
{
    // Closing is hiding the dock, never emptying it.
}

void TObjectInspector::RefreshValues()
{
    FList->RefreshValues();
}

bool TObjectInspector::CommitEdit()
{
    return FList->LeaveEdit();
}
