program records_sets;
uses SysUtils;
type
  TColorKind = (ckRed, ckGreen, ckBlue, ckBlack);
  TColorKinds = set of TColorKind;
  TDigit = 0..9;
  TPoint = record
    X, Y: Integer;
    Name: String;
  end;
var
  p, q: TPoint;
  k: TColorKind;
  ks: TColorKinds;
  d: TDigit;
  ch: Char;
  n: Integer;

function Describe(const P: TPoint): String;
begin
  Result := P.Name + '(' + IntToStr(P.X) + ',' + IntToStr(P.Y) + ')';
end;

procedure Move(var P: TPoint; DX: Integer);
begin
  P.X := P.X + DX;
end;

begin
  p.X := 1; p.Y := 2; p.Name := 'p';
  q := p;
  q.X := 10;
  q.Name := 'q';
  WriteLn(Describe(p) + ' ' + Describe(q));
  Move(p, 5);
  WriteLn(Describe(p));
  with q do
  begin
    Y := 20;
    Name := 'qq';
  end;
  WriteLn(Describe(q));
  k := ckGreen;
  WriteLn(IntToStr(Ord(k)) + ' ' + IntToStr(Ord(Succ(k))) + ' ' + IntToStr(Ord(Pred(k))));
  if k < ckBlue then WriteLn('green before blue');
  ks := [ckRed, ckBlue];
  if ckBlue in ks then WriteLn('blue in');
  if not (ckGreen in ks) then WriteLn('green out');
  Include(ks, ckGreen);
  Exclude(ks, ckRed);
  n := 0;
  for k := Low(TColorKind) to High(TColorKind) do
    if k in ks then n := n + 1;
  WriteLn(IntToStr(n));
  ks := ks + [ckBlack] - [ckBlue];
  if ks = [ckGreen, ckBlack] then WriteLn('set equal');
  if [ckGreen] <= ks then WriteLn('subset');
  ks := ks * [ckBlack];
  if ks = [ckBlack] then WriteLn('intersection');
  d := 7;
  WriteLn(IntToStr(d) + ' ' + IntToStr(High(TDigit)));
  n := 0;
  for ch := 'a' to 'z' do
    if ch in ['a', 'e', 'i', 'o', 'u'] then Inc(n);
  WriteLn(IntToStr(n));
  case k of
    ckRed: WriteLn('red');
    ckBlack: WriteLn('black');
  end;
end.
