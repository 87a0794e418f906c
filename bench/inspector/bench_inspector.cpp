// The designer's tool windows: the object inspector filled for 500
// selected labels, and a 20,000-line script loaded into the code window
// with its highlighting, its gutter marks and a breakpoint. Best of five.

#include "designer/inspector/ObjectInspector.h"
#include "designer/window/CodeForm.h"
#include "designer/code/CodeDebugger.h"
#include "engine/objects/Label.h"
#include "platform/classes/Component.h"
#include "ui/propeditors/PropList.h"

// The Qt keywords are defined only around the QScintilla header, whose declarations use them, and
// undefined afterwards so they do not reach the rest of the file.
#define slots Q_SLOTS
#define signals Q_SIGNALS
#include <Qsci/qsciscintilla.h>
#undef slots
#undef signals

#include <QApplication>
#include <QElapsedTimer>

#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace {

double BestOfFive(const std::function<void()>& run)
{
    // The best time is kept in milliseconds: nsecsElapsed divided by 1e6. Starting far above any
    // real result means the first run always replaces it.
    double best = 1e9;
    for (int i = 0; i < 5; ++i) {
        QElapsedTimer timer;
        timer.start();
        run();
        best = std::min(best, timer.nsecsElapsed() / 1e6);
    }
    return best;
}

} // namespace

int main(int argc, char** argv)
{
    // The offscreen platform is forced only when none is set, so a real display can still be
    // chosen from the environment.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    TComponent owner(nullptr);
    std::vector<TPersistent*> labels;
    for (int i = 0; i < 500; ++i) {
        auto* label = new TvxrLabel(&owner);
        label->SetName(QStringLiteral("vxrLabel%1").arg(i + 1));
        labels.push_back(label);
    }
    TObjectInspector inspector;
    inspector.resize(260, 600);
    inspector.show();
    const double fill = BestOfFive([&] {
        // Clearing the selection first makes each of the five runs fill the inspector from empty
        // instead of finding the same selection already shown.
        inspector.ShowObjects({});
        inspector.ShowObjects(labels);
        QCoreApplication::processEvents();
    });
    std::printf("inspector: 500 selected labels shown in %.1f ms (aim under 100 ms)\n", fill);

    QStringList script;
    script.reserve(20000);
    for (int i = 0; i < 20000; ++i)
        script << (i % 5 == 0 ? QStringLiteral("procedure P%1; // a comment").arg(i)
                              : QStringLiteral("  x := x + %1; s := 'text %1';").arg(i));
    TCodeForm code;
    code.resize(800, 400);
    code.show();
    const double load = BestOfFive([&] {
        code.Clear();
        code.SetLines(script);
        code.Debugger()->ToggleBreakpoint(10000);
        code.Debugger()->RefreshMarks();
        // Styling from 0 to -1 colours the whole document, not only the visible part, so all
        // 20,000 lines are highlighted inside the timing.
        code.eCode()->SendScintilla(QsciScintilla::SCI_COLOURISE, 0, -1);
        QCoreApplication::processEvents();
    });
    std::printf("code window: 20,000-line script loaded and highlighted in %.1f ms (aim under 500 ms)\n", load);
    return 0;
}
