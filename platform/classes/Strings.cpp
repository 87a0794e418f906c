#include "platform/classes/Strings.h"
#include "platform/classes/TextFile.h"

#include "platform/core/Exceptions.h"
#include "platform/classes/Filer.h"
#include "platform/ini/BoundedFile.h"
#include "platform/values/CodePage.h"

#include <QDir>
#include <QSaveFile>

#include <algorithm>
#include <optional>
#include <utility>

const ClassInfo& TStrings::StaticClassInfo()
{
    static const ClassInfo info = ClassBuilder<TStrings, TPersistent>(QStringLiteral("TStrings")).BuildAbstract();
    return info;
}

const ClassInfo& TStringList::StaticClassInfo()
{
    static const ClassInfo info = ClassBuilder<TStringList, TStrings>(QStringLiteral("TStringList")).Build();
    return info;
}

// ---- TStrings --------------------------------------------------------------

void TStrings::Error(const QString& msg, int index) const
{
    throw EStringListError(msg.arg(index));
}

int TStrings::CompareStrings(const QString& a, const QString& b) const
{
    return QString::compare(a, b, FCaseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive);
}

void TStrings::Put(int index, const QString& s)
{
    TObject* obj = GetObject(index);
    Delete(index);
    InsertObject(index, s, obj);
}

void TStrings::InsertObject(int index, const QString& s, TObject* obj)
{
    Insert(index, s);
    PutObject(index, obj);
}

int TStrings::Add(const QString& s)
{
    const int index = Count();
    Insert(index, s);
    return index;
}

int TStrings::AddObject(const QString& s, TObject* obj)
{
    const int index = Add(s);
    PutObject(index, obj);
    return index;
}

int TStrings::IndexOf(const QString& s) const
{
    for (int i = 0, n = Count(); i < n; ++i)
        if (CompareStrings(Get(i), s) == 0)
            return i;
    return -1;
}

int TStrings::IndexOfObject(const TObject* obj) const
{
    for (int i = 0, n = Count(); i < n; ++i)
        if (GetObject(i) == obj)
            return i;
    return -1;
}

void TStrings::AddStrings(const TStrings& other)
{
    BeginUpdate();
    for (int i = 0; i < other.Count(); ++i)
        AddObject(other.Get(i), other.GetObject(i));
    EndUpdate();
}

void TStrings::AddStrings(const QStringList& other)
{
    BeginUpdate();
    for (const QString& s : other)
        Add(s);
    EndUpdate();
}

void TStrings::Exchange(int a, int b)
{
    const QString sa = Get(a);
    TObject* oa = GetObject(a);
    Put(a, Get(b));
    PutObject(a, GetObject(b));
    Put(b, sa);
    PutObject(b, oa);
}

void TStrings::Move(int from, int to)
{
    if (from == to)
        return;
    BeginUpdate();
    const QString s = Get(from);
    TObject* obj = GetObject(from);
    Delete(from);
    InsertObject(to, s, obj);
    EndUpdate();
}

bool TStrings::Equals(const TStrings& other) const
{
    if (Count() != other.Count())
        return false;
    for (int i = 0; i < Count(); ++i)
        if (Get(i) != other.Get(i))
            return false;
    return true;
}

QString TStrings::Text() const
{
    // Sized once: a page of many thousand lines is joined without regrowth.
    const int n = Count();
    std::vector<QString> lines;
    lines.reserve(size_t(n));
    qsizetype size = 0;
    for (int i = 0; i < n; ++i) {
        lines.push_back(Get(i));
        size += lines.back().size() + sLineBreak.size();
    }
    QString out;
    out.reserve(size);
    for (const QString& line : lines) {
        out += line;
        out += sLineBreak;
    }
    return out;
}

namespace {

// The lines SetText makes of a text: one per line break (CR LF, CR or LF),
// and a last one that has none. One pass over the text.
qsizetype LinesOf(const QString& text)
{
    const QChar* c = text.constData();
    const qsizetype n = text.size();
    qsizetype breaks = 0;
    for (qsizetype i = 0; i < n; ++i) {
        if (c[i] == u'\n') {
            ++breaks;
        } else if (c[i] == u'\r') {
            ++breaks;
            if (i + 1 < n && c[i + 1] == u'\n')
                ++i;
        }
    }
    return breaks + (text.isEmpty() || text.back() == u'\n' || text.back() == u'\r' ? 0 : 1);
}

} // namespace

void TStrings::SetText(const QString& text)
{
    BeginUpdate();
    Clear();
    ReserveLines(LinesOf(text));
    qsizetype start = 0;
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = text[i];
        if (c == u'\r' || c == u'\n') {
            Add(text.mid(start, i - start));
            if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n')
                ++i;
            start = ++i;
        } else {
            ++i;
        }
    }
    if (start < n)
        Add(text.mid(start));
    EndUpdate();
}

QString TStrings::DelimitedText() const
{
    QString out;
    for (int i = 0, n = Count(); i < n; ++i) {
        const QString s = Get(i);
        bool needQuote = s.isEmpty() && n == 1;
        if (!needQuote)
            for (QChar c : s)
                if (c == FQuoteChar || c == FDelimiter || (!FStrictDelimiter && c.unicode() <= u' ')) {
                    needQuote = true;
                    break;
                }
        if (i > 0)
            out += FDelimiter;
        if (needQuote) {
            QString q = s;
            q.replace(FQuoteChar, QString(FQuoteChar) + FQuoteChar);
            out += FQuoteChar + q + FQuoteChar;
        } else {
            out += s;
        }
    }
    return out;
}

void TStrings::SetDelimitedText(const QString& text)
{
    BeginUpdate();
    Clear();
    const qsizetype n = text.size();
    qsizetype p = 0;
    auto skipBlanks = [&] {
        if (!FStrictDelimiter)
            while (p < n && text[p].unicode() <= u' ')
                ++p;
    };
    skipBlanks();
    while (p < n) {
        QString item;
        if (text[p] == FQuoteChar) {
            ++p;
            while (p < n) {
                if (text[p] == FQuoteChar) {
                    if (p + 1 < n && text[p + 1] == FQuoteChar) {
                        item += FQuoteChar;
                        p += 2;
                        continue;
                    }
                    ++p;
                    break;
                }
                item += text[p++];
            }
            while (p < n && text[p] != FDelimiter && (FStrictDelimiter || text[p].unicode() > u' '))
                item += text[p++];
        } else {
            const qsizetype start = p;
            while (p < n && text[p] != FDelimiter && (FStrictDelimiter || text[p].unicode() > u' '))
                ++p;
            item = text.mid(start, p - start);
        }
        Add(item);
        skipBlanks();
        if (p < n && text[p] == FDelimiter) {
            ++p;
            const qsizetype before = p;
            skipBlanks();
            if (p >= n && before <= n)
                Add(QString());
        }
    }
    EndUpdate();
}

QString TStrings::CommaText() const
{
    return DelimitedText();
}

void TStrings::SetCommaText(const QString& text)
{
    SetDelimitedText(text);
}

QString TStrings::Names(int index) const
{
    const QString s = Get(index);
    const qsizetype p = s.indexOf(FNameValueSeparator);
    return p < 0 ? QString() : s.left(p);
}

QString TStrings::ValueFromIndex(int index) const
{
    const QString s = Get(index);
    const qsizetype p = s.indexOf(FNameValueSeparator);
    return p < 0 ? QString() : s.mid(p + 1);
}

int TStrings::IndexOfName(const QString& name) const
{
    for (int i = 0, n = Count(); i < n; ++i) {
        const QString s = Get(i);
        const qsizetype p = s.indexOf(FNameValueSeparator);
        if (p >= 0 && CompareStrings(s.left(p), name) == 0)
            return i;
    }
    return -1;
}

QString TStrings::Values(const QString& name) const
{
    const int i = IndexOfName(name);
    return i < 0 ? QString() : ValueFromIndex(i);
}

void TStrings::SetValues(const QString& name, const QString& value)
{
    int i = IndexOfName(name);
    if (value.isEmpty()) {
        if (i >= 0)
            Delete(i);
        return;
    }
    const QString line = name + FNameValueSeparator + value;
    if (i < 0)
        Add(line);
    else
        Put(i, line);
}

QStringList TStrings::ToStringList() const
{
    QStringList out;
    out.reserve(Count());
    for (int i = 0, n = Count(); i < n; ++i)
        out << Get(i);
    return out;
}

void TStrings::SetStringList(const QStringList& lines)
{
    BeginUpdate();
    Clear();
    for (const QString& s : lines)
        Add(s);
    EndUpdate();
}

QString LoadTextFile(const QString& fileName)
{
    // Reports, scripts and rich texts name these files: a pipe, a device or
    // a huge file must fail at once rather than hang or exhaust memory.
    QString why;
    const std::optional<QByteArray> bytes = ReadBoundedFile(fileName, TStrings::MaxTextListFileSize, &why);
    if (!bytes)
        throw EInOutError(QStringLiteral("Cannot open file: %1").arg(why));
    QString text = DecodeText(*bytes);
    if (LinesOf(text) > TStrings::MaxTextListFileLines)
        throw EInOutError(QStringLiteral("Cannot open file: \"%1\" has more than %2 lines.")
                              .arg(QDir::toNativeSeparators(fileName))
                              .arg(TStrings::MaxTextListFileLines));
    return text;
}

void TStrings::LoadFromFile(const QString& fileName)
{
    SetText(LoadTextFile(fileName));
}

void TStrings::SaveToFile(const QString& fileName) const
{
    QSaveFile f(fileName);
    if (!f.open(QIODevice::WriteOnly))
        throw EInOutError(QStringLiteral("Cannot create file \"%1\". %2").arg(fileName, f.errorString()));
    f.write(EncodeAnsi(Text()));
    if (!f.commit())
        throw EInOutError(QStringLiteral("Cannot write file \"%1\". %2").arg(fileName, f.errorString()));
}

void TStrings::BeginUpdate()
{
    if (FUpdateCount++ == 0)
        SetUpdateState(true);
}

void TStrings::EndUpdate()
{
    if (--FUpdateCount == 0)
        SetUpdateState(false);
}

void TStrings::Assign(const TPersistent* source)
{
    if (const auto* other = ObjectCast<TStrings>(source)) {
        if (other == this)
            return;
        BeginUpdate();
        Clear();
        FDelimiter = other->FDelimiter;
        FQuoteChar = other->FQuoteChar;
        FNameValueSeparator = other->FNameValueSeparator;
        FStrictDelimiter = other->FStrictDelimiter;
        AddStrings(*other);
        EndUpdate();
        return;
    }
    TPersistent::Assign(source);
}

void TStrings::DefineProperties(TFiler& filer)
{
    filer.DefineProperty(
        QStringLiteral("Strings"),
        [this](TReader& reader) {
            reader.ReadListBegin();
            BeginUpdate();
            Clear();
            while (!reader.EndOfList())
                Add(reader.ReadString());
            EndUpdate();
            reader.ReadListEnd();
        },
        [this](TWriter& writer) {
            writer.WriteListBegin();
            for (int i = 0, n = Count(); i < n; ++i)
                writer.WriteString(Get(i));
            writer.WriteListEnd();
        },
        Count() > 0);
}

// ---- TStringList -----------------------------------------------------------

TStringList::~TStringList()
{
    OnChange = nullptr;
    OnChanging = nullptr;
    if (FOwnsObjects)
        for (Item& item : FItems)
            delete item.object;
}

void TStringList::CheckIndex(int index) const
{
    if (index < 0 || index >= int(Items().size()))
        Error(QStringLiteral("List index out of bounds (%1)"), index);
}

QString TStringList::Get(int index) const
{
    CheckIndex(index);
    return Items()[size_t(index)].text;
}

void TStringList::Put(int index, const QString& s)
{
    if (FSorted)
        throw EStringListError(QStringLiteral("Operation not allowed on sorted list"));
    CheckIndex(index);
    Changing();
    Items()[size_t(index)].text = s;
    Changed();
}

TObject* TStringList::GetObject(int index) const
{
    CheckIndex(index);
    return Items()[size_t(index)].object;
}

void TStringList::PutObject(int index, TObject* obj)
{
    CheckIndex(index);
    Changing();
    Items()[size_t(index)].object = obj;
    Changed();
}

void TStringList::InsertItem(int index, const QString& s, TObject* obj)
{
    Changing();
    Items().insert(Items().begin() + index, Item{s, obj});
    Changed();
}

void TStringList::Insert(int index, const QString& s)
{
    InsertObject(index, s, nullptr);
}

void TStringList::InsertObject(int index, const QString& s, TObject* obj)
{
    if (FSorted)
        throw EStringListError(QStringLiteral("Operation not allowed on sorted list"));
    if (index < 0 || index > int(Items().size()))
        Error(QStringLiteral("List index out of bounds (%1)"), index);
    InsertItem(index, s, obj);
}

int TStringList::Add(const QString& s)
{
    return AddObject(s, nullptr);
}

int TStringList::AddObject(const QString& s, TObject* obj)
{
    int index = int(Items().size());
    if (FSorted) {
        if (Find(s, index)) {
            switch (FDuplicates) {
            case dupIgnore: return index;
            case dupError: throw EStringListError(QStringLiteral("String list does not allow duplicates"));
            case dupAccept: break;
            }
        }
    }
    InsertItem(index, s, obj);
    return index;
}

void TStringList::Delete(int index)
{
    CheckIndex(index);
    Changing();
    TObject* obj = Items()[size_t(index)].object;
    Items().erase(Items().begin() + index);
    if (FOwnsObjects)
        delete obj;
    Changed();
}

void TStringList::Clear()
{
    if (FItems.empty() && !FSplitPending)
        return;
    Changing();
    std::vector<Item> old;
    old.swap(FItems);
    FUnsplit.clear();
    FSplitPending = false;
    if (FOwnsObjects)
        for (Item& item : old)
            delete item.object;
    Changed();
}

int TStringList::IndexOf(const QString& s) const
{
    if (!FSorted)
        return TStrings::IndexOf(s);
    int index = 0;
    return Find(s, index) ? index : -1;
}

void TStringList::Exchange(int a, int b)
{
    CheckIndex(a);
    CheckIndex(b);
    Changing();
    std::swap(Items()[size_t(a)], Items()[size_t(b)]);
    Changed();
}

namespace {

// Whether a text is what Text gives for its lines: every line break CR LF,
// one after the last line.
bool IsJoinedText(const QString& text)
{
    if (text.isEmpty())
        return true;
    if (!text.endsWith(sLineBreak))
        return false;
    const char16_t* p = reinterpret_cast<const char16_t*>(text.constData());
    const char16_t* end = p + text.size();
    for (; p < end; ++p) {
        if (*p > u'\r')   // most characters: one comparison
            continue;
        if (*p == u'\r') {
            if (p + 1 == end || p[1] != u'\n')
                return false;
            ++p;
        } else if (*p == u'\n') {
            return false;
        }
    }
    return true;
}

} // namespace

QString TStringList::Text() const
{
    if (!FText)
        FText = FSplitPending && IsJoinedText(FUnsplit) ? FUnsplit : TStrings::Text();
    return *FText;
}

void TStringList::SetText(const QString& text)
{
    // A sorted list holds its lines in its own order.
    if (FSorted) {
        TStrings::SetText(text);
        return;
    }
    Changing();
    std::vector<Item> old;
    old.swap(FItems);
    FUnsplit = text;
    FSplitPending = !text.isEmpty();
    if (FOwnsObjects)
        for (Item& item : old)
            delete item.object;
    Changed();
}

// One line per CR LF, CR or LF, and a last one when the text does not end
// in a line break.
void TStringList::SplitPending() const
{
    FSplitPending = false;
    const QString text = std::exchange(FUnsplit, QString());
    FItems.reserve(size_t(LinesOf(text)));
    const qsizetype n = text.size();
    qsizetype start = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c != u'\r' && c != u'\n')
            continue;
        FItems.push_back(Item{text.mid(start, i - start), nullptr});
        if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    if (start < n)
        FItems.push_back(Item{text.mid(start), nullptr});
}

bool TStringList::Find(const QString& s, int& index) const
{
    int lo = 0;
    int hi = int(Items().size()) - 1;
    bool found = false;
    while (lo <= hi) {
        const int mid = (lo + hi) / 2;
        const int c = CompareStrings(Items()[size_t(mid)].text, s);
        if (c < 0) {
            lo = mid + 1;
        } else {
            hi = mid - 1;
            if (c == 0) {
                found = true;
                if (FDuplicates != dupAccept)
                    lo = mid;
            }
        }
    }
    index = lo;
    return found;
}

void TStringList::SetSorted(bool v)
{
    if (FSorted == v)
        return;
    if (v)
        Sort();
    FSorted = v;
}

void TStringList::SetCaseSensitive(bool v)
{
    if (v == CaseSensitive())
        return;
    TStrings::SetCaseSensitive(v);
    if (FSorted)
        Sort();
}

void TStringList::Sort()
{
    CustomSort([](const TStringList& list, int a, int b) {
        return list.CompareStrings(list.Items()[size_t(a)].text, list.Items()[size_t(b)].text);
    });
}

void TStringList::CustomSort(const std::function<int(const TStringList&, int, int)>& compare)
{
    if (Items().size() < 2)
        return;
    Changing();
    // Sort a permutation so the comparison sees the list's own indices.
    std::vector<int> order(Items().size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = int(i);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return compare(*this, a, b) < 0; });
    std::vector<Item> sorted;
    sorted.reserve(Items().size());
    for (int i : order)
        sorted.push_back(Items()[size_t(i)]);
    Items().swap(sorted);
    Changed();
}

void TStringList::SetUpdateState(bool updating)
{
    if (updating)
        Changing();
    else
        Changed();
}

void TStringList::Changed()
{
    if (UpdateCount() == 0 && OnChange)
        OnChange(this);
}

void TStringList::Changing()
{
    FText.reset();
    if (UpdateCount() == 0 && OnChanging)
        OnChanging(this);
}
