#pragma once
// A component that tells a window when watched components are freed, so that
// windows (which are no components) can drop their references in time. It
// has no owner; the window owns it.

#include "platform/classes/Component.h"

#include <functional>

class TFreeNotifier : public TComponent
{
    LM_CLASS(TFreeNotifier)
public:
    explicit TFreeNotifier(std::function<void(TComponent*)> onFreed);
    ~TFreeNotifier() override;

    void Watch(TComponent* component);
    void Unwatch(TComponent* component);

    void Notification(TComponent* component, TOperation operation) override;

private:
    std::function<void(TComponent*)> FOnFreed;
};
