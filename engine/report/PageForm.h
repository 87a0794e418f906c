#pragma once
// The hidden host form that a page text is read into, and the page-text
// helpers of the report unit. A page text is the component text of the
// designer's form: besides the page it carries the form's own properties,
// which the host reads and keeps without using them.

#include "platform/classes/Controls.h"

#include <memory>

class TStrings;
class TvxrPage;

// The scroll-bar settings stored with a form (HorzScrollBar, VertScrollBar).
class TControlScrollBar : public TPersistent
{
    LM_CLASS(TControlScrollBar)
public:
    int ButtonSize = 0;
    TColor Color = clBtnHighlight;
    int Increment = 8;
    int Margin = 0;
    bool ParentColor = true;
    int Position = 0;
    int Range = 0;
    bool Smooth = false;
    int Size = 0;
    int Style = 0;   // ssRegular, ssFlat, ssHotTrack
    int ThumbSize = 0;
    bool Tracking = false;
    bool Visible = true;

    void Assign(const TPersistent* source) override;
};

class TvxrPageForm : public TForm
{
    LM_CLASS(TvxrPageForm)
public:
    explicit TvxrPageForm(TComponent* owner);
    ~TvxrPageForm() override;

    bool AutoScroll() const { return FAutoScroll; }
    void SetAutoScroll(bool value) { FAutoScroll = value; }
    TControlScrollBar* HorzScrollBar() const { return FHorz.get(); }
    void SetHorzScrollBar(TControlScrollBar* value) { FHorz->Assign(value); }
    TControlScrollBar* VertScrollBar() const { return FVert.get(); }
    void SetVertScrollBar(TControlScrollBar* value) { FVert->Assign(value); }
    int FormStyle() const { return FFormStyle; }
    void SetFormStyle(int value) { FFormStyle = value; }
    int BorderIcons() const { return FBorderIcons; }
    void SetBorderIcons(int value) { FBorderIcons = value; }
    // The class the page text named its root with; written back as it was.
    const QString& TextClassName() const { return FTextClassName; }
    void SetTextClassName(const QString& value) { FTextClassName = value; }

private:
    QString FTextClassName;
    bool FAutoScroll = true;
    std::unique_ptr<TControlScrollBar> FHorz;
    std::unique_ptr<TControlScrollBar> FVert;
    int FFormStyle = 0;
    int FBorderIcons = 0x7;   // biSystemMenu, biMinimize, biMaximize
};

// The first control of class TvxrPage among the form's controls; raises
// "Can't find TvxrPage" when there is none.
TvxrPage* FindReportPage(TWinControl* form);

// Reads page text into an existing form with the tolerant reader: every
// property or object that cannot be read shows the error box (no abort)
// and reading goes on. With strict, nothing is shown: when any part could
// not be read, the first message is raised once reading ended.
void LoadPageFromStrings(TComponent* form, const TStrings& lines, bool strict = false);

// Writes a host form with its page as page text. The root keeps the class
// its text was read with (stored files and other programs rely on it); a
// page never read from text is the plain form ("object Form1: TForm").
void SavePageToStrings(TComponent* form, TStrings& lines);
// The same page text whole, as SavePageToStrings splits it into lines.
QString PageToText(TComponent* form);
