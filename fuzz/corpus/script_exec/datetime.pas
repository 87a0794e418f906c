program datetime;
uses SysUtils, DateUtils;
var
  d: TDateTime;
  y, m, dd: Word;
  h, mi, s, ms: Word;
begin
  d := EncodeDate(2024, 2, 28);
  WriteLn(FormatDateTime('yyyy-mm-dd', d));
  d := d + 1;
  WriteLn(FormatDateTime('yyyy-mm-dd', d));
  DecodeDate(d + 1, y, m, dd);
  WriteLn(IntToStr(y) + '/' + IntToStr(m) + '/' + IntToStr(dd));
  WriteLn(IntToStr(DayOfWeek(EncodeDate(2024, 3, 1))));
  WriteLn(FormatDateTime('yyyy-mm-dd', IncMonth(EncodeDate(2024, 1, 31), 1)));
  d := EncodeDate(2020, 5, 17) + EncodeTime(13, 45, 30, 0);
  WriteLn(FormatDateTime('dd.mm.yyyy hh:nn:ss', d));
  DecodeTime(d, h, mi, s, ms);
  WriteLn(IntToStr(h) + ':' + IntToStr(mi) + ':' + IntToStr(s));
  if IsLeapYear(2000) and not IsLeapYear(1900) then WriteLn('leap ok');
  WriteLn(IntToStr(DaysInAMonth(2023, 2)));
  WriteLn(IntToStr(YearOf(d)) + ' ' + IntToStr(MonthOf(d)) + ' ' + IntToStr(DayOf(d)));
end.
