#include "engine/design/Designer.h"

#include "platform/classes/TypeInfo.h"

namespace {
TvxrDesigner* gReportDesigner = nullptr;
}

const ClassInfo& TvxrDesigner::StaticClassInfo()
{
    static const ClassInfo info = ClassBuilder<TvxrDesigner, TComponent>(QStringLiteral("TvxrDesigner")).BuildAbstract();
    return info;
}

TvxrDesigner::TvxrDesigner(TComponent* owner) : TComponent(owner) {}

TvxrDesigner::~TvxrDesigner()
{
    if (gReportDesigner == this)
        gReportDesigner = nullptr;
}

TvxrDesigner* ReportDesigner()
{
    return gReportDesigner;
}

void SetReportDesigner(TvxrDesigner* designer)
{
    gReportDesigner = designer;
}
