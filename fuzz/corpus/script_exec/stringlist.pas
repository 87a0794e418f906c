program stringlist;
uses SysUtils, Classes;
var
  sl: TStringList;
  i: Integer;
begin
  sl := TStringList.Create;
  try
    sl.Add('banana');
    sl.Add('apple');
    sl.Add('cherry');
    WriteLn(IntToStr(sl.Count) + ' ' + sl[1]);
    sl.Sort;
    for i := 0 to sl.Count - 1 do
      WriteLn(IntToStr(i) + ': ' + sl.Strings[i]);
    WriteLn(IntToStr(sl.IndexOf('cherry')) + ' ' + IntToStr(sl.IndexOf('kiwi')));
    sl.Delete(0);
    sl.Insert(0, 'avocado');
    WriteLn(sl.CommaText);
    sl.Clear;
    sl.Add('a=1');
    sl.Add('b=2');
    WriteLn(sl.Values['b'] + ' ' + sl.Names[0]);
    sl[0] := 'z=26';
    WriteLn(sl.Values['z']);
  finally
    sl.Free;
  end;
end.
