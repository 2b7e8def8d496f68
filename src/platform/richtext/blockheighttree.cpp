/*
 * Keeps a sequence of heights in a treap whose nodes live in one vector and refer to each other by
 * index, -1 meaning no child. An entry's position is stored nowhere; walks derive it from the
 * subtree sizes. Edits cut the sequence with split, build a subtree for the new entries and join
 * the pieces with merge, while lookups descend from the root using sizes or sums. Whatever relinks
 * a node or changes its height must call pull on it and then on its ancestors, children first.
 */
#include "platform/richtext/blockheighttree.h"

#include <QtGlobal>

namespace qlry {

void BlockHeightTree::pull(int n)
{
    Node &node = m_nodes[n];
    node.size = 1 + size(node.left) + size(node.right);
    node.sum = node.entry.height + sum(node.left) + sum(node.right);
}

int BlockHeightTree::make(const Entry &entry)
{
    // xorshift: the priorities only need to look random to keep the tree balanced.
    m_seed ^= m_seed << 13;
    m_seed ^= m_seed >> 17;
    m_seed ^= m_seed << 5;
    Node node;
    node.entry = entry;
    node.sum = entry.height;
    node.priority = m_seed;
    if (!m_free.empty()) {
        const int n = m_free.back();
        m_free.pop_back();
        // Overwriting the whole node also clears the child links left from its earlier use.
        m_nodes[n] = node;
        return n;
    }
    m_nodes.push_back(node);
    return int(m_nodes.size()) - 1;
}

// Every entry of a stays before every entry of b; the root with the higher priority stays on top,
// so the heap order holds.
int BlockHeightTree::merge(int a, int b)
{
    if (a < 0)
        return b;
    if (b < 0)
        return a;
    if (m_nodes[a].priority > m_nodes[b].priority) {
        const int r = merge(m_nodes[a].right, b);
        m_nodes[a].right = r;
        pull(a);
        return a;
    }
    const int l = merge(a, m_nodes[b].left);
    m_nodes[b].left = l;
    pull(b);
    return b;
}

void BlockHeightTree::split(int n, int k, int &a, int &b)
{
    if (n < 0) {
        a = b = -1;
        return;
    }
    // The first k entries go to a, the rest to b. With 2 entries on the left and k = 4, this node
    // and its left side make 3, so 1 more is taken from the right subtree.
    if (size(m_nodes[n].left) < k) {
        int r1 = -1;
        int r2 = -1;
        split(m_nodes[n].right, k - size(m_nodes[n].left) - 1, r1, r2);
        m_nodes[n].right = r1;
        pull(n);
        a = n;
        b = r2;
    } else {
        int l1 = -1;
        int l2 = -1;
        split(m_nodes[n].left, k, l1, l2);
        m_nodes[n].left = l2;
        pull(n);
        a = l1;
        b = n;
    }
}

int BlockHeightTree::build(const std::vector<Entry> &entries)
{
    // A Cartesian tree over the new entries in one pass: the right spine lives on a stack.
    std::vector<int> spine;
    for (const Entry &e : entries) {
        const int n = make(e);
        int last = -1;
        while (!spine.empty() && m_nodes[spine.back()].priority < m_nodes[n].priority) {
            last = spine.back();
            spine.pop_back();
            // Off the spine its right subtree is final, so its size and sum can be computed now.
            pull(last);
        }
        // The last node popped heads all those popped. Priorities 5, 3, 8: 3 hangs right of 5,
        // then 8 pops both and takes 5 as its left child.
        m_nodes[n].left = last;
        if (!spine.empty())
            m_nodes[spine.back()].right = n;
        spine.push_back(n);
    }
    while (spine.size() > 1) {
        pull(spine.back());
        spine.pop_back();
    }
    if (spine.empty())
        return -1;
    pull(spine.front());
    return spine.front();
}

void BlockHeightTree::release(int n)
{
    std::vector<int> stack;
    if (n >= 0)
        stack.push_back(n);
    while (!stack.empty()) {
        const int m = stack.back();
        stack.pop_back();
        if (m_nodes[m].left >= 0)
            stack.push_back(m_nodes[m].left);
        if (m_nodes[m].right >= 0)
            stack.push_back(m_nodes[m].right);
        m_free.push_back(m);
    }
}

void BlockHeightTree::replace(int index, int count, const std::vector<Entry> &entries)
{
    index = qBound(0, index, this->count());
    count = qBound(0, count, this->count() - index);
    if (index == 0 && count == this->count()) {
        // Replacing everything starts from empty storage, so slots freed by earlier edits are
        // dropped too.
        m_nodes.clear();
        m_free.clear();
        m_root = build(entries);
        return;
    }
    int left = -1;
    int rest = -1;
    int middle = -1;
    int right = -1;
    split(m_root, index, left, rest);
    split(rest, count, middle, right);
    // Released before build runs, so that the new entries reuse these slots.
    release(middle);
    m_root = merge(merge(left, build(entries)), right);
}

const BlockHeightTree::Entry &BlockHeightTree::at(int index) const
{
    int n = m_root;
    while (n >= 0) {
        const int l = size(m_nodes[n].left);
        if (index < l) {
            n = m_nodes[n].left;
        } else if (index == l) {
            return m_nodes[n].entry;
        } else {
            index -= l + 1;
            n = m_nodes[n].right;
        }
    }
    // An index out of range gets an entry of height 0 and generation -1. A reference to a real
    // entry points into m_nodes and must not be held across replace.
    static const Entry none;
    return none;
}

void BlockHeightTree::set(int index, const Entry &entry)
{
    // Down to the entry, then the sums back up along the path.
    int path[128];
    int depth = 0;
    int n = m_root;
    while (n >= 0 && depth < 128) {
        path[depth++] = n;
        const int l = size(m_nodes[n].left);
        if (index < l) {
            n = m_nodes[n].left;
        } else if (index == l) {
            m_nodes[n].entry = entry;
            for (int i = depth - 1; i >= 0; --i)
                pull(path[i]);
            return;
        } else {
            index -= l + 1;
            n = m_nodes[n].right;
        }
    }
}

double BlockHeightTree::top(int index) const
{
    double y = 0;
    int n = m_root;
    while (n >= 0) {
        const int l = size(m_nodes[n].left);
        if (index <= l) {
            n = m_nodes[n].left;
        } else {
            // Heights 10, 20, 30 with the middle one as root: top(2) adds 10 + 20 here, then finds
            // nothing before it on the right and returns 30.
            y += sum(m_nodes[n].left) + m_nodes[n].entry.height;
            index -= l + 1;
            n = m_nodes[n].right;
        }
    }
    return y;
}

int BlockHeightTree::indexAt(double y, double *top) const
{
    int index = 0;
    double base = 0;
    int n = m_root;
    // The answer when y lies at or past the end, where the walk finds no span; -1 in an empty
    // tree.
    int found = count() - 1;
    double foundTop = totalHeight() - (found >= 0 ? at(found).height : 0);
    while (n >= 0) {
        const Node &node = m_nodes[n];
        const double leftSum = sum(node.left);
        if (y < base + leftSum) {
            n = node.left;
        } else if (y < base + leftSum + node.entry.height || node.right < 0) {
            // A span excludes its lower border: with heights 10 and 20, y = 10 gives index 1 and
            // top 10.
            if (y < base + leftSum + node.entry.height) {
                found = index + size(node.left);
                foundTop = base + leftSum;
                break;
            }
            n = -1;
        } else {
            base += leftSum + node.entry.height;
            index += size(node.left) + 1;
            n = node.right;
        }
    }
    // A negative y only ever goes left and finds nothing, which would leave the last entry as the
    // answer.
    if (y < 0) {
        found = 0;
        foundTop = 0;
    }
    if (top)
        *top = foundTop;
    return found;
}

} // namespace qlry
