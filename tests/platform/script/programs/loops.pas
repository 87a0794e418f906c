program loops;
uses SysUtils;
var
  i, j, n, total: Integer;
  big: Int64;
  c: Char;
  s: String;

function Ten: Integer;
begin
  Result := 10;
end;

function FirstOver(Limit: Integer): Integer;
var k: Integer;
begin
  k := 0;
  while k < 1000 do
  begin
    k := k + 7;
    if k > Limit then
    begin
      Result := k;
      Exit;
    end;
  end;
  Result := -1;
end;

procedure Counts;
var a, b, t: Integer;
begin
  // Each comparison, local against constant and local against local.
  a := 0; t := 0;
  while a < 5 do begin a := a + 1; t := t + 1; end;
  while a <= 9 do begin a := a + 1; t := t + 10; end;
  b := 3;
  while a > b do begin a := a - 2; t := t + 100; end;
  while a >= 0 do begin a := a - 1; t := t + 1000; end;
  while a <> 2 do a := a + 1;
  while a = 2 do begin a := 7; t := t + 10000; end;
  WriteLn(IntToStr(a) + ' ' + IntToStr(t));
end;

begin
  Counts;

  // Globals, a function call and sums as the condition's operands.
  total := 0;
  i := 0;
  while i + 1 < Ten do
  begin
    i := i + 1;
    total := total + i;
  end;
  WriteLn(IntToStr(i) + ' ' + IntToStr(total));

  // Break and Continue inside a block body.
  i := 0; total := 0;
  while i < 100 do
  begin
    i := i + 1;
    if i mod 2 = 0 then Continue;
    if i > 15 then Break;
    total := total + i;
  end;
  WriteLn(IntToStr(i) + ' ' + IntToStr(total));

  // Exit from a loop in a function.
  WriteLn(IntToStr(FirstOver(30)) + ' ' + IntToStr(FirstOver(5000)));

  // Nested loops with block bodies; for loops with Break and Continue.
  total := 0;
  for i := 1 to 10 do
  begin
    if i = 3 then Continue;
    if i = 8 then Break;
    j := i;
    while j > 0 do
    begin
      total := total + j;
      j := j - 2;
    end;
  end;
  WriteLn(IntToStr(total));
  n := 0;
  for i := 10 downto 1 do
  begin
    n := n * 2;
    n := n + i mod 3;
  end;
  WriteLn(IntToStr(n));

  // 64-bit and Char operands.
  big := 1;
  n := 0;
  while big < 5000000000 do
  begin
    big := big * 3;
    n := n + 1;
  end;
  WriteLn(IntToStr(big) + ' ' + IntToStr(n));
  c := 'a';
  s := '';
  while c <= 'e' do
  begin
    s := s + c;
    c := Succ(c);
  end;
  WriteLn(s);

  // Sums that wrap like Integer.
  i := 2147483600;
  j := 0;
  while j < 3 do
  begin
    i := i + 40;
    j := j + 1;
  end;
  WriteLn(IntToStr(i));
end.
