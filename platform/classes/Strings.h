#pragma once
// TStrings and TStringList: lists of text lines with attached objects.
// Positions are 0-based as in the platform; Text joins lines with CR LF, the
// line break of stored files.

#include "platform/classes/Object.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

inline const QString sLineBreak = QStringLiteral("\r\n");

enum TDuplicates { dupIgnore, dupAccept, dupError };

class TStrings : public TPersistent
{
    LM_CLASS(TStrings)
public:
    TStrings() = default;
    ~TStrings() override = default;

    virtual int Count() const = 0;
    virtual QString Get(int index) const = 0;
    virtual void Put(int index, const QString& s);
    virtual TObject* GetObject(int index) const { return nullptr; }
    virtual void PutObject(int index, TObject* obj) {}
    virtual void Insert(int index, const QString& s) = 0;
    virtual void InsertObject(int index, const QString& s, TObject* obj);
    virtual void Delete(int index) = 0;
    virtual void Clear() = 0;
    virtual int Add(const QString& s);
    virtual int AddObject(const QString& s, TObject* obj);
    virtual int IndexOf(const QString& s) const;   // case-insensitive unless CaseSensitive
    int IndexOfObject(const TObject* obj) const;
    void Append(const QString& s) { Add(s); }
    void AddStrings(const TStrings& other);
    void AddStrings(const QStringList& other);
    virtual void Exchange(int a, int b);
    virtual void Move(int from, int to);
    bool Equals(const TStrings& other) const;

    QString operator[](int index) const { return Get(index); }
    QString Strings(int index) const { return Get(index); }
    void SetStrings(int index, const QString& s) { Put(index, s); }
    TObject* Objects(int index) const { return GetObject(index); }
    void SetObjects(int index, TObject* obj) { PutObject(index, obj); }

    virtual QString Text() const;   // every line followed by CR LF
    virtual void SetText(const QString& text);   // splits at CR LF, CR or LF
    QString CommaText() const;
    void SetCommaText(const QString& text);
    QString DelimitedText() const;
    void SetDelimitedText(const QString& text);
    QChar Delimiter() const { return FDelimiter; }
    void SetDelimiter(QChar c) { FDelimiter = c; }
    QChar QuoteChar() const { return FQuoteChar; }
    void SetQuoteChar(QChar c) { FQuoteChar = c; }
    QChar NameValueSeparator() const { return FNameValueSeparator; }
    void SetNameValueSeparator(QChar c) { FNameValueSeparator = c; }
    bool StrictDelimiter() const { return FStrictDelimiter; }
    void SetStrictDelimiter(bool v) { FStrictDelimiter = v; }

    QString Names(int index) const;
    QString ValueFromIndex(int index) const;
    QString Values(const QString& name) const;
    void SetValues(const QString& name, const QString& value);
    int IndexOfName(const QString& name) const;

    bool CaseSensitive() const { return FCaseSensitive; }
    virtual void SetCaseSensitive(bool v) { FCaseSensitive = v; }

    QStringList ToStringList() const;
    void SetStringList(const QStringList& lines);

    // Files are 8-bit text in the process code page (UTF-8 when the file is
    // valid UTF-8 with a byte-order mark); raise EInOutError when unreadable,
    // not a regular file or larger than MaxTextListFileSize.
    static constexpr qint64 MaxTextListFileSize = qint64(512) << 20;
    // Each line costs a list entry however short it is: a file of more lines
    // than this is refused, so that memory stays within a bound.
    static constexpr qsizetype MaxTextListFileLines = qsizetype(1) << 24;
    void LoadFromFile(const QString& fileName);
    void SaveToFile(const QString& fileName) const;

    void BeginUpdate();
    void EndUpdate();
    // Room for count entries ahead of adding them (lists that store their
    // entries themselves take it; others ignore it).
    virtual void ReserveLines(qsizetype count) { (void)count; }
    int UpdateCount() const { return FUpdateCount; }

    void Assign(const TPersistent* source) override;
    void DefineProperties(TFiler& filer) override;

protected:
    virtual void SetUpdateState(bool updating) {}
    int CompareStrings(const QString& a, const QString& b) const;
    void Error(const QString& msg, int index) const;

private:
    QChar FDelimiter = u',';
    QChar FQuoteChar = u'"';
    QChar FNameValueSeparator = u'=';
    bool FStrictDelimiter = false;
    bool FCaseSensitive = false;
    int FUpdateCount = 0;
};

class TStringList : public TStrings
{
    LM_CLASS(TStringList)
public:
    TStringList() = default;
    explicit TStringList(const QStringList& lines) { SetStringList(lines); }
    ~TStringList() override;

    int Count() const override { return int(Items().size()); }
    void ReserveLines(qsizetype count) override { Items().reserve(size_t(count)); }
    QString Get(int index) const override;
    void Put(int index, const QString& s) override;
    TObject* GetObject(int index) const override;
    void PutObject(int index, TObject* obj) override;
    void Insert(int index, const QString& s) override;
    void InsertObject(int index, const QString& s, TObject* obj) override;
    void Delete(int index) override;
    void Clear() override;
    int Add(const QString& s) override;
    int AddObject(const QString& s, TObject* obj) override;
    int IndexOf(const QString& s) const override;
    void Exchange(int a, int b) override;
    // The text whole is kept once joined or set, until the list changes, and
    // a text set whole is split into lines only when a line is first asked
    // for: a script that writes and reads Text whole neither splits nor joins.
    QString Text() const override;
    void SetText(const QString& text) override;

    bool Sorted() const { return FSorted; }
    void SetSorted(bool v);
    TDuplicates Duplicates() const { return FDuplicates; }
    void SetDuplicates(TDuplicates d) { FDuplicates = d; }
    void SetCaseSensitive(bool v) override;
    // Binary search of a sorted list: true when found; index is where it is or would go.
    bool Find(const QString& s, int& index) const;
    void Sort();
    void CustomSort(const std::function<int(const TStringList&, int, int)>& compare);
    // When set, the list deletes its objects when they are removed or the list goes.
    bool OwnsObjects() const { return FOwnsObjects; }
    void SetOwnsObjects(bool v) { FOwnsObjects = v; }

    std::function<void(TObject*)> OnChange;
    std::function<void(TObject*)> OnChanging;

protected:
    void SetUpdateState(bool updating) override;
    virtual void Changed();
    virtual void Changing();

private:
    struct Item
    {
        QString text;
        TObject* object = nullptr;
    };
    // Lines of a text set whole stay unsplit in FUnsplit until the first
    // use of FItems; everything but SetText reaches the lines through Items().
    mutable std::vector<Item> FItems;
    mutable QString FUnsplit;
    mutable bool FSplitPending = false;
    mutable std::optional<QString> FText;
    bool FSorted = false;
    bool FOwnsObjects = false;
    TDuplicates FDuplicates = dupIgnore;

    std::vector<Item>& Items() const
    {
        if (FSplitPending)
            SplitPending();
        return FItems;
    }
    void SplitPending() const;
    void CheckIndex(int index) const;
    void InsertItem(int index, const QString& s, TObject* obj);
};
