/*
 * Keeps node texts and images, panel texts and disabled commands in memory so that they can be
 * read back. Nodes and panels are numbered from 1, hence the "- 1" at each access; a number out of
 * range is ignored when writing and gives a default when reading.
 */
#include "platform/console/consoleviews.h"

namespace qb {

int ConsoleTree::addNode(int, const QString& text, NodeIcon image)
{
    nodes_.push_back({ text, image });
    // The count after the push is the new node's number, so the first node is 1.
    return nodeCount();
}

void ConsoleTree::setNodeText(int node, const QString& text)
{
    if (has(node))
        nodes_[static_cast<std::size_t>(node - 1)].text = text;
}

void ConsoleTree::setImage(int node, NodeIcon image)
{
    if (has(node))
        nodes_[static_cast<std::size_t>(node - 1)].image = image;
}

NodeIcon ConsoleTree::image(int node) const
{
    return has(node) ? nodes_[static_cast<std::size_t>(node - 1)].image : NodeIcon::Found;
}

void ConsoleStatus::setText(int panel, const QString& text)
{
    if (panel >= 1 && panel <= static_cast<int>(texts_.size()))
        texts_[static_cast<std::size_t>(panel - 1)] = text;
}

QString ConsoleStatus::text(int panel) const
{
    if (panel < 1 || panel > static_cast<int>(texts_.size()))
        return QString();
    return texts_[static_cast<std::size_t>(panel - 1)];
}

void ConsoleCommands::setEnabled(Command c, bool on)
{
    // Only disabled commands are stored, so one that was never set counts as enabled.
    if (on)
        disabled_.erase(c);
    else
        disabled_.insert(c);
}

} // namespace qb
