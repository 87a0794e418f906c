program stores;
uses SysUtils;
var
  flags: array of Boolean;
  names: array of String;
  counts: array of Integer;
  bytes: array of Byte;
  b: Byte;
  w: Word;
  si: ShortInt;
  i, j, n, primes: Integer;
  x, y, sum: Double;
  sg: Single;
  v: Variant;

procedure Locals;
var k, t: Integer; a, c: Double;
begin
  t := 0;
  a := 0.5;
  for k := 1 to 10 do
  begin
    t := t + k * k;
    c := a * 3 + k;
    a := c - Int(c);
  end;
  WriteLn(IntToStr(t) + ' ' + IntToStr(Trunc(a * 1000000)));
end;

procedure Outer;
var total: Integer;
  procedure Add(k: Integer);
  begin
    total := total + k;
  end;
begin
  total := 40;
  Add(2);
  WriteLn(IntToStr(total));
end;

begin
  // A sieve over a Boolean array.
  n := 100;
  SetLength(flags, n + 1);
  for i := 2 to n do flags[i] := True;
  primes := 0;
  for i := 2 to n do
    if flags[i] then
    begin
      primes := primes + 1;
      j := i + i;
      while j <= n do begin flags[j] := False; j := j + i; end;
    end;
  WriteLn(IntToStr(primes) + ' ' + BoolToStr(flags[97], True) + ' ' + BoolToStr(flags[91], True));

  // Cells dropped by a shorter length come back empty.
  SetLength(names, 3);
  names[0] := 'x'; names[1] := 'y'; names[2] := 'z';
  SetLength(counts, 3);
  counts[0] := 7; counts[1] := 8; counts[2] := 9;
  SetLength(names, 1);
  SetLength(counts, 1);
  SetLength(names, 3);
  SetLength(counts, 4);
  WriteLn(names[0] + '|' + names[1] + '|' + names[2] + '|' + IntToStr(Length(names)));
  WriteLn(IntToStr(counts[0]) + ' ' + IntToStr(counts[1]) + ' ' + IntToStr(counts[2]) + ' ' + IntToStr(counts[3]));

  // Stores wrap to the width of their cell.
  i := 300;
  b := i;
  w := i * 300;
  si := i;
  SetLength(bytes, 2);
  bytes[1] := i + 1000;
  WriteLn(IntToStr(b) + ' ' + IntToStr(w) + ' ' + IntToStr(si) + ' ' + IntToStr(bytes[1]));

  // Doubles keep their digits; a Single rounds.
  x := 1 / 3;
  sg := 1 / 3;
  y := sg;
  WriteLn(IntToStr(Trunc(x * 1000000000)) + ' ' + IntToStr(Trunc(y * 1000000000)));
  sum := 0;
  x := 0.5;
  for i := 1 to 1000 do
  begin
    y := x * 1.5 + 0.25;
    sum := sum + y / (1.0 + x);
    x := y - Int(y);
  end;
  WriteLn(IntToStr(Round(sum * 1000)));
  WriteLn(IntToStr(Trunc(Int(-2.5))) + ' ' + IntToStr(Round(Frac(-2.5) * 10)));

  // String routines.
  WriteLn(Copy('abcdef', 0, 2) + '|' + Copy('abcdef', 5, 10) + '|' + Copy('abc', 4, 1) + '|' + Copy('abc', 2, -1) + '|');
  WriteLn(IntToStr(Pos('', 'abc')) + ' ' + IntToStr(Pos('c', 'abc')) + ' ' + IntToStr(Pos('cd', 'abc')));
  WriteLn(UpperCase('aBc1') + ' ' + LowerCase('aBc1'));
  v := Pos('b', 'abc');
  WriteLn(v);
  v := Copy('abc', 2, 1);
  WriteLn(v);

  Locals;
  Outer;
end.
