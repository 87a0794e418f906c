// The floor for bench_designer_open: a plain Qt program that shows a window
// of that many QLabels (40 a panel, 4 rows of 10, as the designer's report
// has them) in a scroll area, paints it once and ends.
//
//   bench_qlabels_probe <labels>

#include <QApplication>
#include <QLabel>
#include <QScrollArea>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>
#include <cstdlib>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const int labels = argc > 1 ? std::atoi(argv[1]) : 2000;
    constexpr int kPerPanel = 40;
    QScrollArea window;
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    for (int n = 0; n < labels;) {
        auto* panel = new QWidget(page);
        panel->setFixedSize(720, 100);
        for (int i = 0; i < kPerPanel && n < labels; ++i) {
            auto* label = new QLabel(QStringLiteral("Label %1").arg(++n), panel);
            label->setObjectName(QStringLiteral("Label%1").arg(n));
            label->setGeometry(4 + (i % 10) * 70, 2 + (i / 10) * 24, 64, 20);
        }
        layout->addWidget(panel);
    }
    window.setWidget(page);
    window.resize(1200, 900);
    window.show();
    const bool shown = QTest::qWaitForWindowExposed(&window);
    QCoreApplication::processEvents();
    (void)window.grab();
    return shown ? 0 : 1;
}
