#pragma once
// TvxRecentFiles: the recent-file list of a File menu. It keeps the paths,
// newest first, up to MaxItems, builds one menu item per path ("&1 path",
// the path itself in the item's data) and reports a click on one. The list
// lives in section "RecentFiles" of an ini file as "File0", "File1", ...

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <vector>

class QAction;
class QMenu;

class TvxRecentFiles : public QObject
{
    Q_OBJECT

public:
    explicit TvxRecentFiles(QObject* owner = nullptr);
    ~TvxRecentFiles() override;

    int MaxItems() const { return FMaxItems; }
    void SetMaxItems(int value);
    std::function<void(QAction* sender)> OnMenuClick;

    const QStringList& Files() const { return FFiles; }
    int Count() const { return int(FFiles.size()); }
    // The menu item of an entry; nullptr before BuildMenu.
    QAction* MenuItem(int index) const;
    // The path a menu item stands for.
    static QString PathOf(const QAction* item);

    // Reads the list; entries whose file is gone are dropped.
    void LoadFromIni(const QString& iniFile);
    void SaveToIni(const QString& iniFile) const;
    // Puts path at the front (taking out an equal entry first).
    void AddFile(const QString& path);
    void DeleteItem(int index);
    void TrimToMax();
    // Appends the entries' items to parent (replacing the ones built
    // before); the first time, when parent has items, a separator first.
    void BuildMenu(QMenu* parent);

protected:
    virtual void DoMenuClick(QAction* sender);

private:
    QStringList FFiles;
    std::vector<QPointer<QAction>> FItems;   // parallel to FFiles once built
    QPointer<QAction> FSeparator;
    int FMaxItems = 4;

    void FreeItems();
};

// The caption of entry i: "&" + '1'..'9' for the first nine, then 'J', 'K',
// ... (code 65 + i), a blank and the path (ampersands doubled so they show).
QString RecentFileCaption(int index, const QString& path);
