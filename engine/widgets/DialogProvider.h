#pragma once
// The system's standard dialogs and the desktop, reached through one
// replaceable provider: open and save file names, a folder, a colour, a font,
// and opening a file or an address with the desktop's default application.
// The programs use the default provider (Qt's dialogs, QDesktopServices);
// tests install a scripted one (tests/support/ScriptedWindows.h) that answers
// with the names the test chose and records what was asked.
//
//     TFileDialogOptions save;
//     save.Filter = "Adobe PDF (*.pdf)|*.pdf";
//     save.DefaultExt = "pdf";
//     save.OverwritePrompt = true;
//     QString fileName;
//     if (DialogProvider().SaveFileName(save, fileName))
//         Export(fileName);

#include <QColor>
#include <QFont>
#include <QString>
#include <QStringList>
#include <QUrl>

struct TFileDialogOptions
{
    QString Title;
    // Filters as pairs of caption and patterns joined by "|":
    // "Adobe PDF (*.pdf)|*.pdf|All files (*.*)|*.*".
    QString Filter;
    int FilterIndex = 1;   // 1-based, as the pairs are counted
    // Extension added to a typed name without one (without the dot).
    QString DefaultExt;
    QString InitialDir;
    QString FileName;
    // Save: ask before an existing file is replaced.
    bool OverwritePrompt = false;
    // Open: only existing files; several at once.
    bool FileMustExist = true;
    bool MultiSelect = false;
};

class IDialogProvider
{
public:
    virtual ~IDialogProvider() = default;
    // True and files set (one unless MultiSelect) when the user chose.
    virtual bool OpenFileNames(const TFileDialogOptions& options, QStringList& files) = 0;
    // True and fileName set (with DefaultExt added when it had none).
    virtual bool SaveFileName(const TFileDialogOptions& options, QString& fileName) = 0;
    // Starts in folder when it exists, else in root; true and folder set.
    virtual bool SelectFolder(const QString& title, const QString& root, QString& folder) = 0;
    // Starts with color; true and color set when the user chose.
    virtual bool SelectColor(QColor& color) = 0;
    virtual bool SelectFont(QFont& font) = 0;
    // Opens the file or the address with the desktop's default application
    // (a PDF viewer, the mail program); false when nothing could open it.
    virtual bool OpenDocument(const QString& fileName) = 0;
    virtual bool OpenUrl(const QUrl& url) = 0;

    // One file to open: the first of OpenFileNames.
    bool OpenFileName(const TFileDialogOptions& options, QString& fileName);
};

// Qt's dialogs (modal through RunModal) and QDesktopServices. Without a
// display nothing is shown and every question is answered as cancelled.
class TQtDialogProvider : public IDialogProvider
{
public:
    bool OpenFileNames(const TFileDialogOptions& options, QStringList& files) override;
    bool SaveFileName(const TFileDialogOptions& options, QString& fileName) override;
    bool SelectFolder(const QString& title, const QString& root, QString& folder) override;
    bool SelectColor(QColor& color) override;
    bool SelectFont(QFont& font) override;
    bool OpenDocument(const QString& fileName) override;
    bool OpenUrl(const QUrl& url) override;
};

// The provider in use (the Qt provider until another is installed).
IDialogProvider& DialogProvider();
// Installs a provider (not owned; nullptr restores the Qt provider) and
// returns the one installed before (nullptr for the Qt provider).
IDialogProvider* SetDialogProvider(IDialogProvider* provider);

class DialogProviderScope
{
public:
    explicit DialogProviderScope(IDialogProvider* provider) : FSaved(SetDialogProvider(provider)) {}
    ~DialogProviderScope() { SetDialogProvider(FSaved); }
    DialogProviderScope(const DialogProviderScope&) = delete;
    DialogProviderScope& operator=(const DialogProviderScope&) = delete;

private:
    IDialogProvider* FSaved;
};

// "Adobe PDF (*.pdf)|*.pdf|JPEG (*.jpg)|*.jpg" as Qt's name filters:
// ("Adobe PDF (*.pdf)", "JPEG (*.jpg)"); a caption without its patterns in
// brackets gets them: "Reports|*.lm" -> "Reports (*.lm)".
QStringList QtNameFilters(const QString& filter);
// The name with ".ext" added when its file name has no extension.
QString WithDefaultExtension(const QString& fileName, const QString& defaultExt);
