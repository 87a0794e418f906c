// Smoke test of the property list on a real X server (run by CTest under
// xvfb-run, xcb platform), driven by real keystrokes and clicks (xdotool): a
// list over two components of different classes takes a typed caption for
// both, a colour picked from its drop-down and a set element chosen from its
// list; over one component it opens the collection editor (closed with Esc)
// and the strings editor (lines typed, OK clicked). A watchdog ends the run
// with a failure instead of letting it hang.
//
// LM_SMOKE_SHOTS=<folder> also saves a picture of every window shown.

#include "engine/widgets/Application.h"
#include "platform/classes/Collection.h"
#include "platform/classes/Component.h"
#include "platform/classes/Strings.h"
#include "platform/graphics/Graphics.h"
#include "tests/support/SmokeRun.h"
#include "ui/propeditors/CollectionEditor.h"
#include "ui/propeditors/PropList.h"
#include "ui/propeditors/StringsEditor.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

lm::test::TSmokeRun* gRun = nullptr;

// Hands each condition and its description to the run that main creates, so gRun has to be set
// before the first check.
void check(bool condition, const QString& what)
{
    gRun->Check(condition, what);
}

void shot(QWidget* window, const QString& name)
{
    lm::test::TSmokeRun::Shot(window, name);
}

// QProcess::execute blocks until xdotool exits, and the 150 ms wait then processes events so the
// application handles the X events xdotool produced before the next step runs.
void xdotool(const QStringList& args)
{
    QProcess::execute("xdotool", args);
    QTest::qWait(150);
}

// Real keystrokes into the window of a widget.
void pressKeys(QWidget* widget, const QStringList& keys)
{
    // windowfocus --sync gives the X focus to the widget's top-level window and waits until it has
    // it, so the keys go to that window; which child gets them is decided by Qt's own focus.
    xdotool({"windowfocus", "--sync", QString::number(widget->window()->winId())});
    for (const QString& key : keys)
        xdotool({"key", "--clearmodifiers", key});
}

void typeText(QWidget* widget, const QString& text)
{
    xdotool({"windowfocus", "--sync", QString::number(widget->window()->winId())});
    // xdotool pauses 30 ms between characters.
    xdotool({"type", "--delay", "30", text});
}

// A real click at a point of a widget.
void clickAt(QWidget* widget, QPoint pos)
{
    // xdotool moves the real pointer in screen coordinates, so the widget-local point is mapped
    // first; --sync waits until the pointer has arrived before button 1 is clicked.
    const QPoint global = widget->mapToGlobal(pos);
    xdotool({"mousemove", "--sync", QString::number(global.x()), QString::number(global.y()), "click", "1"});
}

bool waitFor(const std::function<bool()>& condition)
{
    // Polls the condition while processing events for up to 3 s; false when it never held, which
    // the calling check then reports.
    return QTest::qWaitFor(condition, 3000);
}

// The first visible top-level widget of type W, or nullptr; used to find the dialogs the list
// opens on its own.
template <typename W>
W* shownWindow()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* window = qobject_cast<W*>(w); window && window->isVisible())
            return window;
    return nullptr;
}

// ---- two component classes that share some properties -----------------------------------

enum TSmokeOption { soBold, soFramed, soShadow };
const EnumInfo& smokeOptionInfo()
{
    // Built once on first use and shared by both classes, so their Options properties are sets
    // over the same enumeration and can share a row.
    static const EnumInfo info("TSmokeOption", {"soBold", "soFramed", "soShadow"});
    return info;
}

class TSmokeItem : public TCollectionItem
{
    LM_CLASS(TSmokeItem)
public:
    explicit TSmokeItem(TCollection* c = nullptr) : TCollectionItem(c) {}
};

const ClassInfo& TSmokeItem::StaticClassInfo()
{
    // Registers no properties; Columns creates its items of this class.
    static const ClassInfo info = ClassBuilder<TSmokeItem, TCollectionItem>("TSmokeItem").Build();
    return info;
}

// Caption, Color, Options and Tag are shared; Lines and Columns only the label has.
class TSmokeLabel : public TComponent
{
    LM_CLASS(TSmokeLabel)
public:
    // Columns is owned by the label, and the two items added here are what the collection editor
    // is later expected to list.
    explicit TSmokeLabel(TComponent* owner)
        : TComponent(owner), Columns(TSmokeItem::StaticClassInfo(), this)
    {
        Columns.Add();
        Columns.Add();
    }
    QString Caption;
    TColor Color = clWindow;
    int64_t Options = 0;
    TStringList Lines;
    TCollection Columns;
};

const ClassInfo& TSmokeLabel::StaticClassInfo()
{
    using L = TSmokeLabel;
    // Each property gets a getter and a setter lambda; Lines' setter assigns into the owned list,
    // and Columns has no setter (nullptr), so its collection can only be changed in place.
    static const ClassInfo info =
        ClassBuilder<L, TComponent>("TSmokeLabel")
            .String("Caption", [](const L& l) { return l.Caption; }, [](L& l, const QString& v) { l.Caption = v; })
            .Type("TCaption")
            .Integer("Color", [](const L& l) { return l.Color; }, [](L& l, int v) { l.Color = v; })
            .Type("TColor")
            .SetOf("Options", [](const L& l) { return l.Options; }, [](L& l, int64_t v) { l.Options = v; },
                   smokeOptionInfo(), "TSmokeOptions")
            .Object("Lines", [](const L& l) { return const_cast<TStringList*>(&l.Lines); },
                    [](L& l, TStrings* v) { l.Lines.Assign(v); }, TStrings::StaticClassInfo())
            .Object("Columns", [](const L& l) { return const_cast<TCollection*>(&l.Columns); }, nullptr,
                    TCollection::StaticClassInfo())
            .BuildAbstract();
    return info;
}

// Default is registered only here, so with Lines and Columns it stays out of the rows shared with
// the label.
class TSmokeButton : public TComponent
{
    LM_CLASS(TSmokeButton)
public:
    explicit TSmokeButton(TComponent* owner) : TComponent(owner) {}
    QString Caption;
    TColor Color = clBtnFace;
    int64_t Options = 0;
    bool Default = false;
};

const ClassInfo& TSmokeButton::StaticClassInfo()
{
    using B = TSmokeButton;
    static const ClassInfo info =
        ClassBuilder<B, TComponent>("TSmokeButton")
            .String("Caption", [](const B& b) { return b.Caption; }, [](B& b, const QString& v) { b.Caption = v; })
            .Type("TCaption")
            .Integer("Color", [](const B& b) { return b.Color; }, [](B& b, int v) { b.Color = v; })
            .Type("TColor")
            .SetOf("Options", [](const B& b) { return b.Options; }, [](B& b, int64_t v) { b.Options = v; },
                   smokeOptionInfo(), "TSmokeOptions")
            .Boolean("Default", [](const B& b) { return b.Default; }, [](B& b, bool v) { b.Default = v; })
            .BuildAbstract();
    return info;
}

} // namespace

int main(int argc, char** argv)
{
    lm::test::TSmokeRun run;
    // Set before anything can call check.
    gRun = &run;
    TvxApplication app(argc, argv);

    // Root owns both components; the names are what the selector and the list show.
    TComponent root(nullptr);
    auto* label = new TSmokeLabel(&root);
    label->SetName("Label1");
    auto* button = new TSmokeButton(&root);
    button->SetName("Button1");

    QWidget window;
    window.setWindowTitle("Properties");
    auto* layout = new QVBoxLayout(&window);
    auto* combo = new QComboBox(&window);
    auto* list = new TvxPropList(&window);
    layout->addWidget(combo);
    layout->addWidget(list);
    // The combo becomes the component selector; SetCurObj makes the label current, and adding both
    // objects turns the list into a two-object selection that shows only their shared properties.
    list->SetComboBox(combo);
    list->AddComponentToList(label);
    list->AddComponentToList(button);
    list->SetCurObj(label);
    list->AddObject(label);
    list->AddObject(button);
    // A fixed place on screen, so the points xdotool clicks fall inside the window.
    window.setGeometry(100, 100, 320, 480);
    window.show();
    check(QTest::qWaitForWindowExposed(&window), "the window is shown");

    // Scrolls the row into view first because clickAt clicks in screen coordinates; returns early
    // on a missing row, after the failed check, so no null row is used.
    auto clickValue = [&](const QString& path) {
        QTreeWidgetItem* row = list->FindRow(path);
        check(row != nullptr, "row " + path);
        if (!row)
            return;
        list->Tree()->scrollToItem(row);
        clickAt(list->Tree()->viewport(), list->ValueRect(row).center());
        check(list->CurrentRow() == row, "a click makes " + path + " current");
    };

    // Two components of different classes: their shared properties.
    QStringList rows;
    for (int i = 0; i < list->Tree()->topLevelItemCount(); ++i)
        rows << list->Tree()->topLevelItem(i)->text(0);
    // Tag is expected though neither builder adds it; Lines, Columns and Default are not, as each
    // belongs to one class only.
    check(rows == QStringList({"Caption", "Color", "Options", "Tag"}), "shared rows: " + rows.join(","));
    shot(&window, "smoke-two-objects");

    // The typed caption goes into the in-place edit, and Return applies it to both objects at
    // once.
    clickValue("Caption");
    typeText(list, "Smoke");
    pressKeys(list, {"Return"});
    check(label->Caption == "Smoke" && button->Caption == "Smoke",
          "both captions typed: " + label->Caption + " / " + button->Caption);

    clickValue("Color");
    pressKeys(list, {"alt+Down"});
    check(waitFor([&] { return list->ValueList() && list->ValueList()->isVisible(); }), "Alt+Down drops the colours down");
    if (QListWidget* values = list->ValueList()) {
        shot(values, "smoke-colour-list");
        // clRed is made current directly; the real Down then moves one entry on, which the check
        // below expects to be clLime, and Return applies it.
        values->setCurrentItem(values->findItems("clRed", Qt::MatchExactly).value(0));
        pressKeys(values, {"Down", "Return"});
    }
    check(label->Color == clLime && button->Color == clLime, "Down and Enter chose clLime for both");

    clickValue("Options");
    // The plus key expands the set row into one element row per enumerator, three here.
    pressKeys(list, {"plus"});
    QTreeWidgetItem* options = list->FindRow("Options");
    check(options && options->isExpanded() && options->childCount() == 3, "the set expands into 3 elements");
    clickValue("Options.soFramed");
    // The drop-down button of the soFramed element row opens its True/False list, and a click on
    // True sets that element.
    clickAt(list->DropDownButton(), list->DropDownButton()->rect().center());
    check(waitFor([&] { return list->ValueList() && list->ValueList()->isVisible(); }), "the button drops the list down");
    if (QListWidget* values = list->ValueList()) {
        const auto items = values->findItems("True", Qt::MatchExactly);
        if (!items.isEmpty())
            clickAt(values->viewport(), values->visualItemRect(items[0]).center());
    }
    // soFramed is 1, so the set value expected for both objects is 1 << 1 = 2.
    check(label->Options == (1 << soFramed) && button->Options == (1 << soFramed), "a click chose soFramed for both");
    check(list->FindRow("Options")->text(1) == "[soFramed]", "the set shows [soFramed]");
    shot(&window, "smoke-set");

    // One component: its collection and its lines.
    list->ClearObjectList();
    clickValue("Columns");
    check(list->DialogButton()->isVisible(), "Columns has a ... button");
    clickAt(list->DialogButton(), list->DialogButton()->rect().center());
    // QPointer becomes null if the form is deleted, so the Esc check below also holds when closing
    // destroys the form.
    QPointer<TCollectionEditorForm> collectionEditor;
    // Unlike the strings editor, this form is looked for after the click has returned, so opening
    // it does not block in a modal loop.
    check(waitFor([&] {
              collectionEditor = shownWindow<TCollectionEditorForm>();
              return collectionEditor && QTest::qWaitForWindowExposed(collectionEditor, 100);
          }),
          "the collection editor opens");
    if (collectionEditor) {
        check(collectionEditor->ItemsList()->count() == 2, "it lists the two columns");
        shot(collectionEditor, "smoke-collection-editor");
        pressKeys(collectionEditor->ItemsList(), {"Escape"});
        check(waitFor([&] { return !collectionEditor || !collectionEditor->isVisible(); }), "Esc closes it");
    }

    // Makes Lines current so the "..." button below belongs to it.
    clickValue("Lines");
    // The strings editor is modal: a timer drives it from inside its loop.
    bool drove = false;
    QTimer driver;
    driver.setInterval(100);
    // Once the click opens the modal form, control stays in its loop until it closes, so the form
    // is driven from this timer firing inside that loop.
    QObject::connect(&driver, &QTimer::timeout, &window, [&] {
        TStringsEditorForm* editor = shownWindow<TStringsEditorForm>();
        if (!editor || drove)
            return;
        // typeText and pressKeys process events and could let the timer fire again; the flag and
        // stop make the form be driven only once.
        drove = true;
        driver.stop();
        check(QTest::qWaitForWindowExposed(editor), "the strings editor is shown");
        typeText(editor->RichEdit(), "first");
        pressKeys(editor->RichEdit(), {"Return"});
        typeText(editor->RichEdit(), "second");
        shot(editor, "smoke-strings-editor");
        clickAt(editor->OkButton(), editor->OkButton()->rect().center());
    });
    // Started before the click, because nothing after the click runs until the modal form has
    // closed.
    driver.start();
    clickAt(list->DialogButton(), list->DialogButton()->rect().center());
    check(waitFor([&] { return drove && !shownWindow<TStringsEditorForm>(); }), "the strings editor was driven and closed");
    // Return between the two typed words makes two lines.
    check(label->Lines.ToStringList() == QStringList({"first", "second"}),
          "Lines: " + label->Lines.ToStringList().join("|"));
    // The run's verdict becomes the process's exit status.
    return run.Finish();
}
