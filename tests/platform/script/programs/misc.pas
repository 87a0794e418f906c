program misc;
uses SysUtils, Classes;
const
  Greeting = 'Hi';
  Limit = 3 * 4;
  Vowels = ['a', 'e', 'i', 'o', 'u'];
var
  Total: Integer = 5;
  sl: TStringList;
  s: String;
  i: Integer;

function Find(const Items: array of String; const What: String): Integer;
var k: Integer;
begin
  for k := 0 to High(Items) do
    if Items[k] = What then Exit(k);
  Result := -1;
end;

function SumTo(N: Integer): Integer;
  function Step(K: Integer): Integer;
  begin
    if K > N then Result := 0 else Result := K + Step(K + 1);
  end;
begin
  Result := Step(1);
end;

procedure Count(const S: String; out Vowel, Other: Integer);
var c: Char;
  k: Integer;
begin
  Vowel := 0;
  Other := 0;
  for k := 1 to Length(S) do
  begin
    c := S[k];
    if c in Vowels then Inc(Vowel) else Inc(Other);
  end;
end;

var
  v, o: Integer;
  Greet: String;
begin
  WriteLn(Greeting + ' ' + IntToStr(Limit) + ' ' + IntToStr(Total));
  WriteLn(IntToStr(Find(['a', 'b', 'c'], 'c')) + ' ' + IntToStr(Find(['a'], 'z')));
  WriteLn(IntToStr(SumTo(10)));
  Count('education', v, o);
  WriteLn(IntToStr(v) + ' ' + IntToStr(o));
  sl := TStringList.Create;
  with sl do
  begin
    Add('one');
    Add('two');
    s := Strings[0] + '+' + sl[1] + ' ' + IntToStr(Count);
  end;
  WriteLn(s);
  sl.Free;
  try
    i := StrToInt('zz');
  except
    on E: Exception do WriteLn(E.ClassName);
  end;
  s := 'abc';
  Greet := '';
  for i := Length(s) downto 1 do
    Greet := Greet + s[i];
  WriteLn(Greet);
end.
