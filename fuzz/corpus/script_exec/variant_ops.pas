program variant_ops;
uses SysUtils, Variants;
var
  v, w: Variant;
  s: String;
  i: Integer;
begin
  v := 10;
  w := 5;
  v := v + w;
  i := v;
  WriteLn(IntToStr(i));
  v := 'abc';
  s := v;
  WriteLn(s);
  v := Null;
  if VarIsNull(v) then WriteLn('null');
  v := 2.5;
  w := v * 2;
  WriteLn(VarToStr(w));
  v := '12';
  i := v + 1;
  WriteLn(IntToStr(i));
  v := True;
  if v then WriteLn('true variant');
  v := 3;
  if v = 3 then WriteLn('equal');
  if v > 2 then WriteLn('greater');
end.
