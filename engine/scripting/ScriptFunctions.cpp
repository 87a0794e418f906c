// The script functions every report script gets: number and time
// conversion, message boxes, paths and string helpers.

#include "engine/scripting/ScriptFunctions.h"

#include "engine/base/FileUtils.h"
#include "engine/base/GeneralUtils.h"
#include "engine/base/MessageBox.h"
#include "engine/base/StrUtils.h"
#include "platform/script/Script.h"
#include "platform/values/CodePage.h"
#include "platform/values/FormatSettings.h"

#include <QStringDecoder>

#include <algorithm>

namespace {

using Call = TScriptCall;

// Position after the last folder separator ("/" or "\"), 0 when none.
qsizetype FileNameStart(const QString& path)
{
    return std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\')) + 1;
}

// UTF-8 bytes held as 8-bit text (read from a file as it stands, or
// written as #$C5#$A1) to the text they encode. The bytes are the
// character codes when every code fits a byte, else the text in the code
// page of stored texts; a text that is not such bytes comes back unchanged.
QString DecodeUtf8Text(const QString& s)
{
    const auto decode = [](const QByteArray& bytes, QString& out) {
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        out = decoder.decode(bytes);
        return !decoder.hasError();
    };
    bool latin1 = true;
    bool ansi = true;
    for (const QChar c : s) {
        latin1 = latin1 && c.unicode() <= 0xFF;
        ansi = ansi && IsAnsiEncodable(c);
    }
    QString decoded;
    if (latin1 && decode(s.toLatin1(), decoded))
        return decoded;
    if (ansi && decode(EncodeAnsi(s), decoded))
        return decoded;
    return s;
}

} // namespace

const char* const kScriptFunctions[] = {
    "function FormatFloat(const Format: String; Value: Extended): String;",
    "function StrToTime(const s: String): TDateTime;",
    "function StrToNum(s: String): Extended;",
    "procedure AbortMsg(const s: String);",
    "procedure ErrorMsg(const s: String);",
    "procedure InfoMsg(const s: String);",
    "procedure WarningMsg(const s: String);",
    "function OkCancelMsg(const s: String): Boolean;",
    "function YesNoMsg(const s: String): Boolean;",
    "function YesNoCancelMsg(const s: String): Integer;",
    "function AppPath: String;",
    "function ExtractFilePath(const FileName: String): String;",
    "function ExtractFileName(const FileName: String): String;",
    "function ReplaceString(const OriginalText, OldText, NewText: String): String;",
    "function NextKey(const s: String): String;",
    "function ReplaceKey(const s, key, value: String): String;",
    "function UTF8Decode(const S: String): WideString;",
};
const int kScriptFunctionCount = int(std::size(kScriptFunctions));

void BindScriptFunctions(TScriptExec& x)
{
    x.RegisterFunction(QStringLiteral("FormatFloat"),
                       [](Call& c) { c.SetResult(FormatFloat(c.ArgString(0), c.ArgFloat(1))); });
    x.RegisterFunction(QStringLiteral("StrToTime"),
                       [](Call& c) { c.SetResult(Variant::fromDate(StrToTime(c.ArgString(0)))); });
    x.RegisterFunction(QStringLiteral("StrToNum"), [](Call& c) { c.SetResult(StrToNum(c.ArgString(0))); });
    x.RegisterFunction(QStringLiteral("AbortMsg"), [](Call& c) { AbortMsg(c.ArgString(0)); });
    x.RegisterFunction(QStringLiteral("ErrorMsg"), [](Call& c) { ErrorMsg(c.ArgString(0)); });
    x.RegisterFunction(QStringLiteral("InfoMsg"), [](Call& c) { InfoMsg(c.ArgString(0)); });
    x.RegisterFunction(QStringLiteral("WarningMsg"), [](Call& c) { WarningMsg(c.ArgString(0)); });
    x.RegisterFunction(QStringLiteral("OkCancelMsg"), [](Call& c) { c.SetResult(OkCancelMsg(c.ArgString(0))); });
    x.RegisterFunction(QStringLiteral("YesNoMsg"), [](Call& c) { c.SetResult(YesNoMsg(c.ArgString(0))); });
    x.RegisterFunction(QStringLiteral("YesNoCancelMsg"),
                       [](Call& c) { c.SetResult(int(YesNoCancelMsg(c.ArgString(0)))); });
    x.RegisterFunction(QStringLiteral("AppPath"), [](Call& c) { c.SetResult(AppPath()); });
    x.RegisterFunction(QStringLiteral("ExtractFilePath"), [](Call& c) {
        const QString path = c.ArgString(0);
        c.SetResult(path.left(FileNameStart(path)));
    });
    x.RegisterFunction(QStringLiteral("ExtractFileName"), [](Call& c) {
        const QString path = c.ArgString(0);
        c.SetResult(path.mid(FileNameStart(path)));
    });
    x.RegisterFunction(QStringLiteral("ReplaceString"), [](Call& c) {
        c.SetResult(ReplaceString(c.ArgString(0), c.ArgString(1), c.ArgString(2)));
    });
    x.RegisterFunction(QStringLiteral("NextKey"), [](Call& c) { c.SetResult(NextKey(c.ArgString(0))); });
    x.RegisterFunction(QStringLiteral("ReplaceKey"),
                       [](Call& c) { c.SetResult(ReplaceKey(c.ArgString(0), c.ArgString(1), c.ArgString(2))); });
    x.RegisterFunction(QStringLiteral("UTF8Decode"), [](Call& c) { c.SetResult(DecodeUtf8Text(c.ArgString(0))); });
}

