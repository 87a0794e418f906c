#pragma once
// Shared pieces of the report engine tests: a message presenter that
// records every box, a report dataset over rows held in memory, page texts
// built from band texts, and a report that runs into a page store measured
// at 254 dpi (one pixel is one layout unit, so positions read as 0.1 mm).

#include "engine/base/Log.h"
#include "engine/base/MessageBox.h"
#include "tests/engine/report/TestDataset.h"
#include "engine/report/Report.h"
#include "tests/engine/report/PageInspector.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class TRecordingPresenter : public IMessagePresenter
{
public:
    struct TBox
    {
        QString Text;
        QString Caption;
    };
    std::vector<TBox> Boxes;
    TModalResult ShowMessage(const QString& text, const QString& caption, int buttons, int icon) override
    {
        Boxes.push_back(TBox{text, caption});
        return DefaultMessageResult(buttons);
    }
    QStringList Texts() const
    {
        QStringList list;
        for (const TBox& b : Boxes)
            list << b.Text;
        return list;
    }
};

// A page text: the host form, a page with the given extra properties (A4,
// margins 10 mm) and the given objects inside the page.
QString PageText(const QString& bands, const QString& pageProps = QString());
// "object <name>: TvxrBand" with properties and children.
QString BandText(const QString& name, const QString& props, const QString& children = QString());
QString ObjectText(const QString& className, const QString& name, const QString& props);

// A report measured at 254 dpi with a recording presenter installed.
class TReportRig
{
public:
    // Takes the report given (a subclass under test) or makes a plain one.
    explicit TReportRig(TvxrReport* report = nullptr);
    ~TReportRig();

    TvxrReport* Report() const { return FReport.get(); }
    TRecordingPresenter& Presenter() { return FPresenter; }
    void SetPage(const QString& text);
    TTestDataset* AddDataset(const QString& name, QStringList fields, std::vector<std::vector<Variant>> rows);
    // PrepareReport, then ends the document so the pages can be read.
    void Run();
    std::vector<TInspectedPage> Pages() const;

private:
    TRecordingPresenter FPresenter;
    MessagePresenterScope FScope;
    std::unique_ptr<TvxrReport> FReport;
};

// Rows with one text column from a list of values.
std::vector<std::vector<Variant>> Column(const QStringList& values);

// Collects the run's notices for a scope.
class TNoticeCollector
{
public:
    TNoticeCollector() : FSaved(SetRunNoticeSink([this](const QString& text) { Notices << text; })) {}
    ~TNoticeCollector() { SetRunNoticeSink(FSaved); }
    QStringList Notices;

private:
    TRunNoticeSink FSaved;
};

// An enhanced metafile with `count` records inserted before its EOF record
// (the header's size and record count follow).
QByteArray WithRecordsBeforeEof(QByteArray emf, const QByteArray& records, int count);
