#pragma once
// TvxComponentRepresenter: the 28 x 28 square that stands on the design
// surface for a non-visual component. Its place is the component's
// DesignInfo (Left in the low 16 bits, Top in the high ones); its size never
// changes.

#include <QWidget>

class TComponent;
class TvxDesigner;

class TvxComponentRepresenter : public QWidget
{
    Q_OBJECT

public:
    TvxComponentRepresenter(TvxDesigner* designer, TComponent* component, QWidget* parent);
    ~TvxComponentRepresenter() override;

    TComponent* Component() const { return FComponent; }
    static constexpr int kSize = 28;

protected:
    void paintEvent(QPaintEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    TvxDesigner* FDesigner;
    TComponent* FComponent;
};

// DesignInfo packing.
inline int PackDesignInfo(int left, int top) { return int((unsigned(top) << 16) | (unsigned(left) & 0xFFFFu)); }
inline int DesignInfoLeft(int info) { return int(short(unsigned(info) & 0xFFFFu)); }
inline int DesignInfoTop(int info) { return int(short(unsigned(info) >> 16)); }
