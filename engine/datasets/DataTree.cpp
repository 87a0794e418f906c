#include "engine/datasets/DataTree.h"

#include <QStringList>

TvxTreeNode* TvxTreeNode::AddChild(const QString& text, int imageIndex, int selectedIndex)
{
    FChildren.push_back(std::make_unique<TvxTreeNode>(text, imageIndex, selectedIndex, this));
    return FChildren.back().get();
}

TvxTreeNode* TvxTreeView::AddRoot(const QString& text, int imageIndex, int selectedIndex)
{
    FRoots.push_back(std::make_unique<TvxTreeNode>(text, imageIndex, selectedIndex, nullptr));
    return FRoots.back().get();
}

void TvxTreeView::Clear()
{
    FSelected = nullptr;
    FRoots.clear();
}

QString GetTreeNodePath(const TvxTreeNode* node)
{
    if (!node)
        return QString();
    QStringList parts;
    for (const TvxTreeNode* n = node; n; n = n->Parent())
        parts.prepend(n->Text());
    return QStringLiteral("[") + parts.join(u'.') + QStringLiteral("]");
}

QString GetSelectedNodeText(const TvxTreeView& view)
{
    return view.Selected() ? view.Selected()->Text() : QString();
}

QString StripBrackets(const QString& text)
{
    if (text.startsWith(u'[') && text.endsWith(u']') && text.size() >= 2)
        return text.mid(1, text.size() - 2);
    return text;
}
