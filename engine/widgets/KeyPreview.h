#pragma once
// A form that sees key presses before its focused control does (the
// platform's KeyPreview): the handler is asked first for every key pressed in
// the window, in whichever child has the focus, including children added
// later. It answers true when it acted on the key, which then goes no
// further (as after a failure, which the exception boundary shows); false
// lets the key reach the control. A key a control ignores
// travels up to its parent and may be offered again: a handler therefore
// acts only when it answers true.
//
//     new TKeyPreview(this, [this](QKeyEvent& key) { return HandleKey(key); });

#include <QObject>

#include <functional>

class QKeyEvent;
class QWidget;

class TKeyPreview : public QObject
{
    Q_OBJECT

public:
    using THandler = std::function<bool(QKeyEvent& key)>;

    // Owned by the form; the handler runs through the exception boundary.
    TKeyPreview(QWidget* form, THandler handler);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* FForm;
    THandler FHandler;

    void Watch(QObject* object);
};
