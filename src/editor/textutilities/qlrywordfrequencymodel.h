#pragma once

#include "model/textutilities/qlrywordfrequency.h"

#include <QAbstractTableModel>

#include <vector>

// The rows of the word frequency table: each word with its count, most frequent first (the
// columns sort by a click on their header), narrowed to the words that hold the filter text.
class QLRYwordFrequencyModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column { WordColumn, FrequencyColumn, ColumnCount };

    explicit QLRYwordFrequencyModel(QObject *parent = nullptr);

    void setWords(std::vector<QLRYwordFrequency::Entry> words);
    const std::vector<QLRYwordFrequency::Entry> &words() const { return m_words; }
    // Rows of the words that hold the text, in any case; every word for an empty text.
    void setFilterText(const QString &text);
    QString filterText() const { return m_filter; }
    QString wordAtRow(int row) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

private:
    void arrange();

    std::vector<QLRYwordFrequency::Entry> m_words;
    std::vector<int> m_rows; // the words shown, as indexes into m_words, in row order
    QString m_filter;
    int m_sortColumn = FrequencyColumn;
    Qt::SortOrder m_sortOrder = Qt::DescendingOrder;
};
