program control;
uses SysUtils;
var
  i, j, n: Integer;
  s: String;
begin
  for i := 1 to 3 do
    if i = 2 then WriteLn('two') else WriteLn(IntToStr(i));
  s := '';
  for i := 5 downto 1 do s := s + IntToStr(i);
  WriteLn(s);
  n := 0;
  while n < 10 do
  begin
    n := n + 3;
    if n = 6 then Continue;
    WriteLn('n=' + IntToStr(n));
  end;
  n := 0;
  repeat
    n := n + 1;
    if n > 4 then Break;
  until n = 100;
  WriteLn('repeat ' + IntToStr(n));
  for i := 0 to 12 do
    case i of
      0: WriteLn('zero');
      1, 2: WriteLn('one or two');
      3..5: WriteLn('three to five');
      10: begin WriteLn('ten'); WriteLn('still ten'); end;
    else
      if i = 12 then WriteLn('else ' + IntToStr(i));
    end;
  s := '';
  for i := 1 to 3 do
    for j := 1 to 3 do
    begin
      if j = 2 then Continue;
      if i = 3 then Break;
      s := s + IntToStr(i) + IntToStr(j) + ' ';
    end;
  WriteLn(s);
  for i := 3 to 1 do WriteLn('never');
  i := 7;
  if i > 5 then
    if i > 6 then WriteLn('nested') else WriteLn('dangling');
end.
