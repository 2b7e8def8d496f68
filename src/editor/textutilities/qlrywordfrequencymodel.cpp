/*
 * Presents counted words as a two-column table that is filtered and sorted without reordering the
 * words themselves. m_words keeps the entries as given, while m_rows holds the indexes of those
 * shown, in display order. setWords, setFilterText and sort each store their input and have
 * arrange rebuild m_rows, between the signals that tell views of the change. Reads by row go
 * through m_rows, so code that alters words, filter or order must run arrange before a view reads
 * again.
 */
#include "editor/textutilities/qlrywordfrequencymodel.h"

#include <QCoreApplication>

#include <algorithm>

QLRYwordFrequencyModel::QLRYwordFrequencyModel(QObject *parent) : QAbstractTableModel(parent) {}

// The filter and sort order in force stay and are applied to the new words.
void QLRYwordFrequencyModel::setWords(std::vector<QLRYwordFrequency::Entry> words)
{
    beginResetModel();
    m_words = std::move(words);
    arrange();
    endResetModel();
}

void QLRYwordFrequencyModel::setFilterText(const QString &text)
{
    // A reset makes views drop their selection and current index, so an unchanged text avoids it.
    if (text == m_filter)
        return;
    beginResetModel();
    m_filter = text;
    arrange();
    endResetModel();
}

void QLRYwordFrequencyModel::sort(int column, Qt::SortOrder order)
{
    // Qt uses column -1 for "no sorting"; it is ignored here, so the present order stays.
    if (column < 0 || column >= ColumnCount)
        return;
    emit layoutAboutToBeChanged();
    m_sortColumn = column;
    m_sortOrder = order;
    arrange();
    emit layoutChanged();
}

void QLRYwordFrequencyModel::arrange()
{
    m_rows.clear();
    // The words are kept in lower case, as counted.
    const QString filter = QLRYwordFrequency::foldedWord(m_filter.trimmed());
    for (int i = 0; i < int(m_words.size()); ++i)
        if (filter.isEmpty() || m_words[size_t(i)].word.contains(filter))
            m_rows.push_back(i);
    const bool descending = m_sortOrder == Qt::DescendingOrder;
    const auto &words = m_words;
    if (m_sortColumn == WordColumn) {
        // Descending swaps the operands instead of negating the result: a negated "less than"
        // would be true for equal words, which std::stable_sort does not allow.
        std::stable_sort(m_rows.begin(), m_rows.end(), [&](int a, int b) {
            return descending ? words[size_t(b)].word < words[size_t(a)].word : words[size_t(a)].word < words[size_t(b)].word;
        });
    } else {
        // Equal counts keep the order of their words either way.
        std::stable_sort(m_rows.begin(), m_rows.end(), [&](int a, int b) {
            // With "and" 3, "but" 3 and "cat" 5, descending gives cat, and, but; ascending gives
            // and, but, cat.
            const quint32 fa = words[size_t(a)].frequency, fb = words[size_t(b)].frequency;
            if (fa != fb)
                return descending ? fa > fb : fa < fb;
            return words[size_t(a)].word < words[size_t(b)].word;
        });
    }
}

// If m_rows is {4, 0}, row 0 is the word of m_words[4]. A row out of range gives an empty string,
// which callers can take as "no word".
QString QLRYwordFrequencyModel::wordAtRow(int row) const
{
    return row >= 0 && row < int(m_rows.size()) ? m_words[size_t(m_rows[size_t(row)])].word : QString();
}

int QLRYwordFrequencyModel::rowCount(const QModelIndex &parent) const
{
    // A valid parent is a cell, and cells of a flat table have no children.
    return parent.isValid() ? 0 : int(m_rows.size());
}

int QLRYwordFrequencyModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant QLRYwordFrequencyModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= int(m_rows.size()))
        return QVariant();
    const QLRYwordFrequency::Entry &entry = m_words[size_t(m_rows[size_t(index.row())])];
    if (role == Qt::DisplayRole)
        return index.column() == WordColumn ? QVariant(entry.word) : QVariant(entry.frequency);
    if (role == Qt::TextAlignmentRole && index.column() == FrequencyColumn)
        return QVariant(Qt::AlignRight | Qt::AlignVCenter);
    return QVariant();
}

QVariant QLRYwordFrequencyModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Row headers and the other roles keep the base class's answers, such as row numbers.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    return section == WordColumn ? QCoreApplication::translate("Quillory", "Word")
                                 : QCoreApplication::translate("Quillory", "Frequency");
}
