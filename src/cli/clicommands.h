#pragma once

#include <QStringList>
#include <QTextStream>

// The commands of quillory-cli (arguments without the program name). Answers the exit code:
// 0 on success, 1 when a file cannot be read or written (or a chapter to export does not
// exist), 2 for a wrong command line.
int QLRYrunCli(const QStringList &args, QTextStream &out, QTextStream &err);
