#pragma once

#include <cstdint>
#include <vector>

namespace qlry {

// The paragraphs of a laid-out document in order, each with its height, in a balanced tree
// (a treap keyed by position in the sequence) that keeps the sum of the heights below every
// node. Where a paragraph begins, which paragraph holds a y, and what an edit shifts are all
// answered in O(log n): changing one height never walks the paragraphs that follow.
class BlockHeightTree
{
public:
    struct Entry
    {
        double height = 0; // everything the paragraph takes, the space above it included
        double gap = 0;    // of which the space above its first line
        int generation = -1; // the layout pass that measured it; -1 while only estimated
    };

    int count() const { return size(m_root); }
    double totalHeight() const { return sum(m_root); }

    // Replaces the count entries from index on with the given ones.
    void replace(int index, int count, const std::vector<Entry> &entries);
    void reset(const std::vector<Entry> &entries) { replace(0, count(), entries); }

    const Entry &at(int index) const;
    void set(int index, const Entry &entry);

    // The sum of the heights before an index (the whole height at count()).
    double top(int index) const;
    // The entry whose span holds y (the first for y before it, the last for y past the end),
    // and the top of its span.
    int indexAt(double y, double *top = nullptr) const;

private:
    struct Node
    {
        Entry entry;
        double sum = 0;
        int left = -1;
        int right = -1;
        int size = 1;
        std::uint32_t priority = 0;
    };

    int size(int n) const { return n < 0 ? 0 : m_nodes[n].size; }
    double sum(int n) const { return n < 0 ? 0.0 : m_nodes[n].sum; }
    void pull(int n);
    int merge(int a, int b);
    void split(int n, int k, int &a, int &b);
    int build(const std::vector<Entry> &entries);
    void release(int n);
    int make(const Entry &entry);

    std::vector<Node> m_nodes;
    std::vector<int> m_free;
    int m_root = -1;
    std::uint32_t m_seed = 0x9e3779b9u;
};

} // namespace qlry
