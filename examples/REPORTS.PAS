unit Reports;

{ Printed reports over a stock list. }

interface

uses Stock;

procedure PrintStock(var List : TStockList);
procedure PrintReorders(var List : TStockList);

implementation

{$I INVCONST.INC}

procedure PrintLine(Item : PItem);
begin
  with Item^ do
    WriteLn(Code : 6, ' ', Name : 20, ' ', Kind, OnHand : 6, Value : 10 : 2, ' ', Currency);
end;

procedure PrintStock(var List : TStockList);
var
  Item : PItem;
begin
  WriteLn('Code   Name                 K  Qty     Value');
  Item := List.First;
  while Item <> nil do
  begin
    PrintLine(Item);
    Item := Item^.Next;
  end;
  WriteLn('Total value: ', TotalValue(List) : 10 : 2, ' ', Currency);
end;

procedure PrintReorders(var List : TStockList);
var
  Item  : PItem;
  Count : Integer;
begin
  Count := 0;
  Item := List.First;
  while Item <> nil do
  begin
    if Item^.NeedsReorder then
    begin
      if Count = 0 then
        WriteLn('Reorder:');
      WriteLn('  ', Item^.Code, ' ', Item^.Name, ' (', Item^.Target - Item^.OnHand, ' short)');
      Inc(Count);
    end;
    Item := Item^.Next;
  end;
  if Count = 0 then
    WriteLn('Nothing to reorder.');
end;

end.
