program floats;
uses SysUtils, Math;
var
  x, y: Double;
  e: Extended;
  i: Integer;
begin
  x := 1.5;
  y := x * 2 + 0.25;
  WriteLn(FloatToStr(y));
  WriteLn(FloatToStr(1 / 3));
  WriteLn(FloatToStr(10 / 4));
  i := 7;
  x := i / 2;
  WriteLn(FloatToStr(x));
  WriteLn(IntToStr(Round(2.5)) + ' ' + IntToStr(Round(3.5)) + ' ' + IntToStr(Round(-2.5)));
  WriteLn(IntToStr(Trunc(7.9)) + ' ' + IntToStr(Trunc(-7.9)));
  WriteLn(FormatFloat('0.00', 3.14159));
  WriteLn(FormatFloat('#,##0.00', 1234567.891));
  WriteLn(FloatToStr(Int(5.75)) + ' ' + FloatToStr(Frac(5.75)));
  WriteLn(FloatToStr(Sqrt(16)) + ' ' + FloatToStr(Power(2, 10)));
  e := 1e10;
  WriteLn(FloatToStr(e));
  WriteLn(FloatToStr(Abs(-2.5)));
  if x > 3 then WriteLn('greater');
  WriteLn(IntToStr(Ceil(2.1)) + ' ' + IntToStr(Floor(-2.1)));
  WriteLn(FloatToStr(StrToFloat('2.75') * 2));
  WriteLn(FloatToStrF(1234.5678, ffFixed, 15, 2));
end.
