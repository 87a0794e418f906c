#pragma once
// TTxtWizard: the text import wizard's preview of the file, painted over
// the wizard's model. A header band above the lines shows "Preview", the
// ruler with the column breaks (mode 1) or a box per column (modes 3, 4);
// the body shows the lines, split at the delimiter in the delimited modes.
// Clicking the ruler's body toggles the break at the nearest character
// boundary (mode 1); clicking a column makes it active (modes 3, 4). The
// two scroll bars belong to whoever places the preview; UpdateScrollBars
// sets their ranges.

#include "data/connections/txt/TxtWizardModel.h"

#include <QWidget>

#include <functional>

class QScrollBar;

class TTxtWizard : public QWidget
{
    Q_OBJECT

public:
    explicit TTxtWizard(QWidget* parent = nullptr);

    TTxtWizardModel& Model() { return FModel; }
    const TTxtWizardModel& Model() const { return FModel; }

    int HeaderHeight() const { return FHeaderHeight; }
    void SetHeaderHeight(int value);
    bool CsvFormat() const { return FModel.CsvFormat(); }
    void SetCsvFormat(bool value) { FModel.SetCsvFormat(value); }
    std::function<void()> OnActiveColumnChange;

    // Reads the file's lines (raises when it cannot be read).
    void LoadFromFile(const QString& fileName);
    void SetMode(int mode);
    int ScrollX() const { return FScrollX; }
    int ScrollY() const { return FScrollY; }
    void SetScrollX(int value);
    void SetScrollY(int value);
    void SetActiveColumn(int index);
    // Sets the bars' ranges from the text's size and the control's.
    void SetScrollBars(QScrollBar* horizontal, QScrollBar* vertical);
    void UpdateScrollBars(bool horizontal = true, bool vertical = true);

    // The character cell of the preview's font (never zero).
    int CharWidth() const { return FCharWidth; }
    int CharHeight() const { return FCharHeight; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    // The wheel scrolls the lines (with Shift or sideways, the columns).
    void wheelEvent(QWheelEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    TTxtWizardModel FModel;
    int FHeaderHeight = 30;
    int FScrollX = 0;
    int FScrollY = 0;
    int FCharWidth = 8;
    int FCharHeight = 16;
    QScrollBar* FHorzBar = nullptr;
    QScrollBar* FVertBar = nullptr;

    void MeasureFont();
    void PaintHeader(class QPainter& p);
    void PaintBody(class QPainter& p);
};
