program typed_consts;
uses SysUtils;
type
  TPoint = record
    X, Y: Integer;
  end;
  TLine = record
    Name: String;
    Ends: array[0..1] of TPoint;
    Weight: Double;
  end;
  TGrid = array[1..2, 1..3] of Integer;
const
  Names: array[0..2] of String = ('north', 'south', 'east');
  Origin: TPoint = (X: 1; Y: 2);
  Corners: array[0..1] of TPoint = ((X: 0; Y: 0), (X: 640; Y: 480));
  Line: TLine = (Name: 'diagonal'; Ends: ((X: 1; Y: 1), (X: 9; Y: 9)); Weight: 0.5);
  Grid: TGrid = ((1, 2, 3), (4, 5, 6));
  Letters: array[0..2] of Char = 'xyz';
  Flags: array[Boolean] of String = ('no', 'yes');
  Partial: TPoint = (X: 7);

function Describe(const P: TPoint): String;
begin
  Result := '(' + IntToStr(P.X) + ',' + IntToStr(P.Y) + ')';
end;

procedure Shift(P: TPoint);
begin
  P.X := P.X + 100;
  WriteLn('shifted copy ' + Describe(P));
end;

function Total: Integer;
var
  i, j: Integer;
begin
  Result := 0;
  for i := 1 to 2 do
    for j := 1 to 3 do
      Result := Result + Grid[i, j];
end;

var
  i: Integer;
  p: TPoint;
  s: String;
begin
  for i := Low(Names) to High(Names) do
    WriteLn(IntToStr(i) + ' ' + Names[i]);
  WriteLn('origin ' + Describe(Origin));
  WriteLn('corner ' + Describe(Corners[1]) + ' x=' + IntToStr(Corners[1].X));
  WriteLn(Line.Name + ' ' + Describe(Line.Ends[0]) + '-' + Describe(Line.Ends[1]) + ' ' + FloatToStr(Line.Weight));
  WriteLn('total ' + IntToStr(Total));
  s := '';
  for i := 0 to 2 do
    s := s + Letters[i];
  WriteLn(s);
  WriteLn(Flags[True] + ' ' + Flags[False]);
  WriteLn('partial ' + Describe(Partial));
  { copies are copies: the constants stay as declared }
  p := Origin;
  p.X := 50;
  Shift(Origin);
  WriteLn('copy ' + Describe(p) + ' origin ' + Describe(Origin));
  with Corners[1] do
    WriteLn('with ' + IntToStr(X * Y));
  WriteLn('length ' + IntToStr(Length(Names)));
end.
