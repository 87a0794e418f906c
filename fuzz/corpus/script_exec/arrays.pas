program arrays;
uses SysUtils;
type
  TMatrix = array[1..3, 1..3] of Integer;
  TIntArray = array of Integer;
var
  a: array[0..4] of Integer;
  m: TMatrix;
  d: TIntArray;
  e: TIntArray;
  names: array of String;
  i, j, sum: Integer;

function Total(const Values: array of Integer): Integer;
var k: Integer;
begin
  Result := 0;
  for k := Low(Values) to High(Values) do
    Result := Result + Values[k];
end;

procedure Fill(var M: TMatrix);
var r, c: Integer;
begin
  for r := 1 to 3 do
    for c := 1 to 3 do
      M[r, c] := r * 10 + c;
end;

begin
  for i := 0 to 4 do a[i] := i * i;
  WriteLn(IntToStr(a[3]) + ' ' + IntToStr(Length(a)) + ' ' + IntToStr(Low(a)) + ' ' + IntToStr(High(a)));
  Fill(m);
  WriteLn(IntToStr(m[2, 3]) + ' ' + IntToStr(m[3][1]));
  SetLength(d, 3);
  d[0] := 5; d[1] := 6; d[2] := 7;
  WriteLn(IntToStr(Length(d)) + ' ' + IntToStr(High(d)) + ' ' + IntToStr(Total(d)));
  e := d;
  e[0] := 100;
  WriteLn(IntToStr(d[0]));
  SetLength(d, 5);
  WriteLn(IntToStr(d[4]) + ' ' + IntToStr(d[2]));
  WriteLn(IntToStr(Total([1, 2, 3, 4])));
  WriteLn(IntToStr(Total(a)));
  SetLength(names, 2);
  names[0] := 'x';
  names[1] := names[0] + 'y';
  WriteLn(names[1]);
  sum := 0;
  for i := 1 to 3 do
    for j := 1 to 3 do
      sum := sum + m[i, j];
  WriteLn(IntToStr(sum));
  SetLength(d, 0);
  WriteLn(IntToStr(Length(d)));
end.
