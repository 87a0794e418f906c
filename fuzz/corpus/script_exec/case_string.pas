// engine-only: string case selectors
program case_string;
uses SysUtils;

function Kind(const S: String): String;
begin
  case S of
    'apple', 'pear': Result := 'fruit';
    'carrot': Result := 'vegetable';
  else
    Result := 'unknown';
  end;
end;

var
  c: Char;
begin
  WriteLn(Kind('pear'));
  WriteLn(Kind('carrot'));
  WriteLn(Kind('stone'));
  c := 'm';
  case c of
    'a'..'l': WriteLn('first half');
    'm'..'z': WriteLn('second half');
  end;
end.
