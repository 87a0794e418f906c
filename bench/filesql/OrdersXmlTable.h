#pragma once
// The orders table both file benchmarks read from orders.xml: one record
// element per order, its id an attribute and the rest child elements.

#include "data/connections/xml/ConnectionXML.h"

#include <QString>

inline void AddOrdersXmlTable(TConnectionXML& c)
{
    TXmlTable* t = c.Tables()->Add();
    t->SetFileName(QStringLiteral("orders.xml"));
    t->SetRoot(QStringLiteral("/orders"));
    t->SetRecordNode(QStringLiteral("/orders/order"));
    t->SetAttributesAsFields(true);
    t->SetThousandSeparator(u',');
    t->SetDecimalSeparator(u'.');
    t->Fields()->AddField(QStringLiteral("id"), tdtInteger, 10);
    t->Fields()->AddField(QStringLiteral("customer"), tdtString, 30);
    t->Fields()->AddField(QStringLiteral("amount"), tdtFloat, 12);
    t->Fields()->AddField(QStringLiteral("city"), tdtString, 20);
}
