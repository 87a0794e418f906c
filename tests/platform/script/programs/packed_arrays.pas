program packed_arrays;
uses SysUtils;
type
  TColour = (Red, Green, Blue);
  TRow = array[1..3] of Integer;
  TGrid = array[1..2] of TRow;
  TIntArray = array of Integer;
  TPair = record A: array[1..2] of Integer; B: Double; end;
  TPoint3 = record
    Name: String;
    Coords: array[0..2] of Double;
  end;
const
  Squares: array[1..4] of Integer = (1, 4, 9, 16);
  Word4: array[0..3] of Char = 'abcd';
var
  flags: array of Boolean;
  nums, alias: array of Integer;
  reals: array of Double;
  colours: array of TColour;
  bytes: array of Byte;
  grid, grid2: TGrid;
  p, q: TPoint3;
  i, total: Integer;
  s: String;
  rows: array of array of Integer;
  pairs: array of TPair;
  made: TIntArray;

procedure Swap(var A, B: Integer);
var t: Integer;
begin
  t := A; A := B; B := t;
end;

procedure Bump(var X: Integer; By: Integer);
begin
  X := X + By;
end;

procedure Negate(var B: Boolean);
begin
  B := not B;
end;

procedure Halve(var D: Double);
begin
  D := D / 2;
end;

procedure SetAndRead(var X: Integer; const A: array of Integer);
begin
  X := 77;
  WriteLn(IntToStr(A[1]));
end;

procedure Work(var A: array of Integer);
begin
  Inc(A[0]);
  Bump(A[1], 1);
  A[2] := A[0] + A[1];
end;

function Make(N: Integer): TIntArray;
var k: Integer;
begin
  SetLength(Result, N);
  for k := 0 to N - 1 do Result[k] := k * k;
end;

function Sum(const A: array of Integer): Integer;
var k: Integer;
begin
  Result := 0;
  for k := Low(A) to High(A) do Result := Result + A[k];
end;

function Join(const A: array of Integer): String;
var k: Integer;
begin
  Result := '';
  for k := 0 to High(A) do Result := Result + IntToStr(A[k]) + ' ';
end;

begin
  // Elements of number arrays passed by reference: the writes land in the array.
  SetLength(nums, 5);
  for i := 0 to 4 do nums[i] := i * 10;
  Swap(nums[0], nums[4]);
  Bump(nums[2], 5);
  Inc(nums[3]);
  Dec(nums[1], 3);
  WriteLn(Join(nums));
  nums[1] := nums[1] + 100;
  WriteLn(Join(nums) + IntToStr(Sum(nums)));
  SetAndRead(nums[1], nums);

  SetLength(flags, 4);
  flags[2] := True;
  Negate(flags[1]);
  Negate(flags[2]);
  WriteLn(BoolToStr(flags[0], True) + ' ' + BoolToStr(flags[1], True) + ' ' + BoolToStr(flags[2], True));

  SetLength(reals, 3);
  reals[0] := 1.5; reals[1] := 5;
  Halve(reals[1]);
  reals[2] := reals[0] * reals[1];
  WriteLn(FloatToStr(reals[0]) + ' ' + FloatToStr(reals[1]) + ' ' + FloatToStr(reals[2]));

  // Growing keeps the values and adds zeros; shrinking and growing again gives zeros back.
  SetLength(nums, 7);
  WriteLn(Join(nums));
  SetLength(nums, 2);
  SetLength(nums, 4);
  WriteLn(Join(nums));
  SetLength(reals, 1);
  SetLength(reals, 2);
  WriteLn(FloatToStr(reals[0]) + ' ' + FloatToStr(reals[1]));

  // A dynamic array is shared until one of them is resized.
  alias := nums;
  alias[0] := -1;
  WriteLn(IntToStr(nums[0]));
  SetLength(alias, 5);
  alias[0] := -2;
  WriteLn(IntToStr(nums[0]) + ' ' + IntToStr(alias[0]) + ' ' + IntToStr(Length(alias)));

  // Narrow element types wrap on store.
  SetLength(bytes, 2);
  bytes[0] := 255;
  Inc(bytes[0]);
  i := 300;
  bytes[1] := i;
  WriteLn(IntToStr(bytes[0]) + ' ' + IntToStr(bytes[1]));

  SetLength(colours, 3);
  colours[2] := Blue;
  colours[1] := Succ(colours[0]);
  WriteLn(IntToStr(Ord(colours[0])) + ' ' + IntToStr(Ord(colours[1])) + ' ' + IntToStr(Ord(colours[2])));

  // Static arrays of numbers, nested, copied by value.
  grid[1][2] := 12;
  grid[2, 3] := 23;
  grid2 := grid;
  grid2[1, 2] := 0;
  Swap(grid[1, 1], grid[2, 3]);
  WriteLn(IntToStr(grid[1, 1]) + ' ' + IntToStr(grid[1, 2]) + ' ' + IntToStr(grid[2, 3]) + ' ' + IntToStr(grid2[1, 2]) + ' ' + IntToStr(grid2[2, 3]));

  // Records holding number arrays copy them.
  p.Name := 'p';
  p.Coords[0] := 1; p.Coords[1] := 2; p.Coords[2] := 3;
  q := p;
  q.Coords[1] := 20;
  Halve(p.Coords[2]);
  WriteLn(FloatToStr(p.Coords[1]) + ' ' + FloatToStr(q.Coords[1]) + ' ' + FloatToStr(p.Coords[2]) + ' ' + FloatToStr(q.Coords[2]));

  // Typed constants.
  total := 0;
  for i := 1 to 4 do total := total + Squares[i];
  s := '';
  for i := 0 to 3 do s := s + Word4[i];
  WriteLn(IntToStr(total) + ' ' + s);

  // Elements of arrays inside arrays and records, of an open array
  // parameter and of a function's result.
  WriteLn(IntToStr(Make(5)[3]));
  SetLength(rows, 2);
  SetLength(rows[1], 3);
  rows[1][2] := 5;
  Bump(rows[1][2], 1);
  Bump(rows[1, 0], 1);
  WriteLn(IntToStr(rows[1][2]) + ' ' + IntToStr(rows[1][0]) + ' ' + IntToStr(Length(rows[0])));
  SetLength(pairs, 2);
  pairs[1].A[2] := 4;
  Bump(pairs[1].A[2], 1);
  pairs[0].B := 1.25;
  Halve(pairs[0].B);
  WriteLn(IntToStr(pairs[1].A[2]) + ' ' + FloatToStr(pairs[0].B));
  made := Make(4);
  Work(made);
  WriteLn(Join(made));
  SetLength(made, 6);
  for i := 0 to High(made) do Bump(made[i], 1);
  WriteLn(Join(made));
end.
