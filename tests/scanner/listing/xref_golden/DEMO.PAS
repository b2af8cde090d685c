program Demo;
label 10;
type
  TPoint = record
    X, Y: Integer;
  end;
var
  Count, I, K: Integer;
  P: TPoint;
procedure Later; forward;
procedure Bump(var N: Integer);
begin
  N := N + 1;
  Count := 0
end;
begin
  Count := 5;
  for I := 1 to 3 do
    Bump(Count);
  P.X := Total;
  10: I := K
    + K
    + K
    + K
    + K
    + K
    + K
    + K
    + K
    + K
    + K
    + K
    + K
    + K
    + K
    + K
    + K
    + K
    + K
    + K
    + K
    + K
    + K
end.
