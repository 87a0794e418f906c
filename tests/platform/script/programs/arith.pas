program arith;
uses SysUtils, Math;
var
  a, b: Integer;
  c: Int64;
  w: Byte;
  x: Cardinal;
  i: Integer;
  s: String;
begin
  a := 17; b := 5;
  WriteLn(IntToStr(a + b * 2));
  WriteLn(IntToStr((a + b) * 2));
  WriteLn(IntToStr(a div b) + ' ' + IntToStr(a mod b));
  WriteLn(IntToStr(-a div b) + ' ' + IntToStr(-a mod b));
  WriteLn(IntToStr(a shl 3) + ' ' + IntToStr(a shr 2));
  WriteLn(IntToStr(a and b) + ' ' + IntToStr(a or b) + ' ' + IntToStr(a xor b));
  WriteLn(IntToStr(not a));
  a := MaxInt;
  a := a + 1;
  WriteLn(IntToStr(a));
  c := 3000000000;
  c := c * 4;
  WriteLn(IntToStr(c));
  w := 250;
  w := w + 10;
  WriteLn(IntToStr(w));
  x := 0;
  x := x - 1;
  WriteLn(IntToStr(x));
  WriteLn(IntToStr($FF + $10));
  WriteLn(IntToStr(2 + 3 * 4 - 10 div 3));
  if (a < 0) and not (b > 10) then WriteLn('ok1');
  if (b = 5) or (1 div (b - 5) = 0) then WriteLn('short-circuit');
  WriteLn(IntToStr(Abs(-7)) + ' ' + IntToStr(Sqr(9)));
  WriteLn(IntToStr(Max(3, 8)) + ' ' + IntToStr(Min(3, 8)));
  Inc(b); Inc(b, 10); Dec(b, 2);
  WriteLn(IntToStr(b));
  if Odd(b) then WriteLn('odd') else WriteLn('even');
  { div and mod by powers of two round toward zero like any division }
  for i := -9 to 9 do
    WriteLn(IntToStr(i div 4) + ' ' + IntToStr(i mod 4) + ' ' + IntToStr(i div 2) + ' ' + IntToStr(i mod 2)
      + ' ' + IntToStr(i div 1) + ' ' + IntToStr(i mod 1));
  a := Low(Integer);
  WriteLn(IntToStr(a div 2) + ' ' + IntToStr(a mod 2) + ' ' + IntToStr(a div 1073741824) + ' ' + IntToStr(a mod 8));
  c := Low(Int64);
  WriteLn(IntToStr(c div 2) + ' ' + IntToStr(c mod 16) + ' ' + IntToStr(c div 4611686018427387904));
  c := -9223372036854775807;
  WriteLn(IntToStr(c div 8) + ' ' + IntToStr(c mod 8));
  { characters of a string variable at a variable index }
  s := 'abc';
  for i := 1 to Length(s) do
    if s[i] = 'b' then WriteLn('b at ' + IntToStr(i));
end.
