program Proc;
var
  G: Integer;
procedure A;
var
  L: Integer;
begin
  L := G
end;
procedure B(X: Integer);
begin
  G := X
end;
begin
  G := 1;
  A;
  B(G)
end.
