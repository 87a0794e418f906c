#pragma once
// The data tree the designer shows (datasets and their fields), kept as a
// plain tree of nodes so that report datasets can fill it without a window;
// the designer's tree control mirrors it.

#include <QString>

#include <memory>
#include <vector>

class TvxTreeNode
{
public:
    TvxTreeNode(QString text, int imageIndex, int selectedIndex, TvxTreeNode* parent)
        : FText(std::move(text)), FImageIndex(imageIndex), FSelectedIndex(selectedIndex), FParent(parent)
    {
    }

    const QString& Text() const { return FText; }
    void SetText(const QString& text) { FText = text; }
    int ImageIndex() const { return FImageIndex; }
    int SelectedIndex() const { return FSelectedIndex; }
    TvxTreeNode* Parent() const { return FParent; }
    int Count() const { return int(FChildren.size()); }
    TvxTreeNode* Item(int index) const { return FChildren.at(size_t(index)).get(); }
    TvxTreeNode* AddChild(const QString& text, int imageIndex = -1, int selectedIndex = -1);
    void DeleteChildren() { FChildren.clear(); }
    // Shows an expand button before the children are made (filled on expanding).
    bool HasChildren() const { return FHasChildren || !FChildren.empty(); }
    void SetHasChildren(bool v) { FHasChildren = v; }

private:
    QString FText;
    int FImageIndex;
    int FSelectedIndex;
    TvxTreeNode* FParent;
    bool FHasChildren = false;
    std::vector<std::unique_ptr<TvxTreeNode>> FChildren;
};

class TvxTreeView
{
public:
    TvxTreeNode* AddRoot(const QString& text, int imageIndex = -1, int selectedIndex = -1);
    int Count() const { return int(FRoots.size()); }
    TvxTreeNode* Item(int index) const { return FRoots.at(size_t(index)).get(); }
    void Clear();
    TvxTreeNode* Selected() const { return FSelected; }
    void SetSelected(TvxTreeNode* node) { FSelected = node; }

private:
    std::vector<std::unique_ptr<TvxTreeNode>> FRoots;
    TvxTreeNode* FSelected = nullptr;
};

// "[Dataset.Field]": the texts of a node and its ancestors from the root
// down, joined by "." and bracketed; empty for no node.
QString GetTreeNodePath(const TvxTreeNode* node);
// The selected node's text; empty when none is selected.
QString GetSelectedNodeText(const TvxTreeView& view);
// The text without its enclosing "[" and "]", when it has both.
QString StripBrackets(const QString& text);
