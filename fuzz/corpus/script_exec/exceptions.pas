program exceptions;
uses SysUtils;

procedure Fail(const Msg: String);
begin
  raise Exception.Create(Msg);
end;

function SafeDiv(A, B: Integer): Integer;
begin
  try
    Result := A div B;
  except
    on E: EDivByZero do
    begin
      WriteLn('caught ' + E.ClassName);
      Result := 0;
    end;
  end;
end;

var
  i, n: Integer;
begin
  try
    Fail('boom');
  except
    on E: Exception do WriteLn('1: ' + E.Message);
  end;
  try
    StrToInt('x1');
  except
    on E: EConvertError do WriteLn('2: convert');
    on E: Exception do WriteLn('2: other');
  end;
  WriteLn(IntToStr(SafeDiv(10, 0)));
  try
    try
      Fail('inner');
    finally
      WriteLn('finally runs');
    end;
  except
    on E: Exception do WriteLn('3: ' + E.Message);
  end;
  try
    try
      Fail('again');
    except
      WriteLn('handler');
      raise;
    end;
  except
    on E: Exception do WriteLn('4: ' + E.Message);
  end;
  n := 0;
  for i := 1 to 5 do
  begin
    try
      if i = 3 then Break;
      n := n + i;
    finally
      WriteLn('f' + IntToStr(i));
    end;
  end;
  WriteLn(IntToStr(n));
  try
    raise EConvertError.Create('custom');
  except
    on E: EDivByZero do WriteLn('wrong');
    on E: EConvertError do WriteLn('5: ' + E.Message);
  end;
  try
    Fail('bare');
  except
    WriteLn('bare except');
  end;
end.
