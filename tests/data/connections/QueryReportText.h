#pragma once
// The text of a report file with one query, named Q, whose connection has
// the given settings ("Host = 'db'", one per line, in stored order).

#include <QString>
#include <QStringList>

namespace lm::test {

inline QString QueryReportText(const QString& connectionType, const QStringList& connectionLines,
                               const QString& sql = QString())
{
    QString text = QStringLiteral("object Report: TLumariReport\r\n  Variables = <>\r\n  DebugMode = False\r\n"
                                  "  Queries = <\r\n    item\r\n      Name = 'Q'\r\n      ConnectionType = '")
        + connectionType + QStringLiteral("'\r\n");
    for (const QString& line : connectionLines)
        text += QStringLiteral("      Connection.") + line + QStringLiteral("\r\n");
    if (!sql.isEmpty())
        text += QStringLiteral("      SQL.Strings = (\r\n        '") + sql + QStringLiteral("')\r\n");
    return text + QStringLiteral("    end>\r\n  MemTables = <>\r\nend\r\n");
}

} // namespace lm::test
