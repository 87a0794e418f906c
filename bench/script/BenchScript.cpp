// Runs three small programs on the script engine (plain, and with the
// debugger attached but idle) and the same programs on Lua 5.4, and prints
// the times and the engine/Lua ratio. Reports only; no pass or fail.

#include "platform/classes/Component.h"
#include "platform/script/ScriptEngine.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>

#include <sched.h>

#include <cstdio>

namespace {

class TBenchBand : public TComponent
{
    LM_CLASS(TBenchBand)
public:
    explicit TBenchBand(TComponent* owner = nullptr) : TComponent(owner) {}
    int Height() const { return FHeight; }
    void SetHeight(int v) { FHeight = v; }

private:
    int FHeight = 3;
};

const ClassInfo& TBenchBand::StaticClassInfo()
{
    static const ClassInfo info = ClassBuilder<TBenchBand, TComponent>(QStringLiteral("TBenchBand"))
                                      .Integer(QStringLiteral("Height"), &TBenchBand::Height, &TBenchBand::SetHeight)
                                      .Build();
    return info;
}

struct Program
{
    const char* Name;
    const char* Pascal;
    const char* Lua;
};

const Program programs[] = {
    {"fib(30)",
     "var R: Integer;\n"
     "function Fib(N: Integer): Integer;\n"
     "begin\n"
     "  if N < 2 then Result := N else Result := Fib(N - 1) + Fib(N - 2);\n"
     "end;\n"
     "begin\n"
     "  R := Fib(30);\n"
     "end.",
     "local function fib(n) if n < 2 then return n end return fib(n - 1) + fib(n - 2) end\n"
     "local r = fib(30)\n"},
    {"string building 1M",
     "var S: String; I, Total: Integer;\n"
     "begin\n"
     "  S := ''; Total := 0;\n"
     "  for I := 1 to 1000000 do\n"
     "  begin\n"
     "    S := S + IntToStr(I);\n"
     "    if Length(S) > 1000 then begin Total := Total + Length(S); S := ''; end;\n"
     "  end;\n"
     "end.",
     "local s, total = '', 0\n"
     "for i = 1, 1000000 do\n"
     "  s = s .. tostring(i)\n"
     "  if #s > 1000 then total = total + #s; s = '' end\n"
     "end\n"},
    {"host property reads 1M",
     "var I, X: Integer;\n"
     "begin\n"
     "  X := 0;\n"
     "  for I := 1 to 1000000 do X := X + Band1.Height;\n"
     "end.",
     "local host = { Height = 3 }\n"
     "local band = setmetatable({}, { __index = function(t, k) return host[k] end })\n"
     "local x = 0\n"
     "for i = 1, 1000000 do x = x + band.Height end\n"},
    {"sieve 1M x3",
     "var Flags: array of Boolean; I, J, N, Count, Pass: Integer;\n"
     "begin\n"
     "  N := 1000000;\n"
     "  for Pass := 1 to 3 do\n"
     "  begin\n"
     "    SetLength(Flags, N + 1);\n"
     "    for I := 2 to N do Flags[I] := True;\n"
     "    Count := 0;\n"
     "    for I := 2 to N do\n"
     "      if Flags[I] then\n"
     "      begin\n"
     "        Count := Count + 1;\n"
     "        J := I + I;\n"
     "        while J <= N do begin Flags[J] := False; J := J + I; end;\n"
     "      end;\n"
     "  end;\n"
     "end.",
     "local n, count = 1000000, 0\n"
     "for pass = 1, 3 do\n"
     "  local flags = {}\n"
     "  for i = 2, n do flags[i] = true end\n"
     "  count = 0\n"
     "  for i = 2, n do\n"
     "    if flags[i] then\n"
     "      count = count + 1\n"
     "      local j = i + i\n"
     "      while j <= n do flags[j] = false; j = j + i end\n"
     "    end\n"
     "  end\n"
     "end\n"},
    {"float loop 3M",
     "var I: Integer; X, Y, Sum: Double;\n"
     "begin\n"
     "  Sum := 0; X := 0.5;\n"
     "  for I := 1 to 3000000 do\n"
     "  begin\n"
     "    Y := X * 1.000001 + 0.25;\n"
     "    Sum := Sum + Y / (1.0 + X);\n"
     "    X := Y - Int(Y);\n"
     "  end;\n"
     "end.",
     "local sum, x = 0.0, 0.5\n"
     "for i = 1, 3000000 do\n"
     "  local y = x * 1.000001 + 0.25\n"
     "  sum = sum + y / (1.0 + x)\n"
     "  local ip = math.floor(y); x = y - ip\n"
     "end\n"},
    {"Copy/Pos/UpperCase 300K",
     "var S, T: String; I, Total: Integer;\n"
     "begin\n"
     "  S := 'The quick brown fox jumps over the lazy dog';\n"
     "  Total := 0;\n"
     "  for I := 1 to 300000 do\n"
     "  begin\n"
     "    T := UpperCase(Copy(S, (I mod 20) + 1, 12));\n"
     "    Total := Total + Pos('O', T) + Length(T);\n"
     "  end;\n"
     "end.",
     "local s, total = 'The quick brown fox jumps over the lazy dog', 0\n"
     "for i = 1, 300000 do\n"
     "  local from = (i % 20) + 1\n"
     "  local t = string.upper(string.sub(s, from, from + 11))\n"
     "  total = total + (string.find(t, 'O', 1, true) or 0) + #t\n"
     "end\n"},
};

// The three sides take turns, one run each per round, and each side's best
// round counts: a busy spell on the machine then slows all three alike
// instead of deciding the ratio.
constexpr int Rounds = 9;

bool PrepareEngine(TScriptEngine& engine, const Program& p, TBenchBand* band)
{
    engine.Script().SetText(QString::fromLatin1(p.Pascal));
    engine.OnCompImport = [](TScriptEngine*, TScriptCompiler* c) { c->AddClass("TComponent", "TBenchBand"); };
    engine.OnCompile = [](TScriptEngine* e) { e->AddRegisteredVariable("Band1", "TBenchBand"); };
    engine.OnExecute = [band](TScriptEngine* e) { e->SetVarToInstance("Band1", band); };
    if (!engine.Compile()) {
        std::printf("compile failed: %s\n", qPrintable(engine.CompilerErrorToStr(0)));
        return false;
    }
    return true;
}

// One run in milliseconds; negative when it failed.
double RunEngine(TScriptEngine& engine)
{
    QElapsedTimer t;
    t.start();
    if (!engine.Execute()) {
        std::printf("run failed: %s\n", qPrintable(engine.ExecErrorToString()));
        return -1;
    }
    return t.nsecsElapsed() / 1e6;
}

// One interpreter runs the program twice (the first run warms its heap)
// and reports the better time; negative when lua5.4 is missing or failed.
double RunLua(const Program& p)
{
    const QString code = QStringLiteral("local best = 1e9\nfor k = 1, 2 do\nlocal t0 = os.clock()\ndo\n%1\nend\n"
                                        "local dt = os.clock() - t0\nif dt < best then best = dt end\nend\n"
                                        "print(string.format('%.3f', best * 1000))\n")
                             .arg(QString::fromLatin1(p.Lua));
    QProcess lua;
    lua.start(QStringLiteral("lua5.4"), {QStringLiteral("-e"), code});
    if (!lua.waitForFinished(120000) || lua.exitCode() != 0)
        return -1;
    return QString::fromUtf8(lua.readAllStandardOutput()).trimmed().toDouble();
}

double Best(double best, double run)
{
    return run < 0 || best < 0 ? -1 : std::min(best, run);
}

// Keeps this process, and the lua5.4 processes it starts, on the CPU it
// runs on: virtual CPUs of one machine can differ in speed for long spells,
// and the two sides must be timed on the same one.
void StayOnThisCpu()
{
    const int cpu = sched_getcpu();
    if (cpu < 0)
        return;
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(cpu, &set);
    sched_setaffinity(0, sizeof(set), &set);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    StayOnThisCpu();
    RegisterClass(TBenchBand::StaticClassInfo());
    TBenchBand band;
    std::printf("%-26s %12s %12s %12s %10s %10s\n", "program", "engine ms", "debugger ms", "lua5.4 ms", "eng/lua", "dbg/lua");
    // An argument picks the programs whose name starts with it (for profiling).
    const QString only = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    for (const Program& p : programs) {
        if (!QString::fromLatin1(p.Name).startsWith(only))
            continue;
        TScriptEngine plain;
        TScriptDebugger debug;
        if (!PrepareEngine(plain, p, &band) || !PrepareEngine(debug, p, &band))
            continue;
        RunEngine(plain);   // warm-up: first-touch of the slot stack and caches
        RunEngine(debug);
        double e = 1e9, d = 1e9, l = 1e9;
        for (int round = 0; round < Rounds; ++round) {
            e = Best(e, RunEngine(plain));
            d = Best(d, RunEngine(debug));
            if (l > 0)
                l = Best(l, RunLua(p));
        }
        if (l > 0)
            std::printf("%-26s %12.2f %12.2f %12.2f %10.2f %10.2f\n", p.Name, e, d, l, e / l, d / l);
        else
            std::printf("%-26s %12.2f %12.2f %12s\n", p.Name, e, d, "(no lua5.4)");
    }
    return 0;
}
