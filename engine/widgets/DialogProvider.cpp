#include "engine/widgets/DialogProvider.h"

#include "engine/base/RunMode.h"
#include "engine/widgets/ModalRunner.h"

#include <QApplication>
#include <QColorDialog>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QFontDialog>
#include <QMimeDatabase>

namespace {

IDialogProvider*& installedProvider()
{
    static IDialogProvider* provider = nullptr;
    return provider;
}

// Names a file's kind and icon by its extension alone. Reading a file to
// guess its kind blocks on one that never ends (/proc/kmsg) and hangs the box.
class TExtensionIconProvider : public QFileIconProvider
{
public:
    QIcon icon(const QFileInfo& info) const override
    {
        if (!info.isFile())
            return QFileIconProvider::icon(info.isDir() ? Folder : File);
        return QIcon::fromTheme(mimeType(info).iconName(), QFileIconProvider::icon(File));
    }

    QString type(const QFileInfo& info) const override
    {
        if (!info.isFile())
            return QFileIconProvider::type(info);
        const QMimeType mime = mimeType(info);
        return mime.comment().isEmpty() ? mime.name() : mime.comment();
    }

private:
    QMimeType mimeType(const QFileInfo& info) const
    {
        return FMimes.mimeTypeForFile(info.fileName(), QMimeDatabase::MatchExtension);
    }

    QMimeDatabase FMimes;
};

void useExtensionIcons(QFileDialog& dialog)
{
    static TExtensionIconProvider iconProvider;
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setIconProvider(&iconProvider);
}

// The dialog of a file question, set up from the options.
void prepareFileDialog(QFileDialog& dialog, const TFileDialogOptions& options)
{
    useExtensionIcons(dialog);
    if (!options.Title.isEmpty())
        dialog.setWindowTitle(options.Title);
    const QStringList filters = QtNameFilters(options.Filter);
    if (!filters.isEmpty()) {
        dialog.setNameFilters(filters);
        const int index = options.FilterIndex - 1;
        if (index >= 0 && index < filters.size())
            dialog.selectNameFilter(filters.at(index));
    }
    dialog.setDefaultSuffix(options.DefaultExt);
    if (!options.InitialDir.isEmpty())
        dialog.setDirectory(options.InitialDir);
    if (!options.FileName.isEmpty())
        dialog.selectFile(options.FileName);
    dialog.setWindowModality(Qt::ApplicationModal);
}

} // namespace

bool IDialogProvider::OpenFileName(const TFileDialogOptions& options, QString& fileName)
{
    TFileDialogOptions single = options;
    single.MultiSelect = false;
    QStringList files;
    if (!OpenFileNames(single, files) || files.isEmpty())
        return false;
    fileName = files.constFirst();
    return true;
}

bool TQtDialogProvider::OpenFileNames(const TFileDialogOptions& options, QStringList& files)
{
    QFileDialog dialog(QApplication::activeWindow());
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(options.MultiSelect     ? QFileDialog::ExistingFiles
                       : options.FileMustExist ? QFileDialog::ExistingFile
                                               : QFileDialog::AnyFile);
    prepareFileDialog(dialog, options);
    if (RunModal(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    files = dialog.selectedFiles();
    return true;
}

bool TQtDialogProvider::SaveFileName(const TFileDialogOptions& options, QString& fileName)
{
    QFileDialog dialog(QApplication::activeWindow());
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !options.OverwritePrompt);
    prepareFileDialog(dialog, options);
    if (RunModal(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    fileName = WithDefaultExtension(dialog.selectedFiles().constFirst(), options.DefaultExt);
    return true;
}

bool TQtDialogProvider::SelectFolder(const QString& title, const QString& root, QString& folder)
{
    QFileDialog dialog(QApplication::activeWindow(), title);
    useExtensionIcons(dialog);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    if (!folder.isEmpty() && QFileInfo(folder).isDir())
        dialog.setDirectory(folder);
    else if (!root.isEmpty())
        dialog.setDirectory(root);
    dialog.setWindowModality(Qt::ApplicationModal);
    if (RunModal(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    folder = dialog.selectedFiles().constFirst();
    return true;
}

bool TQtDialogProvider::SelectColor(QColor& color)
{
    QColorDialog dialog(color, QApplication::activeWindow());
    if (RunModal(dialog) != QDialog::Accepted)
        return false;
    color = dialog.selectedColor();
    return true;
}

bool TQtDialogProvider::SelectFont(QFont& font)
{
    QFontDialog dialog(font, QApplication::activeWindow());
    if (RunModal(dialog) != QDialog::Accepted)
        return false;
    font = dialog.selectedFont();
    return true;
}

bool TQtDialogProvider::OpenDocument(const QString& fileName)
{
    return OpenUrl(QUrl::fromLocalFile(QFileInfo(fileName).absoluteFilePath()));
}

bool TQtDialogProvider::OpenUrl(const QUrl& url)
{
    // A batch run or a test never starts another program.
    if (!HasInteractiveDisplay())
        return false;
    return QDesktopServices::openUrl(url);
}

IDialogProvider& DialogProvider()
{
    static TQtDialogProvider qtProvider;
    if (IDialogProvider* provider = installedProvider())
        return *provider;
    return qtProvider;
}

IDialogProvider* SetDialogProvider(IDialogProvider* provider)
{
    IDialogProvider* previous = installedProvider();
    installedProvider() = provider;
    return previous;
}

QStringList QtNameFilters(const QString& filter)
{
    QStringList result;
    const QStringList parts = filter.split(u'|');
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        const QString caption = parts.at(i).trimmed();
        QString patterns = parts.at(i + 1).trimmed();
        patterns.replace(u';', u' ');
        // Qt reads the patterns from the last brackets of the caption.
        if (caption.endsWith(u')') && caption.contains(u'('))
            result << caption.left(caption.lastIndexOf(u'(')) + u'(' + patterns + u')';
        else
            result << caption + QStringLiteral(" (") + patterns + u')';
    }
    return result;
}

QString WithDefaultExtension(const QString& fileName, const QString& defaultExt)
{
    if (fileName.isEmpty() || defaultExt.isEmpty() || !QFileInfo(fileName).suffix().isEmpty())
        return fileName;
    QString ext = defaultExt;
    if (ext.startsWith(u'.'))
        ext.remove(0, 1);
    return fileName + u'.' + ext;
}
