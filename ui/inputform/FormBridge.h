#pragma once
// TFormBridge shows a form of the component model (a designed input form
// read from its text) as widgets: every control gets a widget peer on the
// host widget (a label, line edit with its "..." button, combo box, list,
// check box or panel frame) with the control's geometry, font, colours,
// visibility and tab order. The controls keep the state; a peer shows it
// and hands what the user does back to its control. Neither side owns the
// other: freeing a control takes its peer away, and a peer that goes first
// leaves its control without one.
//
//     std::unique_ptr<TForm> form(CreateInputForm(owner, report));
//     QWidget host;
//     TFormBridge bridge(form.get(), &host);   // peers for every control
//     host.show();
//
// The input-form designer works through the same bridge: it adds a control
// to the model (owner the form, parent the form or a panel) and calls
// AddControl; it moves or resizes a control through SetControlBounds (or
// SetBounds on the control, which its peer follows); it calls RemoveControl
// before freeing one, or just frees it. With Designing set, the peers take
// no mouse or keys, so the designer's overlay on the host gets them all, and
// ControlAt finds the control under a point.

#include "platform/classes/Controls.h"

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QWidget>

#include <vector>

class IControlPeer;

class TFormBridge : public QObject
{
    Q_OBJECT

public:
    // Makes the peers of every control of the form on host. The host takes
    // the form's client size, colour and font.
    TFormBridge(TForm* form, QWidget* host);
    // Frees the peers; the controls stay as they are.
    ~TFormBridge() override;

    TForm* Form() const { return FForm; }
    QWidget* Host() const { return FHost; }

    // A peer for a control just added to the model (and for the controls
    // on it, when it is a panel); the tab order is made again.
    QWidget* AddControl(TControl* control);
    // Frees the control's peer (and those of the controls on it).
    void RemoveControl(TControl* control);
    // Moves or resizes a control; its peer follows.
    void SetControlBounds(TControl* control, const QRect& bounds);
    // The peer widget of a control; nullptr when it has none.
    QWidget* PeerWidget(const TControl* control) const;
    // The innermost control whose peer covers a point of the host.
    TControl* ControlAt(const QPoint& hostPos) const;
    // Frees every peer and makes them anew (after the model was read again).
    void Rebuild();
    // Peers that take no mouse and no keys while the form is designed.
    bool Designing() const { return FDesigning; }
    void SetDesigning(bool value);
    // Chains the peers' tab order after the controls' TabOrder.
    void UpdateTabOrder();

private:
    TForm* FForm;
    QPointer<QWidget> FHost;
    bool FDesigning = false;

    void AddPeers(TWinControl* parent, QWidget* parentWidget);
    void ChainTabOrder(TWinControl* parent, QWidget*& last);
};

// A peer for one control on any widget (the variable grid's cell edit);
// owned by its Qt parent. nullptr for a control of no known kind.
QWidget* CreateControlPeer(TControl* control, QWidget* parent);
// The peer of a control, as a widget (nullptr when none).
QWidget* PeerWidgetOf(const TControl* control);
