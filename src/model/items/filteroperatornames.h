#pragma once

#include <QString>

// Display names of the filtering operators; a filter stores one of these as its op.
inline const QString QLRYcontainsOperator = QStringLiteral("Contains");
inline const QString QLRYdoesNotContainOperator = QStringLiteral("Does Not Contain");
inline const QString QLRYisOperator = QStringLiteral("Is");
inline const QString QLRYisNotOperator = QStringLiteral("Is Not");
inline const QString QLRYstartsWithOperator = QStringLiteral("Starts With");
inline const QString QLRYendsWithOperator = QStringLiteral("Ends With");
