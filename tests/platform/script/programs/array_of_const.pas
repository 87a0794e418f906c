program array_of_const;
uses SysUtils, Variants;

function KindName(T: Integer): String;
begin
  case T of
    vtInteger: Result := 'Integer';
    vtBoolean: Result := 'Boolean';
    vtChar: Result := 'Char';
    vtExtended: Result := 'Extended';
    vtString: Result := 'String';
    vtAnsiString: Result := 'AnsiString';
    vtCurrency: Result := 'Currency';
    vtVariant: Result := 'Variant';
    vtWideString: Result := 'WideString';
    vtInt64: Result := 'Int64';
    vtWideChar: Result := 'WideChar';
  else
    Result := 'other ' + IntToStr(T);
  end;
end;

function Join(const Args: array of const): String;
var
  i: Integer;
  s: String;
begin
  Result := '';
  for i := 0 to High(Args) do
  begin
    case Args[i].VType of
      vtInteger: s := IntToStr(Args[i].VInteger);
      vtBoolean: if Args[i].VBoolean then s := 'T' else s := 'F';
      vtChar: s := Args[i].VChar;
      vtExtended: s := FloatToStr(Args[i].VExtended^);
      vtAnsiString: s := String(Args[i].VAnsiString);
      vtCurrency: s := CurrToStr(Args[i].VCurrency^);
      vtInt64: s := IntToStr(Args[i].VInt64^);
      vtVariant: s := VarToStr(Args[i].VVariant^);
    else
      s := '?';
    end;
    Result := Result + KindName(Args[i].VType) + '=' + s + ';';
  end;
end;

function Count(const Args: array of const): Integer;
begin
  Result := Length(Args);
end;

function Pass(const Args: array of const): String;
begin
  Result := Join(Args) + ' n=' + IntToStr(Count(Args));
end;

var
  i: Integer;
  big: Int64;
  c: Currency;
  ch: Char;
  v: Variant;
  name: String;
begin
  i := 42;
  big := 12345678901;
  c := 12.5;
  ch := 'q';
  v := 7;
  name := 'Ada';
  WriteLn(Join([i, True, ch, 2.5, name, c, big, v]));
  WriteLn(Join([-1, 'x', 'xy', False]));
  WriteLn(Pass([1, 2, 3]));
  WriteLn(Join([]) + '|' + IntToStr(Count([])));
  WriteLn(IntToStr(vtInteger) + ' ' + IntToStr(vtExtended) + ' ' + IntToStr(vtAnsiString) + ' ' +
    IntToStr(vtWideString) + ' ' + IntToStr(vtInt64));
end.
