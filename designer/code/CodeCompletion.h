#pragma once
// What the code window's completion offers at the caret, from the report
// being designed: after "Name." the members of the script class of what
// Name stands for (a component of the design, a variable, a dataset,
// Printer or Font); elsewhere the report's pages, bands, printable objects,
// variables, datasets and Printer.

#include <QStringList>

class TComponent;
class TStrings;
class TvxrReport;

struct TCodeCompletionSource
{
    // Upper-case script class names with their entries (BuildCompletionTable).
    const TStrings* Table = nullptr;
    // The form that holds the pages, bands and objects being designed.
    const TComponent* HostForm = nullptr;
    TvxrReport* Report = nullptr;
};

// The script class an identifier stands for; empty when none.
QString CompletionClassOf(const TCodeCompletionSource& source, const QString& identifier);
// The list for the text before the caret (the whole line up to it); an
// empty list opens nothing.
QStringList CodeCompletionItems(const TCodeCompletionSource& source, const QString& textBeforeCaret);
// How an entry reads in the list: "Name: Type|property" as "property
// Name: Type"; entries without "|" unchanged.
QString CompletionDisplayText(const QString& entry);
