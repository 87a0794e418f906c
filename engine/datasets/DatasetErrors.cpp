#include "engine/datasets/DatasetErrors.h"

#include "engine/base/MessageBox.h"
#include "platform/core/Exceptions.h"
#include "platform/dataset/DatabaseError.h"

void RouteDataSetErrorsToMessages()
{
    SetDataSetExceptionHandler([](const std::exception& e) {
        if (dynamic_cast<const EAbort*>(&e))
            return;   // a silent abort has been reported already
        if (const auto* ex = dynamic_cast<const Exception*>(&e))
            ErrorMsg(ex->Message());
        else
            ErrorMsg(QString::fromUtf8(e.what()));
    });
}
