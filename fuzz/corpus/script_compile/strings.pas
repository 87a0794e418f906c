program strings;
uses SysUtils, StrUtils;
var
  s, t: String;
  i: Integer;
  c: Char;
begin
  s := 'Hello';
  t := s + ', ' + 'World' + '!';
  WriteLn(t);
  WriteLn(IntToStr(Length(t)));
  WriteLn(Copy(t, 8, 5));
  WriteLn(IntToStr(Pos('World', t)) + ' ' + IntToStr(Pos('xyz', t)));
  Delete(t, 6, 7);
  WriteLn(t);
  Insert(' there', t, 6);
  WriteLn(t);
  WriteLn(UpperCase(t) + ' ' + LowerCase(t));
  WriteLn('[' + Trim('  pad  ') + ']' + '[' + TrimLeft('  l') + ']' + '[' + TrimRight('r  ') + ']');
  c := t[1];
  WriteLn(c);
  t[1] := 'J';
  WriteLn(t);
  s := '';
  for i := 1 to 5 do
    s := s + IntToStr(i);
  WriteLn(s);
  WriteLn('It''s');
  WriteLn('A'#66'C');
  WriteLn(IntToStr(StrToInt('123') + 1));
  WriteLn(IntToStr(StrToIntDef('abc', -1)));
  WriteLn(StringReplace('a-b-c', '-', '+', [rfReplaceAll]));
  WriteLn(StringReplace('a-b-c', '-', '+', []));
  WriteLn(StringOfChar('*', 4));
  WriteLn(Format('%d items, %s, %5.2f', [3, 'x', 3.14159]));
  WriteLn(Format('[%-5s][%5s]', ['ab', 'cd']));
  WriteLn(IntToHex(255, 4));
  WriteLn(QuotedStr('a''b'));
  if 'abc' < 'abd' then WriteLn('less');
  if CompareText('ABC', 'abc') = 0 then WriteLn('same text');
  c := 'x';
  s := c + c;
  WriteLn(s);
  WriteLn(IntToStr(Ord('A')) + ' ' + Chr(97));
  WriteLn(ReverseString('abc'));
  SetLength(s, 1);
  WriteLn(s);
end.
