#pragma once

#include <QComboBox>
#include <QStringList>
#include <QTest>

// Choosing in a pop-up as a click does: the index changes and the pop-up's action runs.
inline void choose(QComboBox *popup, const QString &data)
{
    const int index = popup->findData(data);
    QVERIFY2(index >= 0, qPrintable(data));
    popup->setCurrentIndex(index);
    emit popup->activated(index);
}

inline void chooseTitle(QComboBox *popup, const QString &title)
{
    const int index = popup->findText(title);
    QVERIFY2(index >= 0, qPrintable(title));
    popup->setCurrentIndex(index);
    emit popup->activated(index);
}

// The data of a pop-up's entries, in order.
inline QStringList dataOf(const QComboBox *popup)
{
    QStringList entries;
    for (int i = 0; i < popup->count(); ++i)
        entries.append(popup->itemData(i).toString());
    return entries;
}
