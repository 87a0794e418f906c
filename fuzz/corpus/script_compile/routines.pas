program routines;
uses SysUtils;

var
  Counter: Integer;

function Fib(N: Integer): Integer;
begin
  if N < 2 then
    Result := N
  else
    Result := Fib(N - 1) + Fib(N - 2);
end;

function Twice(X: Integer): Integer;
begin
  Twice := X * 2;
end;

procedure Swap(var A, B: Integer);
var T: Integer;
begin
  T := A; A := B; B := T;
end;

procedure GetPair(out A: Integer; out S: String);
begin
  A := 42;
  S := 'answer';
end;

function Greet(const Name: String; const Greeting: String = 'Hello'): String;
begin
  Result := Greeting + ', ' + Name;
end;

procedure Later; forward;

procedure Earlier;
begin
  WriteLn('earlier');
  Later;
end;

procedure Later;
begin
  WriteLn('later');
end;

function Outer(N: Integer): Integer;
var Acc: Integer;
  procedure Add(K: Integer);
  begin
    Acc := Acc + K;
    Inc(Counter);
  end;
begin
  Acc := 0;
  while N > 0 do
  begin
    Add(N);
    Dec(N);
  end;
  Result := Acc;
end;

function FirstNegative(const A, B, C: Integer): Integer;
begin
  Result := 0;
  if A < 0 then begin Result := A; Exit; end;
  if B < 0 then begin Result := B; Exit; end;
  if C < 0 then Result := C;
end;

procedure ExitEarly;
begin
  WriteLn('before exit');
  Exit;
  WriteLn('after exit');
end;

var
  x, y: Integer;
  s: String;
begin
  WriteLn(IntToStr(Fib(20)));
  WriteLn(IntToStr(Twice(21)));
  x := 1; y := 2;
  Swap(x, y);
  WriteLn(IntToStr(x) + ' ' + IntToStr(y));
  GetPair(x, s);
  WriteLn(IntToStr(x) + ' ' + s);
  WriteLn(Greet('Ann'));
  WriteLn(Greet('Bob', 'Hi'));
  Earlier;
  Counter := 0;
  WriteLn(IntToStr(Outer(4)) + ' ' + IntToStr(Counter));
  WriteLn(IntToStr(FirstNegative(1, -2, -3)));
  ExitEarly;
end.
