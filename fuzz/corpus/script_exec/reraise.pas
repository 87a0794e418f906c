procedure Again;
begin
  raise;
end;

begin
  try
    try
      raise EConvertError.Create('inside');
    except
      on E: EConvertError do Again;
    end;
  finally
    Again;
  end;
end.
